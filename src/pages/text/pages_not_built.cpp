// Pages whose screens are not written yet: each shows only its title line (sub-pages an
// empty one) and answers Exit through the framework. Each entry goes when its page lands.
#include "pages/text/pages.h"

// Supplies the init, event and exit routines that rows of the page table in pages.cpp point to, so
// those pages can be entered and left like any other. change_page installs the default button
// handler before it calls an init; no init here replaces it or registers a scrollable, so no row
// position is saved or restored. Titles are read back from the table through PAGE_GetName, which
// keeps them equal to the menu text. Nothing here keeps state in pagemem or gui_objs.
void PAGE_SetTimerInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_SETTIMER)); }
void PAGE_SetTimerExit() {}
void PAGE_VideoSetupInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_VIDEOCFG)); }
void PAGE_USBInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_USB)); }
// The table row holds this address rather than null, so PAGE_Event calls it while the page is
// current and the symbol must exist even with an empty body.
void PAGE_USBEvent() {}
void PAGE_USBExit() {}
void PAGE_AboutInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_ABOUT)); }
void PAGE_ModelInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_MODEL)); }
void PAGE_ModelEvent() {}
// Its table row carries only the advanced mixer mode, so quick-page stepping skips it in standard
// mode; the rows from Reverse to Switch assignment are the opposite case.
void PAGE_MixerInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_MIXER)); }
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
void PAGE_TimerInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TIMER)); }
void PAGE_TimerEvent() {}
void PAGE_TelemconfigInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TELEMCFG)); }
void PAGE_TelemconfigEvent() {}
void PAGE_TxConfigureInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TXCFG)); }
void PAGE_ChantestInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_CHANMON)); }
void PAGE_ChantestEvent() {}
void PAGE_ChantestExit() {}
void PAGE_TelemtestInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TELEMMON)); }
void PAGE_TelemtestEvent() {}
// PAGE_Test re-enters this page while it is already current: change_page runs its exit, then this
// init builds the title again.
void PAGE_RangeInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_RANGE)); }
void PAGE_RangeExit() {}
void PAGE_EditLimitsInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_EDITLIMIT)); }
void PAGE_MixTemplateInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_MIXTEMPL)); }
void PAGE_MixTemplateEvent() {}
void PAGE_EditCurvesInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_EDITCURVE)); }
void PAGE_LoadSaveInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_LOADSAVE)); }
void PAGE_ReorderInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_REORDER)); }
void PAGE_CalibInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_CALIB)); }
void PAGE_ProtoCfgInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_PROTOCFG)); }
void PAGE_TypeCfgInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TYPECFG)); }
void PAGE_TrainCfgInit(int) { PAGE_ShowHeader(PAGE_GetName(PAGEID_TRAINCFG)); }
