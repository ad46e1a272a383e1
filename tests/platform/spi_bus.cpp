// The test platform's radio bus: a chip select that names a module's enable pin selects
// that module's simulator; with none selected every byte echoes, as on the desktop.
#include "chip_sim.h"
#include "emu.h"

#include "config/tx.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"

namespace {

bool fitted(int m) { return Transmitter.module_enable[m].port != 0; }

}  // namespace

extern "C" void PROTOSPI_pin_clear(struct mcu_pin pin)
{
    const int m = sim::bus_module_at(pin);
    if (m >= 0)
        sim::bus_select(m);
}

extern "C" void PROTOSPI_pin_set(struct mcu_pin pin) { sim::bus_release(sim::bus_module_at(pin)); }
extern "C" u8 PROTOSPI_xfer(u8 byte) { return sim::bus_xfer(byte); }
extern "C" u8 PROTOSPI_read3wire(void) { return sim::bus_read3wire(); }

// A fitted module runs the driver's own reset against its simulator, so a test can make it
// fail; an unfitted one answers like the desktop.
extern "C" int CYRF_Reset(void) { return fitted(CYRF6936) ? CYRF_ResetChip() : 1; }
extern "C" int A7105_Reset(void) { return fitted(A7105) ? A7105_ResetChip() : 1; }
extern "C" int CC2500_Reset(void) { return fitted(CC2500) ? CC2500_ResetChip() : 1; }
