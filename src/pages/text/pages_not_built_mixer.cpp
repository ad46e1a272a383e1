// The mixer and standard-mode pages whose screens are not written yet: each shows only its title
// line (sub-pages an empty one) and answers Exit through the framework. Each entry goes when its
// page lands, and the file when it is empty.
#include "pages/text/pages.h"

void PAGE_ReverseInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_REVERSE)); }
void PAGE_DrExpInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_DREXP)); }
void PAGE_DrExpEvent() {}
void PAGE_SubtrimInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_SUBTRIM)); }
void PAGE_TravelAdjInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TRAVELADJ)); }
void PAGE_ThroCurvesInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_THROCURVES)); }
void PAGE_ThroCurvesEvent() {}
void PAGE_PitCurvesInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_PITCURVES)); }
void PAGE_PitCurvesEvent() {}
void PAGE_ThroHoldInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_THROHOLD)); }
void PAGE_GyroSenseInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_GYROSENSE)); }
void PAGE_SwashInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_SWASH)); }
void PAGE_FailSafeInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_FAILSAFE)); }
void PAGE_SwitchAssignInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_SWITCHASSIGN)); }
