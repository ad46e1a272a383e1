// The model, load/save and transmitter set-up pages whose screens are not written yet: each shows only its title
// line (sub-pages an empty one) and answers Exit through the framework. Each entry goes when its
// page lands, and the file when it is empty.
#include "pages/text/pages.h"

void PAGE_VideoSetupInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_VIDEOCFG)); }
void PAGE_ModelInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_MODEL)); }
void PAGE_ModelEvent() {}
void PAGE_TxConfigureInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TXCFG)); }
void PAGE_LoadSaveInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_LOADSAVE)); }
void PAGE_CalibInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_CALIB)); }
void PAGE_ProtoCfgInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_PROTOCFG)); }
void PAGE_TypeCfgInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TYPECFG)); }
void PAGE_TrainCfgInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TRAINCFG)); }
