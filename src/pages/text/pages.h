// The page framework: page table, page stack and menus, and the memory pages keep their
// state and widgets in.
#pragma once

#include "common.h"
#include "buttons.h"
#include "config/display.h"
#include "gui/gui.h"

#include <new>
#include <type_traits>

enum PageID {
    PAGEID_MAIN = 0,
    PAGEID_MENU,
    PAGEID_SETTIMER,
    PAGEID_VIDEOCFG,
    PAGEID_MODELMNU,
    PAGEID_TXMENU,
    PAGEID_USB,
    PAGEID_ABOUT,
    PAGEID_MODEL,
    PAGEID_MIXER,
    PAGEID_REVERSE,
    PAGEID_DREXP,
    PAGEID_SUBTRIM,
    PAGEID_TRAVELADJ,
    PAGEID_THROCURVES,
    PAGEID_PITCURVES,
    PAGEID_THROHOLD,
    PAGEID_GYROSENSE,
    PAGEID_SWASH,
    PAGEID_FAILSAFE,
    PAGEID_SWITCHASSIGN,
    PAGEID_TIMER,
    PAGEID_TELEMCFG,
    PAGEID_TRIM,
    PAGEID_MAINCFG,
    PAGEID_TXCFG,
    PAGEID_CHANMON,
    PAGEID_TELEMMON,
    PAGEID_RANGE,
    PAGEID_SPLASH,
    PAGEID_EDITLIMIT,
    PAGEID_MIXTEMPL,
    PAGEID_EDITCURVE,
    PAGEID_LOADSAVE,
    PAGEID_REORDER,
    PAGEID_LANGUAGE,
    PAGEID_CALIB,
    PAGEID_TRIMEDIT,
    PAGEID_TGLEDIT,
    PAGEID_PROTOCFG,
    PAGEID_TYPECFG,
    PAGEID_TRAINCFG,
    PAGEID_LAST,
};

// Page memory shared by all pages; only the current page's contents are valid. Each page
// keeps its state record in `pagemem` and its widgets in `gui_objs`, both reached through
// PAGE_State<T>() / PAGE_Objs<T>(), which check at compile time that the record fits.
#define PAGEMEM_STATE_SIZE 624
#define PAGEMEM_OBJS_SIZE 3368

struct pagemem_s {
    alignas(8) u8 u[PAGEMEM_STATE_SIZE];  // the current page's state record
    u8 modal_page;
};
extern struct pagemem_s pagemem;

struct gui_objs_s {
    guiDialog_t dialog;                    // slot of the standard dialogs
    alignas(8) u8 u[PAGEMEM_OBJS_SIZE];    // the current page's widgets
};
extern struct gui_objs_s gui_objs;

template <class T> T &PAGE_State()
{
    static_assert(sizeof(T) <= PAGEMEM_STATE_SIZE, "page state record too large");
    static_assert(std::is_trivially_copyable_v<T>, "page state must be a plain record");
    return *std::launder(reinterpret_cast<T *>(pagemem.u));
}

template <class T> T &PAGE_Objs()
{
    static_assert(sizeof(T) <= PAGEMEM_OBJS_SIZE, "page widgets too large");
    return *std::launder(reinterpret_cast<T *>(gui_objs.u));
}

