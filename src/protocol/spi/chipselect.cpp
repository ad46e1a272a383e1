// Chip select of the radio modules: each module's enable line from the hardware settings.
#include "protocol/spi/spi.h"
#include "config/tx.h"

void PROTO_CS_HI(int module)
{
    if (module >= 0 && module < TX_MODULE_LAST)
        PROTOSPI_pin_set(Transmitter.module_enable[module]);
}

void PROTO_CS_LO(int module)
{
    if (module >= 0 && module < TX_MODULE_LAST)
        PROTOSPI_pin_clear(Transmitter.module_enable[module]);
}
