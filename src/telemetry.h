// The telemetry store, value names and formatting, and alarms.
#pragma once

#include "common.h"

void TELEMETRY_Alarm();
