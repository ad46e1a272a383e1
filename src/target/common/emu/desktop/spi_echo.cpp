// The radio bus of the desktop: nothing goes on the air, every byte clocked out echoes back.
#include "emu.h"

extern "C" u8 PROTOSPI_xfer(u8 byte) { return byte; }
extern "C" u8 PROTOSPI_read3wire(void) { return 0; }
extern "C" void PROTOSPI_pin_set(struct mcu_pin) {}
extern "C" void PROTOSPI_pin_clear(struct mcu_pin) {}
extern "C" int CYRF_Reset(void) { return 1; }
extern "C" int A7105_Reset(void) { return 1; }
extern "C" int CC2500_Reset(void) { return 1; }
