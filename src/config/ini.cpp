// INI reader shared by every configuration file: sections, name/value pairs, comments.
#include "config/ini.h"

#include <cctype>
#include <cstring>

namespace {

// The cast is needed because isspace is undefined for negative values, which bytes of UTF-8 text
// can be where char is signed.
bool is_space(char c) { return isspace((unsigned char)c) != 0; }

char *rstrip(char *s)
{
    char *end = s + strlen(s);
    while (end > s && is_space(end[-1]))
        *--end = '\0';
    return s;
}

char *lskip(char *s)
{
    while (*s && is_space(*s))
        s++;
    return s;
}

// Stops at the end, at `c` (0 = only the end), or at a ';' that follows white space.
// The character before `s` in the line counts, so "key = ;x" has an empty value.
char *find_char_or_comment(const char *line, char *s, char c)
{
    bool was_space = s > line && is_space(s[-1]);
    while (*s && *s != c && !(was_space && *s == ';')) {
        was_space = is_space(*s);
        s++;
    }
    return s;
}

}  // namespace

// Name and value point into a line buffer that the next line overwrites, so a handler must copy
// what it wants to keep.
int ini_parse_file(FILE *file, ini_handler handler, void *user)
{
    if (!file || !handler)
        return -1;
    char line[INI_MAX_LINE];
    // Stays empty until the first header; hardware.ini relies on this for its txid key.
    char section[INI_MAX_SECTION] = "";
    int lineno = 0;
    int error = 0;

    while (fgets(line, sizeof(line), file)) {
        lineno++;
        char *start = line;
        // Skips a UTF-8 byte order mark, which would otherwise hide a '[' or become part of the
        // first name.
        if (lineno == 1 && (u8)start[0] == 0xEF && (u8)start[1] == 0xBB && (u8)start[2] == 0xBF)
            start += 3;
        start = lskip(rstrip(start));

        if (*start == ';' || *start == '#')
            continue;
        if (*start == '[') {
            char *end = find_char_or_comment(line, start + 1, ']');
            if (*end == ']') {
                *end = '\0';
                strlcpy(section, start + 1, sizeof(section));
            } else if (!error) {
                // Only the first bad line is kept, and the previous section stays in force.
                error = lineno;
            }
            continue;
        }
        if (!*start)
            continue;

        // '=' is tried before ':', so "a:b=c" gives the name "a:b" and the value "c".
        char *sep = find_char_or_comment(line, start, '=');
        if (*sep != '=')
            sep = find_char_or_comment(line, start, ':');
        if (*sep != '=' && *sep != ':') {
            if (!error)
                error = lineno;
            continue;
        }
        *sep = '\0';
        const char *name = rstrip(start);
        // For "key = two words ; note" the value becomes "two words"; "a;b" stays whole, as no
        // space precedes the ';'.
        char *value = lskip(sep + 1);
        *find_char_or_comment(line, value, '\0') = '\0';
        rstrip(value);

        const int result = handler(user, section, name, value);
        // A result other than 1 marks the line as bad, but only -1 ends the parse.
        if (result != 1 && !error)
            error = lineno;
        if (result == -1)
            break;
    }
    return error;
}

int ini_parse(const char *filename, ini_handler handler, void *user)
{
    if (!filename)
        return -1;
    FILE *file = fopen(filename, "r");
    // Line numbers start at 1, so -1 cannot be mistaken for a bad line.
    if (!file)
        return -1;
    const int error = ini_parse_file(file, handler, user);
    fclose(file);
    return error;
}

int CONFIG_IniParse(const char *filename, ini_handler handler, void *user)
{
    return ini_parse(filename, handler, user);
}
