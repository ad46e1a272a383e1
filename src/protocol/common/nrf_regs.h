// Register lists for the nRF24L01 chip set-ups that write plain registers in a fixed order.
#pragma once

#include <span>

#include "common.h"

struct NRFREG_Write {
    u8 reg;
    u8 value;
};

// Writes each register of the list in order.
void NRFREG_WriteList(std::span<const NRFREG_Write> list);
