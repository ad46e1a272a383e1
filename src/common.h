// Shared types, sizes and utilities of the firmware. Every module includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;

#define CHANNEL_FULL_SCALE 10000

// Seeds of the shift-register generator from which protocols derive their ids.
// They must never change: every receiver bound to this transmitter depends on them.
#define ID_SEED_A 0x4C3A91B7u
#define ID_SEED_B 0x2F61D8E5u

#define TEMPSTRING_LEN 400
extern char tempstring[TEMPSTRING_LEN];

// misc.cpp
u32 Crc(const void *buffer, u32 size);
void update_lfsr(u32 *lfsr, u8 b);
u32 rand32_r(u32 *seed, u8 update);
u32 rand32();
const char *utf8_to_u32(const char *str, u32 *ch);
extern "C" size_t strlcpy(char *dst, const char *src, size_t bufsize);
void tempstring_cpy(const char *src);
int exact_atoi(const char *str);
int fexists(const char *file);
void Delay(u32 count);
void wait_press();
void wait_release();
[[noreturn]] void USB_Connect();

// Firmware's own formatted print (target/common/filesystems/tfp_printf.cpp).
// Safe in the clock context: no allocation, no locks, console output through write(2).
void tfp_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void tfp_fprintf(FILE *fh, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tfp_sprintf(char *s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tfp_snprintf(char *s, int len, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// Millisecond clock and its scheduler slots.
enum MsecCallback {
    MEDIUM_PRIORITY = 0,  // mixer, every 5 ms
    LOW_PRIORITY = 1,     // housekeeping, every 100 ms
    LAST_PRIORITY = 2,
};
#define TIMER_ENABLE 2
#define NUM_MSEC_CALLBACKS 3
extern volatile u8 priority_ready;
// Bits of priority_ready are set by the clock and cleared by the main loop; each update is
// one atomic instruction, so a tick can never fall between its read and its write.
static inline void PRIORITY_Set(u8 bits) { __atomic_fetch_or(&priority_ready, bits, __ATOMIC_SEQ_CST); }
static inline void PRIORITY_Clear(u8 bits) { __atomic_fetch_and(&priority_ready, (u8)~bits, __ATOMIC_SEQ_CST); }

#include "target.h"
