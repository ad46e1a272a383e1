// JSON Lines and viewer text of captured frames.
#include "radio_format.h"

#include <cstdarg>
#include <cstdio>

#include "protocol/interface.h"

namespace radioview {

namespace {

// Appends to a fixed buffer, cutting at its end.
struct Out {
    // Holds len < size and a zero at buf[len] between calls, which needs a size of at least 1; the
    // two format functions check that before making an Out.
    char *buf;
    size_t size;
    size_t len = 0;

    // The format attribute counts the hidden this pointer as argument 1, hence 2 and 3.
    void add(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (len + 1 >= size)
            return;
        va_list ap;
        va_start(ap, fmt);
        const int n = vsnprintf(buf + len, size - len, fmt, ap);
        va_end(ap);
        // vsnprintf returns the length the full text would have had, so when it did not fit, len
        // is set to the terminator's place and later calls add nothing.
        if (n > 0)
            len = len + (size_t)n < size ? len + (size_t)n : size - 1;
    }
    void hex(const u8 *p, size_t n)
    {
        static const char digits[] = "0123456789abcdef";
        // Writes a byte's two digits together or not at all, so a cut never leaves half a byte.
        for (size_t i = 0; i < n && len + 3 < size; i++) {
            buf[len++] = digits[p[i] >> 4];
            buf[len++] = digits[p[i] & 15];
        }
        buf[len] = 0;
    }
};

// Guards both an id past the table and an empty slot in it, since the result goes straight to a
// %s.
const char *protocol_name(u8 p) { return p < PROTOCOL_COUNT && ProtocolNames[p] ? ProtocolNames[p] : "?"; }

}  // namespace

size_t format_json(char *out, size_t size, const Record &r, const Decoded &d, u32 dropped)
{
    if (size == 0)
        return 0;
    Out o{out, size};
    out[0] = 0;
    o.add("{\"seq\":%u,\"t_ms\":%u,\"chip\":\"%s\",\"protocol\":\"%s\",\"channel\":%u,\"freq_khz\":%u,",
          (unsigned)r.seq, (unsigned)r.time_ms, chip_name(r.chip), protocol_name(r.protocol), (unsigned)r.channel,
          (unsigned)r.freq_khz);
    // A rate of 0 is logged as null, so a reader can tell it from a real rate.
    if (r.rate_bps)
        o.add("\"rate_bps\":%u,", (unsigned)r.rate_bps);
    else
        o.add("\"rate_bps\":null,");
    o.add("\"power\":%u,\"address\":\"", (unsigned)r.power);
    o.hex(r.addr, r.addr_len);
    o.add("\",\"kind\":\"%s\",\"xn297\":%s,\"len\":%u,\"payload\":\"", kind_name(d.kind), r.xn297 ? "true" : "false",
          (unsigned)r.full_len);
    // Only r.len bytes are printed, while "len" above reports r.full_len, so the two need not
    // agree.
    o.hex(r.payload, r.len);
    o.add("\"");
    // The "channels" key is left out when nothing was decoded; its keys count from 1, so channel 0
    // is written as "1".
    if (d.count > 0) {
        o.add(",\"channels\":{");
        for (int i = 0; i < d.count; i++)
            o.add("%s\"%d\":%d", i ? "," : "", d.channel[i] + 1, (int)d.value[i]);
        o.add("}");
    }
    o.add(",\"dropped\":%u}", (unsigned)dropped);
    return o.len;
}

size_t format_line(char *out, size_t size, const Record &r, const Decoded &d)
{
    if (size == 0)
        return 0;
    Out o{out, size};
    out[0] = 0;
    // The frequency is split with integers: 2402500 kHz gives 2402 and 500, shown as 2402.500 MHz.
    o.add("%9.3f %-8s ch%3u %4u.%03u MHz ", r.time_ms / 1000.0, chip_name(r.chip), (unsigned)r.channel,
          (unsigned)(r.freq_khz / 1000), (unsigned)(r.freq_khz % 1000));
    if (r.rate_bps >= 1000)
        o.add("%5uk ", (unsigned)(r.rate_bps / 1000));
    else
        o.add("    - ");
    o.add("p%02x %-5s ", (unsigned)r.power, kind_name(d.kind));
    o.hex(r.addr, r.addr_len);
    o.add(" | ");
    o.hex(r.payload, r.len);
    if (d.count > 0) {
        o.add(" |");
        // Mixer values become percent with one decimal: -10000 is shown as -100.0.
        for (int i = 0; i < d.count; i++)
            o.add(" %d:%+.1f", d.channel[i] + 1, d.value[i] / 100.0);
    }
    return o.len;
}

}  // namespace radioview
