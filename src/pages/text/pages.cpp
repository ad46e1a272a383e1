// Page framework: the page table, changing pages, the page stack that Exit walks back
// through, quick pages, the title line and the routing of the navigation buttons.
#include "pages/text/pages.h"
#include "pages/text/main_config.h"

#include "config/model.h"
#include "config/records.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "protocol/interface.h"

#include <cstring>

#ifndef TARVEX_REVISION
#define TARVEX_REVISION "dev"
#endif

const char TarvexVersion[] = "kx12-" TARVEX_REVISION;
static_assert(sizeof(TarvexVersion) <= 33, "version string is shown in at most 32 characters");

struct pagemem_s pagemem;
struct gui_objs_s gui_objs;
struct LabelDesc labelDesc;

// Kept only so that the page numbering matches stored layouts; nothing opens it.
void PAGE_LanguageInit(int) { PAGE_ShowHeader(""); }

namespace {

// Menu membership: the group in the high nibble, the mixer modes in the low bits.
constexpr u8 MENU_MAIN = 0x10;
constexpr u8 MENU_MODEL = 0x20;
constexpr u8 MENU_TX = 0x30;
constexpr u8 MODE_ADV = MIXER_ADVANCED;
constexpr u8 MODE_STD = MIXER_STANDARD;
constexpr u8 MODE_ALL = MODE_ADV | MODE_STD;

struct page {
    enum PageID id;         // row check: the table is indexed by PageID
    void (*init)(int page); // builds the page
    void (*event)();        // every 100 ms while current, or null
    void (*exit)();         // when the page is left, or null
    const char *pageName;   // title and menu text; empty for sub-pages
    u8 menu;                // menu group and mixer modes
};

constexpr struct page pages[] = {
    {PAGEID_MAIN, PAGE_MainInit, PAGE_MainEvent, PAGE_MainExit, "Main page", 0},
    {PAGEID_MENU, PAGE_MenuInit, nullptr, nullptr, "Main menu", 0},
    {PAGEID_SETTIMER, PAGE_SetTimerInit, nullptr, PAGE_SetTimerExit, "Set permanent timer", 0},
    {PAGEID_VIDEOCFG, PAGE_VideoSetupInit, nullptr, nullptr, "Video setup", 0},
    {PAGEID_MODELMNU, PAGE_ModelMenuInit, nullptr, nullptr, "Model menu", MENU_MAIN | MODE_ALL},
    {PAGEID_TXMENU, PAGE_TxMenuInit, nullptr, nullptr, "Transmitter menu", MENU_MAIN | MODE_ALL},
    {PAGEID_USB, PAGE_USBInit, PAGE_USBEvent, PAGE_USBExit, "USB", MENU_MAIN | MODE_ALL},
    {PAGEID_ABOUT, PAGE_AboutInit, nullptr, nullptr, "About Tarvex", MENU_MAIN | MODE_ALL},
    {PAGEID_MODEL, PAGE_ModelInit, PAGE_ModelEvent, nullptr, "Model setup", MENU_MODEL | MODE_ALL},
    {PAGEID_MIXER, PAGE_MixerInit, nullptr, nullptr, "Mixer", MENU_MODEL | MODE_ADV},
    {PAGEID_REVERSE, PAGE_ReverseInit, nullptr, nullptr, "Reverse", MENU_MODEL | MODE_STD},
    {PAGEID_DREXP, PAGE_DrExpInit, PAGE_DrExpEvent, nullptr, "D/R & Exp", MENU_MODEL | MODE_STD},
    {PAGEID_SUBTRIM, PAGE_SubtrimInit, nullptr, nullptr, "Subtrim", MENU_MODEL | MODE_STD},
    {PAGEID_TRAVELADJ, PAGE_TravelAdjInit, nullptr, nullptr, "Travel adjust", MENU_MODEL | MODE_STD},
    {PAGEID_THROCURVES, PAGE_ThroCurvesInit, PAGE_ThroCurvesEvent, nullptr, "Throttle curves",
     MENU_MODEL | MODE_STD},
    {PAGEID_PITCURVES, PAGE_PitCurvesInit, PAGE_PitCurvesEvent, nullptr, "Pitch curves",
     MENU_MODEL | MODE_STD},
    {PAGEID_THROHOLD, PAGE_ThroHoldInit, nullptr, nullptr, "Throttle hold", MENU_MODEL | MODE_STD},
    {PAGEID_GYROSENSE, PAGE_GyroSenseInit, nullptr, nullptr, "Gyro sense", MENU_MODEL | MODE_STD},
    {PAGEID_SWASH, PAGE_SwashInit, nullptr, nullptr, "Swash", MENU_MODEL | MODE_STD},
    {PAGEID_FAILSAFE, PAGE_FailSafeInit, nullptr, nullptr, "Fail-safe", MENU_MODEL | MODE_STD},
    {PAGEID_SWITCHASSIGN, PAGE_SwitchAssignInit, nullptr, nullptr, "Switch assignment",
     MENU_MODEL | MODE_STD},
    {PAGEID_TIMER, PAGE_TimerInit, PAGE_TimerEvent, nullptr, "Timers", MENU_MODEL | MODE_ALL},
    {PAGEID_TELEMCFG, PAGE_TelemconfigInit, PAGE_TelemconfigEvent, nullptr, "Telemetry config",
     MENU_MODEL | MODE_ALL},
    {PAGEID_TRIM, PAGE_TrimInit, nullptr, nullptr, "Trims", MENU_MODEL | MODE_ADV},
    {PAGEID_MAINCFG, PAGE_MainLayoutInit, nullptr, PAGE_MainLayoutExit, "Main page config", MENU_MODEL | MODE_ALL},
    {PAGEID_TXCFG, PAGE_TxConfigureInit, nullptr, nullptr, "Transmitter config", MENU_TX | MODE_ALL},
    {PAGEID_CHANMON, PAGE_ChantestInit, PAGE_ChantestEvent, PAGE_ChantestExit, "Channel monitor",
     MENU_TX | MODE_ALL},
    {PAGEID_TELEMMON, PAGE_TelemtestInit, PAGE_TelemtestEvent, nullptr, "Telemetry monitor",
     MENU_TX | MODE_ALL},
    {PAGEID_RANGE, PAGE_RangeInit, nullptr, PAGE_RangeExit, "Range Test", MENU_TX | MODE_ALL},
    {PAGEID_SPLASH, PAGE_SplashInit, PAGE_SplashEvent, PAGE_SplashExit, "Welcome", 0},
    {PAGEID_EDITLIMIT, PAGE_EditLimitsInit, nullptr, nullptr, "", 0},
    {PAGEID_MIXTEMPL, PAGE_MixTemplateInit, PAGE_MixTemplateEvent, nullptr, "", 0},
    {PAGEID_EDITCURVE, PAGE_EditCurvesInit, nullptr, nullptr, "", 0},
    {PAGEID_LOADSAVE, PAGE_LoadSaveInit, nullptr, nullptr, "", 0},
    {PAGEID_REORDER, PAGE_ReorderInit, nullptr, nullptr, "", 0},
    {PAGEID_LANGUAGE, PAGE_LanguageInit, nullptr, nullptr, "", 0},
    {PAGEID_CALIB, PAGE_CalibInit, nullptr, nullptr, "", 0},
    {PAGEID_TRIMEDIT, PAGE_TrimEditInit, nullptr, nullptr, "", 0},
    {PAGEID_TGLEDIT, PAGE_ToggleEditInit, nullptr, nullptr, "", 0},
    {PAGEID_PROTOCFG, PAGE_ProtoCfgInit, nullptr, nullptr, "", 0},
    {PAGEID_TYPECFG, PAGE_TypeCfgInit, nullptr, nullptr, "", 0},
    {PAGEID_TRAINCFG, PAGE_TrainCfgInit, nullptr, nullptr, "", 0},
};
static_assert(sizeof(pages) / sizeof(pages[0]) == PAGEID_LAST, "one row per page");

constexpr bool rows_in_order()
{
    for (int i = 0; i < PAGEID_LAST; i++)
        if (pages[i].id != i)
            return false;
    return true;
}
static_assert(rows_in_order(), "page table rows out of PageID order");

constexpr int PAGE_STACK_SIZE = 6;

u8 cur_page;
bool page_entered;                 // false until the first page was built
u8 modal;
u8 _page_stack[PAGE_STACK_SIZE];
u8 *page_stack = _page_stack;
guiScrollable_t *page_scrollable;
u16 *current_selected;
u8 quick_page_enabled;
unsigned (*ActionCB)(u32 buttons, unsigned flags, void *data);
buttonAction_t button_action;
guiLabel_t headerLabel;
// Counts page changes, so that the release of a press that changed the page is not
// taken as an action of the page it led to.
u32 page_serial;
u32 press_serial;

bool valid_id(int id) { return id >= 0 && id < PAGEID_LAST; }

bool change_allowed() { return !modal && !GUI_IsModal(); }

unsigned default_button_action_cb(u32 buttons, unsigned flags, void *)
{
    if (!(buttons & BUTTON_EXIT_MASK))
        return 0;
    if (flags & BUTTON_LONGPRESS) {
        if (change_allowed()) {
            page_stack = _page_stack;
            PAGE_ChangeByID(PAGEID_MAIN, 0);
        }
    } else if (flags & BUTTON_RELEASE) {
        PAGE_Pop();
    }
    return 1;
}

void change_page(u8 id, int menuPage)
{
    PAGE_SaveCurrentPos();
    page_scrollable = nullptr;
    current_selected = nullptr;
    if (page_entered && pages[cur_page].exit)
        pages[cur_page].exit();
    GUI_SelectionNotify(nullptr);

    cur_page = id;
    page_entered = true;
    const u32 serial = ++page_serial;
    BUTTON_InterruptLongPress();
    if (id == PAGEID_MAIN)
        quick_page_enabled = 1;
    else if (id == PAGEID_MENU)
        quick_page_enabled = 0;

    PAGE_RemoveAllObjects();
    ActionCB = default_button_action_cb;
    pages[id].init(menuPage);
    if (serial != page_serial)
        return;  // the page moved on from its own init
    if (page_scrollable && current_selected) {
        guiObject_t *obj = GUI_ShowScrollableRowOffset(page_scrollable, *current_selected);
        if (obj)
            GUI_SetSelected(obj);
    }
}

unsigned action_cb(u32 buttons, unsigned flags, void *data)
{
    if (GUI_IsModal())
        return 0;
    if (flags & BUTTON_PRESS)
        press_serial = page_serial;
    else if ((flags & BUTTON_RELEASE) && press_serial != page_serial)
        return 1;
    if (quick_page_enabled && PAGE_QuickPage(buttons, flags, data))
        return 1;
    return ActionCB ? ActionCB(buttons, flags, data) : 0;
}

// 0 and 1 are empty. A page not offered in the model's mixer mode (a mixer page of the
// other mode, the welcome page, a sub-page) or an id beyond the table (a damaged file) is
// stepped over too: entering it would edit the model the wrong way or hold the stepping.
bool quick_page_set(u8 page) { return page > 1 && valid_id(page) && PAGE_IsValidQuickPage(page); }

}  // namespace

