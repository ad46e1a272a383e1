// Transmitter settings file (not built yet: defaults only).
#include "config/records.h"

void CONFIG_LoadTx() { CONFIG_ClearTxRecord(&Transmitter); }
void CONFIG_SaveTxIfNeeded() {}
