// Fuzzes the text helpers that see strings from the data directory's files.
#include "common.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    char buf[512];
    const size_t n = size < sizeof(buf) - 1 ? size : sizeof(buf) - 1;
    memcpy(buf, data, n);
    buf[n] = '\0';
    const char *p = buf;
    u32 ch;
    while (p && *p)
        p = utf8_to_u32(p, &ch);
    (void)exact_atoi(buf);
    char small[8];
    strlcpy(small, buf, sizeof(small));
    return 0;
}
