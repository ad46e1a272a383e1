// The protocol framework: the protocol table and the life cycle of the active protocol.
#pragma once

#include "common.h"

void PROTOCOL_InitModules();
void PROTOCOL_CheckDialogs();
