// The test platform's radio bus: a chip select that names a module's enable pin selects
// that module's simulator; with none selected every byte echoes, as on the desktop.
#include "chip_sim_internal.h"
#include "emu.h"

#include "config/tx.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"

namespace {

int selected = -1;

int module_of(struct mcu_pin pin)
{
    if (pin.port == 0)
        return -1;
    for (int m = CYRF6936; m <= NRF24L01; m++)
        if (Transmitter.module_enable[m].port == pin.port && Transmitter.module_enable[m].pin == pin.pin)
            return m;
    return -1;
}

bool fitted(int m) { return Transmitter.module_enable[m].port != 0; }

}  // namespace

extern "C" void PROTOSPI_pin_clear(struct mcu_pin pin)
{
    const int m = module_of(pin);
    if (m < 0)
        return;
    if (selected >= 0 && selected != m)
        sim::detail::chip(selected).bus_end();
    if (selected != m)
        sim::detail::chip(m).bus_begin();
    selected = m;
}

extern "C" void PROTOSPI_pin_set(struct mcu_pin pin)
{
    const int m = module_of(pin);
    if (m < 0 || m != selected)
        return;
    sim::detail::chip(m).bus_end();
    selected = -1;
}

extern "C" u8 PROTOSPI_xfer(u8 byte)
{
    if (selected < 0)
        return byte;
    sim::detail::Chip &c = sim::detail::chip(selected);
    c.bus_byte(byte);
    return c.present ? c.xfer(byte) : byte;
}

extern "C" u8 PROTOSPI_read3wire(void)
{
    if (selected < 0)
        return 0;
    sim::detail::Chip &c = sim::detail::chip(selected);
    return c.present ? c.read3wire() : 0;
}

// A fitted module runs the driver's own reset against its simulator, so a test can make it
// fail; an unfitted one answers like the desktop.
extern "C" int CYRF_Reset(void) { return fitted(CYRF6936) ? CYRF_ResetChip() : 1; }
extern "C" int A7105_Reset(void) { return fitted(A7105) ? A7105_ResetChip() : 1; }
extern "C" int CC2500_Reset(void) { return fitted(CC2500) ? CC2500_ResetChip() : 1; }
