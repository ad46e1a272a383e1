// Language selection. There are no translation tables in this build: the hooks only keep
// the chosen index, and the language files are listed for their display names.
#include "config/language.h"

#include <cstring>
#include <strings.h>

int CONFIG_ReadLang(u8 idx) { return idx; }

void CONFIG_EnableLanguage(int) {}

int CONFIG_LanguageName(u8 idx, char *name, int len)
{
    if (idx == 0 || len <= 0 || !FS_OpenDir("language"))
        return 0;
    char file[16];
    unsigned found = 0;
    bool ok = false;
    while (FS_ReadDir(file)) {
        if (strncasecmp(file, "lang", 4) == 0 && ++found == idx) {
            ok = true;
            break;
        }
    }
    FS_CloseDir();
    if (!ok)
        return 0;
    char path[32];
    tfp_snprintf(path, sizeof(path), "language/%s", file);
    FILE *fh = fopen(path, "r");
    if (!fh)
        return 0;
    char line[64];
    if (!fgets(line, sizeof(line), fh))
        line[0] = '\0';
    fclose(fh);
    const char *start = line;
    if ((u8)line[0] == 0xEF && (u8)line[1] == 0xBB && (u8)line[2] == 0xBF)
        start += 3;
    line[strcspn(line, "\r\n")] = '\0';
    strlcpy(name, start, (size_t)len);
    return 1;
}
