// Telemetry (not built yet).
#include "telemetry.h"

void TELEMETRY_Alarm() {}
