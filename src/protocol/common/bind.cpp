// Binding as the protocols run it.
#include "protocol/common/bind.h"

#include "protocol/interface.h"

namespace {

// Holds the single deadline that BIND_Start sets and BIND_Over tests, next to the framework's own
// bind state.
u32 end_ms;
bool timed;

}  // namespace

void BIND_Start(u32 msec)
{
    timed = msec != PROTO_BIND_FOREVER;
    end_ms = CLOCK_getms() + msec;
    PROTOCOL_SetBindState(msec);
}

bool BIND_Over()
{
    if (!PROTOCOL_Binding())
        return true;
    // The signed difference survives a clock wrap: now 0xFFFFFFF0 against end 0x10 gives -32, not
    // yet over.
    return timed && (s32)(CLOCK_getms() - end_ms) >= 0;
}
