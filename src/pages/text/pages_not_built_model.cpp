// The transmitter set-up pages whose screens are not written yet: each shows only its title
// line (sub-pages an empty one) and answers Exit through the framework. Each entry goes when its
// page lands, and the file when it is empty.
#include "pages/text/pages.h"

void PAGE_TxConfigureInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TXCFG)); }
void PAGE_CalibInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_CALIB)); }
