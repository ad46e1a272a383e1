// Register lists for the nRF24L01 chip set-ups.
#include "protocol/common/nrf_regs.h"

#include "protocol/spi/nrf24l01.h"

void NRFREG_WriteList(std::span<const NRFREG_Write> list)
{
    for (const NRFREG_Write &w : list)
        NRF24L01_WriteReg(w.reg, w.value);
}
