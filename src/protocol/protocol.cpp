// Protocol framework (not built yet).
#include "protocol/interface.h"

void PROTOCOL_InitModules() {}
void PROTOCOL_CheckDialogs() {}
