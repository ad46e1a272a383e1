// The timer, telemetry, monitor and small pages whose screens are not written yet: each shows only its title
// line (sub-pages an empty one) and answers Exit through the framework. Each entry goes when its
// page lands, and the file when it is empty.
#include "pages/text/pages.h"

void PAGE_TelemconfigInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TELEMCFG)); }
void PAGE_TelemconfigEvent() {}
void PAGE_TelemtestInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TELEMMON)); }
void PAGE_TelemtestEvent() {}