void PAGE_Init()
{
    cur_page = PAGEID_MAIN;
    page_entered = false;
    modal = 0;
    page_scrollable = nullptr;
    current_selected = nullptr;
    quick_page_enabled = 0;
    page_stack = _page_stack;
    memset(_page_stack, 0, sizeof(_page_stack));
    _page_stack[0] = PAGEID_MAIN;
    GUI_RemoveAllObjects();
    BUTTON_RegisterCallback(&button_action, BUTTON_NAV_MASK,
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                            action_cb, nullptr);
    change_page(PAGEID_SPLASH, 0);
    labelDesc.font = DEFAULT_FONT.font;
    labelDesc.style = LABEL_LEFT;
    labelDesc.font_color = 0xFFFF;
    labelDesc.fill_color = 0xFFFF;
    labelDesc.outline_color = 0xFFFF;
}

void PAGE_ChangeByID(enum PageID id, int menuPage)
{
    if (!change_allowed() || !valid_id(id))
        return;
    change_page((u8)id, menuPage);
}

void PAGE_PushByID(enum PageID id, int menuPage)
{
    // A refused change must leave the stack as it was.
    if (!change_allowed() || !valid_id(id))
        return;
    if (page_stack >= _page_stack + PAGE_STACK_SIZE - 1) {
        tfp_printf("ERROR: Page stack limit(%d) exceeded\n", PAGE_STACK_SIZE);
        return;
    }
    *++page_stack = (u8)id;
    change_page((u8)id, menuPage);
}

