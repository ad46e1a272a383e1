// The transmitter configuration list and the stick calibration it starts: the state they
// share in the page memory and their widgets.
#pragma once

#include "common.h"
#include "config/tx.h"
#include "gui/gui.h"

#define TXCFG_ROWS_VISIBLE 12

enum calibType {
    CALIB_NONE = 0,
    CALIB_TOUCH,
    CALIB_STICK,
    CALIB_STICK_TEST,
    SET_CLOCK,
};

enum calibrateState {
    CALI_CENTER = 0,
    CALI_MAXMIN,
    CALI_SUCCESS,
    CALI_SUCCESSEXIT,
    CALI_EXIT,
};

struct tx_configure_page {
    u8 calibrate;                                       // calibType of the calibration in progress
    u8 state;                                           // calibrateState
    struct StickCalibration calibration[CALIBRATION_COUNT];  // the calibration before, for Exit
    char text[32];                                      // selector text
};

struct txcfg_row {
    guiLabel_t title;  // section title, on rows that start a section
    guiLabel_t label;
    union {
        guiTextSelect_t select;
        guiButton_t button;
    } value;
};

union tx_configure_obj {
    struct {
        guiScrollable_t scrollable;
        struct txcfg_row row[TXCFG_ROWS_VISIBLE];
    } list;
    guiLabel_t msg;  // the calibration's instructions
};
