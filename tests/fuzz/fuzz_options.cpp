// Fuzzes the option-list parser with arbitrary lists and values, and the telemetry display
// texts and names with arbitrary stored values, type and unit preferences.
#include "config/tx.h"
#include "protocol/interface.h"
#include "telemetry.h"

#include <cstring>

namespace {

// Input bytes become strings: 0x00 ends a string, 0x01 stands for a null pointer.
constexpr int MAX_ITEMS = 64;
// Static because the items built from it point into this buffer; they stay valid until the next
// build_list call overwrites it.
char text[4096 + MAX_ITEMS];
const char *items[MAX_ITEMS + 2];

// Splits the bytes into `items`. A null byte value drops any text not yet ended: 'a' 0x01 'b' 0x00
// gives {nullptr, "b"}, and text after the last 0x00 never becomes an item.
int build_list(const u8 *data, size_t size)
{
    int n = 0;
    size_t t = 0;
    const char *start = text;
    // Stopping at MAX_ITEMS leaves two slots for the closing nulls, and stopping one short of the
    // end of `text` leaves room for the last terminator.
    for (size_t i = 0; i < size && n < MAX_ITEMS && t < sizeof(text) - 1; i++) {
        if (data[i] == 0x01) {
            items[n++] = nullptr;
            start = text + t;
        } else if (data[i] == 0x00) {
            text[t++] = '\0';
            items[n++] = start;
            start = text + t;
        } else {
            text[t++] = (char)data[i];
        }
    }
    text[t] = '\0';
    // Every list a protocol hands out ends with the null after the values and a second one.
    items[n++] = nullptr;
    items[n++] = nullptr;
    return n;
}

void check_text(const char *s, size_t room)
{
    // strnlen returns `room` when no terminator lies within it, so a text must fit together with
    // its null.
    if (strnlen(s, room) >= room)
        __builtin_trap();
}

void fuzz_options(const u8 *data, size_t size, s32 value)
{
    build_list(data, size);
    ProtoOption opts[8];
    const int n = PROTOCOL_ParseOptions(items, opts, 8);
    if (n < 0 || n > 4)
        __builtin_trap();
    for (int i = 0; i < n; i++) {
        const ProtoOption &o = opts[i];
        if (o.small_step == 0 || o.large_step == 0)
            __builtin_trap();
        if (o.numeric && (o.count < 2 || o.count > 3))
            __builtin_trap();
        char str[12];
        check_text(PROTOCOL_OptionValueText(str, sizeof(str), &o, value), sizeof(str));
        // The remainder keeps the sign and lies in -69..69, so small values are tried as well as
        // the raw one.
        check_text(PROTOCOL_OptionValueText(str, sizeof(str), &o, (s32)(value % 70)), sizeof(str));
    }
}

void fuzz_telemetry(const u8 *data, size_t size, s32 value)
{
    const u8 type = size > 4 ? data[4] % 3 : 0;
    Transmitter.telem = size > 5 ? data[5] : 0;
    TELEMETRY_SetType(type);
    for (unsigned i = 0; i < TELEM_VALUE_COUNT; i++)
        Telemetry.value[i] = (s32)((u32)value + i * 0x01010101u);
    Telemetry.gps.latitude = value;
    Telemetry.gps.longitude = ~value;
    // Negated as unsigned, because negating the lowest s32 would overflow.
    Telemetry.gps.altitude = (s32)(0u - (u32)value);
    Telemetry.gps.velocity = (u32)value;
    Telemetry.gps.time = (u32)value;
    Telemetry.gps.heading = (u16)value;
    Telemetry.gps.satcount = (u8)value;
    char str[TELEM_STR_LEN + 1];
    for (int idx = -2; idx < 80; idx++) {
        // Guard byte just past the room the texts may use; any other value afterwards means one of
        // the four calls wrote too far.
        str[TELEM_STR_LEN] = 0x5A;
        check_text(TELEMETRY_GetValueStrByValue(str, idx, value), TELEM_STR_LEN);
        check_text(TELEMETRY_GetValueStr(str, idx), TELEM_STR_LEN);
        check_text(TELEMETRY_Name(str, idx), TELEM_STR_LEN);
        check_text(TELEMETRY_ShortName(str, idx), TELEM_STR_LEN);
        if (str[TELEM_STR_LEN] != 0x5A)
            __builtin_trap();
        TELEMETRY_GetMinValue(idx);
        TELEMETRY_GetMaxValue(idx);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    s32 value = 0;
    if (size >= 4)
        memcpy(&value, data, 4);
    fuzz_telemetry(data, size, value);
    // The first six bytes are value, type and units; shorter input leaves an empty option list.
    fuzz_options(data + (size > 6 ? 6 : size), size > 6 ? size - 6 : 0, value);
    return 0;
}