void PAGE_Pop()
{
    if (!change_allowed())
        return;
    if (page_stack > _page_stack + 1) {
        page_stack--;
        change_page(*page_stack, 0);
    } else {
        page_stack = _page_stack;
        change_page(PAGEID_MAIN, 0);
    }
}

enum PageID PAGE_GetCurrentID() { return (enum PageID)*page_stack; }
enum PageID PAGE_GetID() { return (enum PageID)cur_page; }

const char *PAGE_GetName(int i) { return valid_id(i) ? pages[i].pageName : ""; }
int PAGE_GetNumPages() { return PAGEID_LAST; }
int PAGE_GetStartPage() { return 1; }
u8 PAGE_GetMenuFlags(int page) { return valid_id(page) ? pages[page].menu : 0; }

void PAGE_Event()
{
    if (page_entered && pages[cur_page].event)
        pages[cur_page].event();
}

void PAGE_Exit()
{
    if (page_entered && pages[cur_page].exit)
        pages[cur_page].exit();
}

void PAGE_Test()
{
    // Runs even behind a dialog: the range test's exit must restore the power before a save.
    if (page_entered && cur_page == PAGEID_RANGE)
        change_page(PAGEID_RANGE, 0);
    if (cur_page == PAGEID_CALIB)
        PAGE_CalibTest();
}

