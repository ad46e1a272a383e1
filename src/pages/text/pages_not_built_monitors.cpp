// The timer, telemetry, monitor and small pages whose screens are not written yet: each shows only its title
// line (sub-pages an empty one) and answers Exit through the framework. Each entry goes when its
// page lands, and the file when it is empty.
#include "pages/text/pages.h"

void PAGE_SetTimerInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_SETTIMER)); }
void PAGE_SetTimerExit() {}
void PAGE_TimerInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TIMER)); }
void PAGE_TimerEvent() {}
void PAGE_TelemconfigInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TELEMCFG)); }
void PAGE_TelemconfigEvent() {}
void PAGE_TelemtestInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TELEMMON)); }
void PAGE_TelemtestEvent() {}
