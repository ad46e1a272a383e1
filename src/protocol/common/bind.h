// Binding as the protocols run it: started with the time the binding dialog shows, and over
// when the protocol's own sequence ends it, when the pilot ends it from the dialog, or when
// that time has run out (where packets run slower than the clock, the time ends first).
#pragma once

#include "common.h"

// Starts binding for msec milliseconds (PROTO_BIND_FOREVER: until ended).
void BIND_Start(u32 msec);
// True once binding was ended from outside the protocol or its time ran out.
bool BIND_Over();
