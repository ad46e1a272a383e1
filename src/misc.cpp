// Small utilities shared by every module: CRC-32, the id generator, UTF-8, strings.
#include "common.h"

#include <cstring>

// Gathers helpers for checksums, number generation, strings and blocking waits. Callers share the
// scratch buffer tempstring, which the next tempstring_cpy overwrites, and the flag bits in
// priority_ready. The waits for a button and for the end of a USB session poll the power switch,
// so the transmitter can still be turned off.
char tempstring[TEMPSTRING_LEN];
volatile u8 priority_ready;

namespace {

constexpr u32 LFSR_FEEDBACK = 0x80200003u;
constexpr int LFSR_INTAP = 31;

u32 rand_seed = ID_SEED_A;

constexpr u32 ENTER_MASK = 0x10000;

}  // namespace

// Bitwise reflected CRC-32: "123456789" gives 0xCBF43926, and a size of 0 gives 0.
u32 Crc(const void *buffer, u32 size)
{
    const u8 *p = static_cast<const u8 *>(buffer);
    u32 crc = 0xFFFFFFFFu;
    for (u32 i = 0; i < size; i++) {
        crc ^= p[i];
        for (int b = 0; b < 8; b++)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    }
    return ~crc;
}

// Feeds b in from its lowest bit. The complement keeps a zero state moving: with b = 0 the first
// step turns 0 into 0xFFFFFFFF.
void update_lfsr(u32 *lfsr, u8 b)
{
    for (int i = 0; i < 8; i++) {
        const u32 bit = (b >> i) & 1;
        *lfsr = (*lfsr >> 1) ^ ((*lfsr & 1) ? LFSR_FEEDBACK : 0) ^ ~(bit << LFSR_INTAP);
    }
}

u32 rand32_r(u32 *seed, u8 update)
{
    if (!seed)
        seed = &rand_seed;
    update_lfsr(seed, update);
    return *seed;
}

u32 rand32() { return rand32_r(nullptr, 0); }

// Returns the position after the character, or nullptr with *ch untouched. Bytes C3 A9 give 3 << 6
// | 0x29 = 0xE9. At the terminator *ch is 0 and the result points past it, so callers must test
// *ch before going on.
const char *utf8_to_u32(const char *str, u32 *ch)
{
    const u8 lead = (u8)*str;
    int extra;
    u32 value;
    if ((lead & 0x80) == 0) {
        extra = 0;
        value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else if ((lead & 0xFC) == 0xF8) {
        extra = 4;
        value = lead & 0x03;
    } else if ((lead & 0xFE) == 0xFC) {
        extra = 5;
        value = lead & 0x01;
    } else {
        return nullptr;
    }
    str++;
    for (int i = 0; i < extra; i++) {
        // A truncated sequence must not run past the terminator.
        if (*str == '\0')
            return nullptr;
        value = (value << 6) | ((u8)*str & 0x3F);
        str++;
    }
    *ch = value;
    return str;
}

// A result of bufsize or more means the copy was cut: "hello" into 4 bytes stores "hel" and
// returns 5.
extern "C" size_t strlcpy(char *dst, const char *src, size_t bufsize)
{
    const size_t len = strlen(src);
    if (bufsize > 0) {
        const size_t n = len < bufsize - 1 ? len : bufsize - 1;
        memcpy(dst, src, n);
        dst[n] = '\0';
    }
    return len;
}

void tempstring_cpy(const char *src) { strlcpy(tempstring, src, sizeof(tempstring)); }

// Gives 0 for text that is not entirely a number, such as "12a", so a caller cannot tell that from
// a real 0.
int exact_atoi(const char *str)
{
    const char *p = str;
    bool neg = false;
    if (*p == '-' || *p == '+') {
        neg = (*p == '-');
        p++;
    }
    if (*p < '0' || *p > '9')
        return 0;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        // The cap is 2^31, one above the largest int, so that -2147483648 still comes out exactly.
        if (v > 0x7FFFFFFFLL + 1)
            v = 0x7FFFFFFFLL + 1;  // saturate instead of overflowing
        p++;
    }
    if (*p != '\0')
        return 0;
    if (neg)
        v = -v;
    if (v > 0x7FFFFFFF)
        v = 0x7FFFFFFF;
    return (int)v;
}

int fexists(const char *file)
{
    FILE *fh = fopen(file, "r");
    if (!fh)
        return 0;
    fclose(fh);
    return 1;
}

void Delay(u32 count)
{
    volatile u32 c = count;
    while (c)
        c = c - 1;
}

namespace {

void wait_button(bool pressed, const char *word)
{
    tfp_printf("Wait %s\n", word);
    while (((ScanButtons() & ENTER_MASK) != 0) != pressed) {
        // The wait has no time limit, so the watchdog is fed here.
        CLOCK_ResetWatchdog();
        if (PWR_CheckPowerSwitch())
            PWR_Shutdown();
        PWR_Sleep();
    }
    tfp_printf("%sed\n", word);
}

}  // namespace

void wait_press() { wait_button(true, "Press"); }
void wait_release() { wait_button(false, "Release"); }

void USB_Connect()
{
    USB_Enable(1, 1);
    while (!PWR_CheckPowerSwitch())
        PWR_Sleep();
    PWR_Shutdown();
}
