// Model setup and its sub-pages (helicopter swash, protocol options, trainer, video) and the
// load/save list: the state they share in the page memory and their widgets.
#pragma once

#include "common.h"
#include "config/model.h"
#include "gui/gui.h"
#include "pages/text/main_config.h"  // LOAD_MODEL ... LOAD_LAYOUT

#define MODEL_PAGE_ROWS 12      // rows of 2 units in the 24-unit list
#define MODEL_ICONSTR_LEN 24    // same bound as the model's icon field
#define MODEL_FIXEDID_LEN 11    // "None", or a u32 in decimal, and the end
#define MODEL_NAME_EDIT_LEN 24  // a whole name; the keyboard lets it grow to 20 characters
#define MODEL_ROWTEXT_LEN 40    // "255: " + a 22-character name + " (unsaved)"

// Model setup rows.
enum ModelSetupRow {
    MODELROW_FILE = 0,
    MODELROW_NAME,
    MODELROW_ICON,
    MODELROW_TYPE,
    MODELROW_TXPOWER,
    MODELROW_PPMIN,
    MODELROW_VIDEO,
    MODELROW_PROTOCOL,
    MODELROW_FIXEDID,
    MODELROW_NUMCHAN,
    MODELROW_MIXERMODE,
    MODELROW_LAST,
};

struct model_page {
    char iconstr[MODEL_ICONSTR_LEN];     // icon path being previewed on the load page
    char fixed_id[MODEL_FIXEDID_LEN];    // text of the fixed id for the keyboard ("None" when 0)
    char name[MODEL_NAME_EDIT_LEN];      // the name being typed
    u8 file_state;       // setup page: the file action; layout list: the number of layout files
    u8 last_mixermode;   // mixer mode before a change
    u8 last_txpower;     // power restored when a protocol with an amplifier is chosen again
    u16 total_items;     // rows of the load/save list
    u8 menu_type;        // the load/save list's kind (LOAD_MODEL ...)
    ModelType modeltype; // model type read from a model file for its default icon
    int kb_done;         // the keyboard's result flag: 1 after DONE, 0 after Exit
    u8 save_failed;      // copy target that could not be written (load/save list), 0 = none
    char text[MODEL_ROWTEXT_LEN];                         // value texts
    char rowtext[MODEL_PAGE_ROWS][MODEL_ROWTEXT_LEN];     // load/save list rows, by row slot
};

struct model_setup_row {
    guiLabel_t label;
    union {
        guiTextSelect_t select;
        guiButton_t button;
    } value;
    guiButton_t bind;  // the protocol row only
};

struct model_sub_row {
    guiLabel_t label;
    guiTextSelect_t value;
};

union model_page_obj {
    struct {
        guiScrollable_t scrollable;
        struct model_setup_row row[MODEL_PAGE_ROWS];
    } setup;
    guiKeyboard_t keyboard;
    struct {
        guiScrollable_t scrollable;
        struct model_sub_row row[MODEL_PAGE_ROWS];
    } sub;
    struct {
        guiScrollable_t scrollable;
        guiLabel_t row[MODEL_PAGE_ROWS];
        guiImage_t preview;
    } loadsave;
};

// Model switching as every page that changes the model does it: the current model saved
// when changed, the radio stopped, model n read, the settings saved when changed, the
// mixer restarted with one pass, the radio started (through its safety check). Returns 0,
// and changes nothing, when the changed current model cannot be written.
int PAGE_ModelSwitch(int model_num);
