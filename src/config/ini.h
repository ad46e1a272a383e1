// Line-oriented reader of the INI configuration files: hands every name/value pair of a
// file to a caller's handler together with the current section.
#pragma once

#include "common.h"

// Returns 1 when the pair was understood; any other value marks the line as an error,
// -1 also stops the parse after this line.
typedef int (*ini_handler)(void *user, const char *section, const char *name, const char *value);

#define INI_MAX_LINE 200     // line buffer: 199 characters and the terminator
#define INI_MAX_SECTION 50   // section name: 49 characters and the terminator

// Result: -1 when the file cannot be opened, else the number of the first line that failed
// (0 when none did). Paths are relative to the working directory (the data directory).
int CONFIG_IniParse(const char *filename, ini_handler handler, void *user);
int ini_parse(const char *filename, ini_handler handler, void *user);
int ini_parse_file(FILE *file, ini_handler handler, void *user);
