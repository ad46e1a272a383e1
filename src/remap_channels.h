// Reordering of output channels 1..5 between the protocols' channel orders.
// The orders themselves (EATRG, TAERG, AETRG) and each protocol's order
// (ProtocolChannelMap) belong to the protocol table.
#pragma once

#include "common.h"

#define PROTO_MAP_LEN 5

// The channel order of the model's protocol, nullptr when it has none.
const u8 *REMAP_ProtocolMap();

// Moves channels 1..5 written for oldmap to the positions that the model's protocol
// expects: mixers, templates, limits, safety rules, and the trims, timers and layout
// elements that name those channels. Nothing happens when the protocol has no order.
void RemapChannelsForProtocol(const u8 *oldmap);
