// Fuzzes the INI reader with arbitrary file contents; the handler accepts, rejects or stops.
#include "config/ini.h"

#include <cstring>

namespace {
int handler(void *user, const char *section, const char *name, const char *value)
{
    size_t *seen = static_cast<size_t *>(user);
    *seen += strlen(section) + strlen(name) + strlen(value);
    if (strlen(section) > 49)
        __builtin_trap();  // the section buffer is 50 bytes
    if (value[0] == 'x')
        return -1;
    return value[0] == 'e' ? 0 : 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    FILE *fh = fmemopen(const_cast<u8 *>(data), size, "r");
    if (!fh)
        return 0;
    size_t seen = 0;
    ini_parse_file(fh, handler, &seen);
    fclose(fh);
    return 0;
}
