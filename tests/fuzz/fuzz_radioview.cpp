// Fuzzes the frame viewer's readers of outside data: the channel decoders on arbitrary
// captured frames of every protocol (any length, any bytes, any order), the text forms of
// what they decode, and the telemetry replay log's line reader.
#include "radio_decode.h"
#include "radio_format.h"
#include "radio_inject.h"

#include <algorithm>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    if (size < 2)
        return 0;
    if (data[0] & 1) {
        // a replay log: one line per newline
        std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            radioview::ReplayEntry e;
            if (radioview::parse_replay_line(line.c_str(), e) == radioview::REPLAY_ENTRY && strlen(e.name) == 0)
                __builtin_trap();
            start = end + 1;
        }
        return 0;
    }
    // frames: [protocol][chip][length][bytes...] one after another, through one decoder
    radioview::FrameDecoder decoder;
    size_t pos = 1;
    while (pos + 3 <= size) {
        radioview::Record r;
        r.protocol = data[pos];
        r.chip = (s8)(data[pos + 1] % 5) - 1;
        const size_t want = data[pos + 2];
        pos += 3;
        const size_t len = std::min<size_t>({want, size - pos, radioview::MAX_PAYLOAD});
        r.len = r.full_len = (u8)len;
        memcpy(r.payload, data + pos, len);
        r.addr_len = (u8)(len % (radioview::MAX_ADDRESS + 1));
        memcpy(r.addr, data + pos, std::min<size_t>(r.addr_len, len));
        pos += len;
        const radioview::Decoded d = decoder.decode(r);
        if (d.count < 0 || d.count > radioview::MAX_DECODED)
            __builtin_trap();
        for (int i = 0; i < d.count; i++)
            if (d.channel[i] < 0 || d.channel[i] >= radioview::MAX_DECODED)
                __builtin_trap();
        char buf[600];
        const size_t n = radioview::format_json(buf, sizeof(buf), r, d, 0);
        if (n >= sizeof(buf) || buf[n] != 0)
            __builtin_trap();
        radioview::format_line(buf, sizeof(buf), r, d);
    }
    return 0;
}