void PAGE_Init();
void PAGE_ChangeByID(enum PageID id, int menuPage);
void PAGE_PushByID(enum PageID id, int menuPage);
void PAGE_Pop();
// Resets the stack to the main page and pushes id onto it.
void PAGE_PushFromMain(enum PageID id, int menuPage);
enum PageID PAGE_GetCurrentID();
enum PageID PAGE_GetID();
const char *PAGE_GetName(int i);
int PAGE_GetNumPages();
int PAGE_GetStartPage();
void PAGE_Event();
void PAGE_Exit();
void PAGE_Test();
u8 PAGE_SetModal(u8 modal);
u8 PAGE_GetModal();
void PAGE_SetActionCB(unsigned (*cb)(u32 buttons, unsigned flags, void *data));
// The default handler of every page: Exit pops (held: back to the main page).
unsigned PAGE_DefaultActionCB(u32 buttons, unsigned flags, void *data);
void PAGE_SetScrollable(guiScrollable_t *scroll, u16 *selected);
void PAGE_SaveCurrentPos();
void PAGE_ShowHeader(const char *title);
void PAGE_ShowHeaderWithHeight(const char *title, u8 font, u8 width, u8 height);
void PAGE_ShowHeader_SetLabel(const char *(*label_cb)(guiObject_t *obj, const void *data), void *data);
void PAGE_RemoveHeader();
void PAGE_RemoveAllObjects();
int PAGE_IsValidQuickPage(int page);
int PAGE_QuickPage(u32 buttons, unsigned flags, void *data);
void PAGE_ChangeQuick(int dir);
int PAGE_TelemStateCheck(char *str);
// Stores a mixer page's edit: the destination's template, then its first `count` working
// mixers. Returns 0 (template and mixers unchanged) when the mixers do not fit.
struct Mixer;
int PAGE_SaveMixerSetup(unsigned channel, u8 mixer_template, const struct Mixer *mixers, unsigned count);
u8 PAGE_GetMenuFlags(int page);

// A text style shared by pages: the theme's default font, left aligned, all colours 0xFFFF.
extern struct LabelDesc labelDesc;
// The build's version string: the target's name and the source revision.
extern const char TarvexVersion[];

// Page routines, named after their page (the page table lists them).
void PAGE_MainInit(int page);
void PAGE_MainEvent();
void PAGE_MainExit();
void PAGE_MenuInit(int page);
void PAGE_ModelMenuInit(int page);
void PAGE_TxMenuInit(int page);
void PAGE_SplashInit(int page);
void PAGE_SplashEvent();
void PAGE_SplashExit();
void PAGE_MainLayoutInit(int page);
void PAGE_TrimInit(int page);
void PAGE_TrimEditInit(int page);
void PAGE_ToggleEditInit(int page);

// Pages of the other screens (the page table lists them).
void PAGE_SetTimerInit(int page);
void PAGE_SetTimerExit();
void PAGE_VideoSetupInit(int page);
void PAGE_USBInit(int page);
void PAGE_USBEvent();
void PAGE_USBExit();
void PAGE_AboutInit(int page);
void PAGE_ModelInit(int page);
void PAGE_ModelEvent();
void PAGE_MixerInit(int page);
void PAGE_ReverseInit(int page);
void PAGE_DrExpInit(int page);
void PAGE_DrExpEvent();
void PAGE_SubtrimInit(int page);
void PAGE_TravelAdjInit(int page);
void PAGE_ThroCurvesInit(int page);
void PAGE_ThroCurvesEvent();
void PAGE_PitCurvesInit(int page);
void PAGE_PitCurvesEvent();
void PAGE_ThroHoldInit(int page);
void PAGE_GyroSenseInit(int page);
void PAGE_SwashInit(int page);
void PAGE_FailSafeInit(int page);
void PAGE_SwitchAssignInit(int page);
void PAGE_TimerInit(int page);
void PAGE_TimerEvent();
void PAGE_TelemconfigInit(int page);
void PAGE_TelemconfigEvent();
void PAGE_TxConfigureInit(int page);
void PAGE_ChantestInit(int page);
void PAGE_ChantestEvent();
void PAGE_ChantestExit();
void PAGE_TelemtestInit(int page);
void PAGE_TelemtestEvent();
void PAGE_RangeInit(int page);
void PAGE_RangeExit();
void PAGE_EditLimitsInit(int page);
void PAGE_MixTemplateInit(int page);
void PAGE_MixTemplateEvent();
void PAGE_EditCurvesInit(int page);
void PAGE_LoadSaveInit(int page);
void PAGE_ReorderInit(int page);
void PAGE_LanguageInit(int page);
void PAGE_CalibInit(int page);
// Before a save that leaves the program (power-off, closing the window): a calibration still
// being measured gives way to the one there was.
void PAGE_CalibTest();
void PAGE_ProtoCfgInit(int page);
void PAGE_TypeCfgInit(int page);
void PAGE_TrainCfgInit(int page);
