// What a long-running telemetry alarm does to the screen: it leaves the current page, so
// the pilot sees the main page, unless a telemetry page is already showing.
#include "pages/text/pages.h"
#include "telemetry.h"

void PAGE_ShowTelemetryAlarm()
{
    const enum PageID cur = PAGE_GetID();
    if (cur == PAGEID_TELEMMON || cur == PAGEID_TELEMCFG)
        return;
    // Popping from the main page would rebuild it every time the alarm repeats (every 2 s).
    if (cur == PAGEID_MAIN && PAGE_GetCurrentID() == PAGEID_MAIN)
        return;
    PAGE_Pop();
}
