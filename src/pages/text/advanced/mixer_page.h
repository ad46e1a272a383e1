// The advanced mixer pages: the mixer list, the setup page of one destination in the form of
// its template, the limits editor and the curve editor. They share one state record, made
// fresh when the mixer list opens and kept while its sub-pages are shown.
#pragma once

#include "common.h"
#include "config/model.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"

#define MIXPAGE_WORK_MIXERS 10   // working mixers of one destination
#define MIXPAGE_CACHE (NUM_TX_INPUTS + 1)

struct curve_edit {
    struct Curve curve;      // working copy
    struct Curve *curveptr;  // the mixer's curve being edited (one of mixer_page.mixer)
    s8 pointnum;             // selected point; -1 both sides of an expo or dead band together
    u8 reverse;              // the mixer's source is inverted: the plot mirrors the input
};

struct mixer_page {
    guiObject_t *firstObj;                     // first object of the template's body
    struct Mixer mixer[MIXPAGE_WORK_MIXERS];   // working copy of the destination's mixers
    struct Mixer *cur_mixer;                   // mixer shown in the graph / edited by the complex form
    struct Limit *limit;                       // the channel's limit in the model
    u8 channel;                                // destination edited: 0..11 output, 12..21 virtual
    u8 num_mixers;                             // entries of mixer stored on save
    u8 num_complex_mixers;                     // mixer count of the complex form
    u8 link_curves;                            // expo & dual rate: bit 0 mid rate, bit 1 low rate linked
    u8 cur_template;                           // TemplateType chosen on the setup page
    u8 graph_mixer;                            // expo & dual rate: the rate mixer the graph shows
    s32 raw[MIXPAGE_CACHE];                    // cached inputs for redraw decisions
    u8 list[NUM_DESTINATIONS];                 // reorder scratch (channels or mixers)
    struct Limit saved_limit;                  // limits editor: the limit as it was on entry
    struct curve_edit edit;                    // curve editor
    char virtname[12];                         // keyboard text when renaming a virtual channel
    int keyboard_done;                         // keyboard result flag
    char text[32];                             // text of the value being drawn
    char text2[32];                            // a second text drawn in the same pass
};

// Widget records of the pages, in the page framework's object area.
struct mixer_list_row {
    union {
        guiButton_t button;  // output channel: limits; virtual channel: rename
        guiLabel_t label;    // a virtual channel feeding the swash mix
    } name;
    guiButton_t tmpl;
    guiLabel_t src;
};

struct mixer_value_row {
    union {
        guiLabel_t label;    // row title
        guiButton_t button;  // or a button: rate link, trim
    } title;
    guiTextSelect_t value;   // the value
};

union mixer_page_obj {
    struct {
        guiScrollable_t scrollable;
        struct mixer_list_row row[12];
        guiKeyboard_t keyboard;
    } list;
    struct {
        guiLabel_t chan;
        guiTextSelect_t tmpl;
        guiButton_t save;
        guiScrollable_t scrollable;   // first object of the body
        guiXYGraph_t graph;
        guiBarGraph_t bar;
        struct mixer_value_row row[10];
    } setup;
    struct {
        guiLabel_t chan;
        guiButton_t revert;
        guiScrollable_t scrollable;
        struct {
            guiLabel_t label;
            guiTextSelect_t value;
        } row[12];
    } limits;
    struct {
        guiTextSelect_t name;
        guiButton_t save;
        guiLabel_t label[3];
        guiTextSelect_t value[3];
        guiXYGraph_t graph;
    } curve;
};

struct mixer_page &MIXPAGE_State();
union mixer_page_obj &MIXPAGE_Objs();

// Name callbacks: data is the destination 0..21.
const char *MIXPAGE_ChanNameProtoCB(guiObject_t *obj, const void *data);
const char *MIXPAGE_ChannelNameCB(guiObject_t *obj, const void *data);
// Rebuilds the setup page's body for cur_template; redraws its graphs.
void MIXPAGE_ChangeTemplate(int show_header);
void MIXPAGE_RedrawGraphs();
// Forgets the setup page's selection (a new destination is opened).
void MIXPAGE_ResetPosition();
// Opens the setup page of destination ch with a fresh working copy.
void MIXPAGE_EditChannel(unsigned ch);
// Puts the channels into a new order (entry j of list: old destination + 1). Returns 0 and
// leaves the model unchanged when the result needs more mixers than the model holds.
int MIXPAGE_ReorderChannels(const u8 *list);
// Applies the template rule to the working copy (which entries are stored, which follow mixer 1).
void MIXPAGE_SyncMixers();
// The working copy stored: template and mixers; 0 when the mixers do not fit.
int MIXPAGE_Save();
// The warning that the working copy does not fit into the model's free mixers.
void MIXPAGE_ShowSaveFailure();