u8 PAGE_SetModal(u8 m)
{
    const u8 old = modal;
    modal = m;
    return old;
}

u8 PAGE_GetModal() { return modal; }

void PAGE_SetActionCB(unsigned (*cb)(u32 buttons, unsigned flags, void *data)) { ActionCB = cb; }

void PAGE_SetScrollable(guiScrollable_t *scroll, u16 *selected)
{
    page_scrollable = scroll;
    current_selected = selected;
}

void PAGE_SaveCurrentPos()
{
    if (page_scrollable && current_selected)
        *current_selected = GUI_ScrollableGetObjRowOffset(page_scrollable, GUI_GetSelected());
}

void PAGE_ShowHeader(const char *title)
{
    const struct LabelDesc desc = {DEFAULT_FONT.font, LABEL_UNDERLINE, 0xFFFF, 0, 1};
    GUI_CreateLabelBox(&headerLabel, 0, 0, 66, 2, &desc, nullptr, nullptr, title);
}

void PAGE_ShowHeaderWithHeight(const char *title, u8 font, u8 width, u8 height)
{
    const struct LabelDesc desc = {font, LABEL_UNDERLINE, 0xFFFF, 0, 1};
    GUI_CreateLabelBox(&headerLabel, 0, 0, width, height, &desc, nullptr, nullptr, title);
}

void PAGE_ShowHeader_SetLabel(const char *(*)(guiObject_t *obj, const void *data), void *) {}
void PAGE_RemoveHeader() {}

void PAGE_RemoveAllObjects()
{
    if (GUI_IsEmpty())
        return;
    GUI_RemoveAllObjects();
    memset((void *)&gui_objs, 0, sizeof(gui_objs));
    BUTTON_InterruptLongPress();
}

int PAGE_IsValidQuickPage(int page)
{
    return valid_id(page) && page != PAGEID_SPLASH && (pages[page].menu & (u8)Model.mixer_mode) ? 1 : 0;
}

int PAGE_QuickPage(u32 buttons, unsigned flags, void *)
{
    if (!(flags & BUTTON_LONGPRESS) || (flags & BUTTON_RELEASE))
        return 0;
    if (buttons & CHAN_ButtonMask(BUT_UP)) {
        PAGE_ChangeQuick(1);
        return 1;
    }
    if (buttons & CHAN_ButtonMask(BUT_DOWN)) {
        PAGE_ChangeQuick(-1);
        return 1;
    }
    return 0;
}

void PAGE_ChangeQuick(int dir)
{
    const u8 *quick = Model.pagecfg2.quickpage;
    constexpr int positions = QUICKPAGE_COUNT + 1;
    int pos = 0;
    for (int i = 0; i < QUICKPAGE_COUNT; i++) {
        if (quick[i] > 1 && quick[i] == cur_page) {
            pos = i + 1;
            break;
        }
    }
    do {
        pos = dir > 0 ? (pos + 1) % positions : (pos + positions - 1) % positions;
    } while (pos != 0 && !quick_page_set(quick[pos - 1]));
    PAGE_ChangeByID(pos == 0 ? PAGEID_MAIN : (enum PageID)quick[pos - 1], 0);
}

int PAGE_TelemStateCheck(char *str)
{
    const int state = PROTOCOL_GetTelemetryState();
    if (state == PROTO_TELEM_ON)
        return 1;
    tfp_sprintf(str, "%s%s%s", "Telemetry", "\n",
                state == PROTO_TELEM_UNSUPPORTED ? "is not supported" : "is turned off");
    return 0;
}

int PAGE_SaveMixerSetup(unsigned channel, u8 mixer_template, const struct Mixer *mixers, unsigned count)
{
    const u8 old_template = MIXER_GetTemplate(channel);
    MIXER_SetTemplate(channel, mixer_template);
    if (!MIXER_SetMixers(mixers, count)) {
        // Nothing was stored: keep the template consistent with the mixers it had.
        MIXER_SetTemplate(channel, old_template);
        BUTTON_InterruptLongPress();
        return 0;
    }
    MUSIC_Play(MUSIC_SAVING);
    BUTTON_InterruptLongPress();
    return 1;
}

// The framework's own handling (Exit), for pages whose handler takes only some buttons.
unsigned PAGE_DefaultActionCB(u32 buttons, unsigned flags, void *data)
{
    return default_button_action_cb(buttons, flags, data);
}

// Opens a page as a fresh visit from the main page does: the stack holds the main page and it.
void PAGE_PushFromMain(enum PageID id, int menuPage)
{
    if (!change_allowed() || !valid_id(id))
        return;
    page_stack = _page_stack;
    PAGE_PushByID(id, menuPage);
}
