// Replacing a configuration file without ever losing the old one: the new content goes to a
// temporary file beside it, which is renamed over the old file only once it is complete.
#pragma once

#include "common.h"

struct SafeFile {
    FILE *fh;        // the file being written; null when it could not be created
    char path[64];   // the file to replace
    char temp[64];   // the temporary file in the same directory
    u8 in_place;     // the directory takes no new file: `path` itself is rewritten
};

// Creates the temporary file, with the old file's permissions. A file that exists but may
// not be written (no write permission for anybody, or none for this process) is left alone:
// returns 0, as when nothing can be created or the path does not fit (the caller reports it
// in its own words). Where the directory takes no new file but the old one is writable, the
// old file is rewritten in place instead, and the console says so.
int SAFEFILE_Open(struct SafeFile *sf, const char *path);
// Checks every write, syncs, and renames the file over the old one, then syncs the directory
// so the rename survives a power cut. Returns 1 only when the new file is in place; on
// failure the temporary file is removed, the old one stays and the reason is printed.
int SAFEFILE_Commit(struct SafeFile *sf);
// Gives up: closes and removes the temporary file.
void SAFEFILE_Abort(struct SafeFile *sf);
// Start-up: removes the temporary files an interrupted save left in `dir` ("." or
// "models"), each only once the file it was to replace is intact (a non-empty regular file);
// otherwise the temporary file is kept, as it may hold the only copy, and the console says so.
void SAFEFILE_RemoveLeftovers(const char *dir);
