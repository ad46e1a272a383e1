// Replacing a configuration file without ever losing the old one: the new content goes to a
// temporary file beside it, which is renamed over the old file only once it is complete.
#pragma once

#include "common.h"

struct SafeFile {
    FILE *fh;        // the temporary file being written; null when it could not be created
    char path[64];   // the file to replace
    char temp[64];   // the temporary file in the same directory
};

// Creates the temporary file. Returns 0 when it cannot be created or the path does not fit
// (the caller reports it in its own words); the old file is untouched either way.
int SAFEFILE_Open(struct SafeFile *sf, const char *path);
// Checks every write, closes the file and renames it over the old one. Returns 1 only when
// the new file is in place; on failure the temporary file is removed, the old one stays and
// the reason is printed.
int SAFEFILE_Commit(struct SafeFile *sf);
// Gives up: closes and removes the temporary file.
void SAFEFILE_Abort(struct SafeFile *sf);
