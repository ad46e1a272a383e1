// The standard-mode pages: conventional helicopter settings read from and written to the
// ordinary model data through the standard channel and switch layout.
#pragma once

#include "common.h"
#include "config/model.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer_standard.h"

enum PitThroMode {
    PITTHROMODE_NORMAL = 0,
    PITTHROMODE_IDLE1,
    PITTHROMODE_IDLE2,
    PITTHROMODE_HOLD,
    PITTHROMODE_LAST,
};

enum CurvesMode {
    CURVESMODE_PITCH = 0,
    CURVESMODE_THROTTLE,
};

#define STDMIX_MAX_MIXERS 4

// A channel list page: title, the value of one channel, and its press action (or null).
struct page_defs {
    const char *title;
    const char *(*value)(guiObject_t *obj, int dir, void *data);
    void (*press)(guiObject_t *obj, void *data);
};

// Widgets of the standard pages, in the page framework's object area.
#define STD_LIST_ROWS 11  // rows of a channel list (0, 3, 66 x 22)

struct std_row {
    guiLabel_t label;
    guiTextSelect_t value;
};

union std_page_obj {
    struct {
        guiLabel_t msg;             // "Invalid model ini!"
        guiLabel_t col1;            // title or column title
        guiTextSelect_t top;        // the page's selector on the title rows
        guiTextSelect_t top2;       // a second one (throttle hold in the curves' hold mode)
        guiScrollable_t scrollable;
        guiXYGraph_t graph;
        struct std_row row[STD_LIST_ROWS];
        guiTextSelect_t value2[3];  // D/R & Exp: the expo of each row
    };
    struct {
        guiLabel_t titles;          // "Down" and "Up"
        guiScrollable_t scrollable;
        struct {
            guiLabel_t label;
            guiTextSelect_t down;
            guiTextSelect_t up;
        } row[STD_LIST_ROWS];
    } travel;
};

// Page state, kept in the framework's page memory.
struct std_page {
    struct Mixer *mixer[STDMIX_MAX_MIXERS];  // the function channel's mixers (in the model)
    u8 count;                                // how many of them
    u8 type;                                 // D/R & Exp: 0 AIL, 1 ELE, 2 RUD
    u8 selected;                             // row the graph shows
    u8 pit_mode;                             // curves page: PitThroMode
    u8 curve_mode;                           // curves page: CurvesMode
    u8 output[3];                            // gyro gains in percent
    s8 swashmix[3];                          // swash mixes as shown (signed)
    u8 switch_idx[SWITCHFUNC_LAST];          // switch assignment being edited
    s32 raw[NUM_TX_INPUTS + 1];              // cached inputs for graph redraws
    char text[24];
    char title[32];
};

std_page &STDPAGE_State();
std_page_obj &STDPAGE_Objs();

// The first count active mixers of dest in array order (the rest set to null); how many.
unsigned STDMIX_GetMixers(struct Mixer **mixers, unsigned dest, unsigned count);
const char *STDMIX_channelname_cb(guiObject_t *obj, const void *data);
const char *STDMIX_ModeName(int mode);
// Builds a channel list page.
void STANDARD_Init(const struct page_defs *defs);
// Shows only "Invalid model ini!"; offers the reset when the model is not in standard form.
void STANDARD_ShowInvalid(const char *title);
// The "Invalid model ini!" label alone (in std_page_obj.msg), and the reset offer.
guiObject_t *STANDARD_InvalidLabel(u16 x, u16 y);
void STANDARD_OfferReset();
// The curve-point interpolation of the curves page: points not set by hand (bit i - 1 of
// hand_set clear for inner point i) are recomputed between their hand-set neighbours.
void STDMIX_InterpolatePoints(s8 points[9], u8 hand_set);
