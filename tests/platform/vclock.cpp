// Virtual clock of the test platform: time advances only when a test says so.
#include "test_platform.h"
#include "emu.h"

namespace {
u32 virtual_ms = 1000;
u32 host_seconds = 1700000000u;
}

extern "C" void CLOCK_Init(void) {}
void EMU_ClockArmed() {}  // the virtual clock runs every tick
extern "C" u32 CLOCK_getms(void) { return virtual_ms; }
u32 EMU_HostSeconds() { return host_seconds + virtual_ms / 1000; }

namespace tp {

void advance_ms(u32 ms)
{
    for (u32 i = 0; i < ms; i++) {
        virtual_ms++;
        ALARMhandler();
    }
}

u32 now_ms() { return virtual_ms; }
void set_time_ms(u32 ms) { virtual_ms = ms; }
void set_host_seconds(u32 s) { host_seconds = s - virtual_ms / 1000; }

}  // namespace tp
