// Option lists of the protocols: a flat, null-separated list of strings; per option its label,
// its value strings and a null; a second null where a label would be ends the list.
#include "protocol/interface.h"

#include <cstring>

namespace {

// Two or three value strings, the first two whole numbers not both 0, a third one non-zero.
bool is_numeric(const char *const *values, int count)
{
    if (count != 2 && count != 3)
        return false;
    const int a = exact_atoi(values[0]);
    const int b = exact_atoi(values[1]);
    if (a == 0 && b == 0)
        return false;
    return count == 2 || exact_atoi(values[2]) != 0;
}

}  // namespace

int PROTOCOL_ParseOptions(const char *const *list, struct ProtoOption *opts, int max_opts)
{
    if (!list || !opts)
        return 0;
    if (max_opts > PROTO_OPTION_COUNT)
        max_opts = PROTO_OPTION_COUNT;
    int n = 0;
    const char *const *p = list;
    while (n < max_opts && *p) {
        ProtoOption &o = opts[n];
        o.name = *p++;
        o.values = p;
        unsigned count = 0;
        while (*p) {
            p++;
            count++;
        }
        p++;  // the null after the values
        o.count = count > 0xFFFF ? 0xFFFF : (u16)count;
        if (is_numeric(o.values, (int)count)) {
            o.numeric = 1;
            o.min = exact_atoi(o.values[0]);
            o.max = exact_atoi(o.values[1]);
            const u32 step = count == 3 ? (u32)exact_atoi(o.values[2]) : 1;
            o.small_step = (u16)(step & 0xFFFF) ? (u16)(step & 0xFFFF) : 1;
            o.large_step = step > 0xFFFF ? (u16)(step >> 16) : o.small_step;
        } else {
            o.numeric = 0;
            o.min = 0;
            o.max = count ? (s32)o.count - 1 : 0;
            o.small_step = 1;
            o.large_step = 1;
        }
        n++;
    }
    return n;
}

const char *PROTOCOL_OptionValueText(char *str, int len, const struct ProtoOption *opt, s32 value)
{
    if (!str || len <= 0)
        return str;
    str[0] = '\0';
    if (!opt)
        return str;
    if (opt->numeric)
        tfp_snprintf(str, len, "%d", (int)value);
    else if (value >= 0 && value < opt->count)
        strlcpy(str, opt->values[value], (size_t)len);
    return str;
}
