// Chip select of the radio modules, used by every chip driver.
#pragma once

#include "common.h"

void PROTO_CS_HI(int module);
void PROTO_CS_LO(int module);
