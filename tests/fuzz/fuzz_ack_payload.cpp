// Fuzzes the acknowledgement-payload decoders of iNAV and CFlie directly: the first byte picks
// the decoder (and a table entry to look for), the rest is the payload as received, of any
// length. Whatever the bytes, every decoded value must come from inside the payload.
#include "protocol/common/ack_payload.h"
#include "telemetry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    if (size < 1)
        return 0;
    const u8 pick = data[0];
    // A copy of exactly the payload's length, so a read past it is caught.
    std::vector<u8> payload(data + 1, data + size);
    const std::span<const u8> p(payload);
    memset(&Telemetry, 0, sizeof(Telemetry));
    switch (pick % 6) {
    case 0: {
        std::vector<u8> white = payload;
        ACKPAY_Whiten(white);
        ACKPAY_InavTelemetry(white);
        // Whitening is its own inverse.
        ACKPAY_Whiten(white);
        if (white != payload)
            abort();
        break;
    }
    case 1:
        if (ACKPAY_InavTelemetry(p) && p.size() < 9)
            abort();  // every known kind needs at least nine bytes
        break;
    case 2: {
        u8 toc = 0;
        if (ACKPAY_CflieTocInfo(p, &toc) && toc != p[2])
            abort();
        break;
    }
    case 3: {
        const ACKPAY_TocItem item = ACKPAY_CflieTocItem(p, (u8)(pick >> 3));
        if ((item == ACKPAY_TOC_VBAT || item == ACKPAY_TOC_EXTVBAT) && p.size() < 13)
            abort();  // "pm" and the shortest name need these bytes
        break;
    }
    case 4:
        ACKPAY_CflieSettingsAnswer(p, (u8)(pick >> 3));
        ACKPAY_CflieNull(p);
        break;
    default:
        if (ACKPAY_CflieLogData(p) && p.size() < 9)
            abort();
        break;
    }
    return 0;
}
