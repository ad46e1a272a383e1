// Stand-in for the telemetry pages' alarm hook until those pages exist: a sounding alarm then
// leaves the current page as it is.
#include "telemetry.h"

void PAGE_ShowTelemetryAlarm() {}
