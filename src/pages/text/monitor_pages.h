// State records of the channel monitor, range test, USB, timer and telemetry pages, shared
// with their tests.
#pragma once

#include "common.h"
#include "buttons.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "inputs.h"
#include "telemetry.h"

// ---- channel monitor ----

enum monitor_type { MONITOR_MIXEROUTPUT = 0, MONITOR_RAWINPUT = 1 };

// The stick-input view lists the trainer channels (at most PPM_INPUT_COUNT) before the
// 22 inputs; the mixer-output view 12 outputs and up to 10 virtual channels.
#define CHANTEST_MAX_BARS (NUM_TX_INPUTS + PPM_INPUT_COUNT)
#define CHANTEST_VISIBLE 24  // 12 rows of two channels

struct chantest_page {
    enum monitor_type type;
    u8 num_bars;                        // channels the view shows
    u8 index[CHANTEST_MAX_BARS];        // their monitor index (source number - 1)
    s16 pctvalue[CHANTEST_MAX_BARS];    // value last shown, percent
    char text[32];                      // scratch for the label texts
};

// One label per shown channel carries its name and, 16 units further right, its value:
// two labels each would not fit the page's object area.
struct chantest_obj {
    guiLabel_t chan[CHANTEST_VISIBLE];
    guiLabel_t page;
    guiScrollable_t scrollable;
};

// ---- range test ----

struct range_page {
    int testing;        // 1 while the test runs
    TxPower old_power;  // the model's power before the test
};

// The running test lives outside the page memory, so that nothing a page writes there can
// make a restore put back the wrong power.
const struct range_page *RANGE_State();
void RANGE_test(int start);

// ---- timers ----

struct permanent_timer {
    u8 index;      // the timer
    u8 second;     // the time being entered
    u8 minute;
    u8 hour;
    u32 oldvalue;  // the timer's value when the page opened, ms
    u32 newvalue;  // the value stored on leaving, ms
    int hms;       // unit edited: 321 second, 322 minute, 323 hour
    int addset;    // 100 "Set", 101 "Add"
};

#define TIMER_SECOND 321
#define TIMER_MINUTE 322
#define TIMER_HOUR 323
#define TIMER_SET 100
#define TIMER_ADD 101

struct timer_page {
    s32 shown[TIMER_COUNT];  // permanent values last shown
    char text[4][24];        // scratch for the texts of one block
};

struct permtimer_page {
    struct permanent_timer t;
    u8 applied;  // "Set" / "Add" was pressed
    char title[32];
    char text[4][24];
};

// ---- telemetry ----

#define TELEMCFG_ROWS 6  // one per alarm

struct telemcfg_page {
    char msg[48];              // why telemetry cannot be shown
    char text[TELEM_STR_LEN];  // scratch for the texts
};

struct telemcfg_obj {
    guiLabel_t msg;
    guiLabel_t idx[TELEMCFG_ROWS];
    guiTextSelect_t name[TELEMCFG_ROWS];
    guiTextSelect_t gtlt[TELEMCFG_ROWS];
    guiTextSelect_t value[TELEMCFG_ROWS];
    guiScrollable_t scrollable;
};

// One cell of the monitor's layout.
struct telem_layout {
    u8 row_type;  // low nibble: row within the sub-page; high nibble: kind
    u8 x;         // left edge, units
    u8 width;     // units; 0 = sized to its text
    u8 source;    // value id, header label number or the number shown; 0 ends a table
};

// A sub-page of the monitor: its title-line cells and its rows.
struct telem_layout2 {
    const struct telem_layout *header;
    const struct telem_layout *layout;
    u8 num_items;   // rows
    u8 row_height;  // in lines of 2 units
};

enum TeleMetryMonitorType { telemetry_basic = 0, telemetry_gps = 1, telemetry_off = 2 };

#define TELEMMON_BOXES 31    // cells of the longest layout (FrSky basic)
#define TELEMMON_HEADERS 4   // title-line cells of any sub-page

struct telemtest_page {
    struct Telemetry telem;    // the store as the last refresh saw it
    struct LabelDesc font;     // style the values are created with
    char msg[48];              // why telemetry cannot be shown
    char text[TELEM_STR_LEN];  // scratch for the texts
};

struct telemtest_obj {
    guiLabel_t msg;
    guiLabel_t header[TELEMMON_HEADERS];
    guiLabel_t box[TELEMMON_BOXES];
    guiScrollable_t scrollable;
};

// The message label of a telemetry page when the protocol has no telemetry turned on.
void PAGE_ShowTelemetryMessage(guiLabel_t *label, char *msg, unsigned len);
// The sub-page the monitor shows (kept while the page is left).
enum TeleMetryMonitorType PAGE_TelemtestSubPage();
