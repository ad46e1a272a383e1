// The module hardware description "hardware.ini": which radio chips are fitted, their
// enable lines, power amplifiers and configuration bytes, and a transmitter id override.
#pragma once

#include "common.h"

// Reads "hardware.ini" into the Transmitter record; a missing file changes nothing.
void CONFIG_LoadHardware();
