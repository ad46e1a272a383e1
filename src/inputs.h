// Physical inputs, the source numbering and names, and source selection for the editors.
#pragma once

#include "common.h"

// Source numbers 0..22: none, the analog inputs and the switch positions.
enum {
    INP_NONE = 0,
    INP_AILERON,
    INP_ELEVATOR,
    INP_THROTTLE,
    INP_RUDDER,
    INP_AUX4,
    INP_AUX5,
    INP_AUX6,
    INP_AUX7,
    INP_RUD_DR0,
    INP_RUD_DR1,
    INP_ELE_DR0,
    INP_ELE_DR1,
    INP_AIL_DR0,
    INP_AIL_DR1,
    INP_GEAR0,
    INP_GEAR1,
    INP_MIX0,
    INP_MIX1,
    INP_MIX2,
    INP_FMOD0,
    INP_FMOD1,
    INP_FMOD2,
    INP_LAST,
};

#define NUM_ANALOG_INPUTS 8
#define NUM_TX_INPUTS (INP_LAST - 1)           // 22 physical inputs
#define SRC_FIRST_CHANNEL (NUM_TX_INPUTS + 1)  // 23 = "Ch1"
#define SRC_FIRST_VIRTUAL (SRC_FIRST_CHANNEL + 12)
#define SRC_FIRST_PPM (SRC_FIRST_VIRTUAL + 10)
#define SRC_LAST (SRC_FIRST_PPM + 7)  // 52 = "PPM8"
#define SRC_INVERT 0x80
#define SRC_NUM(src) ((src) & 0x7F)

// Button numbers; button b is bit b - 1 of a button mask.
enum {
    BUT_NONE = 0,
    BUT_TRIM_LV_NEG,
    BUT_TRIM_LV_POS,
    BUT_TRIM_RV_NEG,
    BUT_TRIM_RV_POS,
    BUT_TRIM_LH_NEG,
    BUT_TRIM_LH_POS,
    BUT_TRIM_RH_NEG,
    BUT_TRIM_RH_POS,
    BUT_TRIM_L_NEG,
    BUT_TRIM_L_POS,
    BUT_TRIM_R_NEG,
    BUT_TRIM_R_POS,
    BUT_LEFT,
    BUT_RIGHT,
    BUT_DOWN,
    BUT_UP,
    BUT_ENTER,
    BUT_EXIT,
    BUT_LAST,
};

// The sticks by their physical place, for sources 1..4.
extern const char *const tx_stick_names[4];

const char *INPUT_SourceName(char *str, unsigned src);
const char *INPUT_SourceNameReal(char *str, unsigned src);
const char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src);
const char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src);
const char *INPUT_ButtonName(unsigned button);

// Position index 0..2 of a switch-position input, -1 for any other source.
int INPUT_SwitchPos(unsigned src);
// Number of positions of src's switch, 0 when src is not a switch position.
int INPUT_NumSwitchPos(unsigned src);
int INPUT_GetFirstSwitch(int sw);

// Legacy switch names accepted when reading files: idx 0..6 gives a name and its source.
const char *INPUT_MapSourceName(unsigned idx, unsigned *val);
// Name comparison of files and source names: ASCII case and ' ' / '_' do not matter.
// Returns 0 when the strings are equal in that sense.
int mapstrcasecmp(const char *s1, const char *s2);
// Reads a source name: 1 and *src set when it names a source, else 0 and *src = 0.
int INPUT_ParseSource(const char *name, u8 *src);
// As INPUT_ParseSource, but reports an unreadable name on the console for section.
u8 INPUT_GetSource(const char *section, const char *value);

// Stepping through sources on the editing pages.
u8 INPUT_SelectSource(u8 src, int dir, u8 *changed);
u8 INPUT_SelectAbbrevSource(u8 src, int dir);
u8 INPUT_GetAbbrevSource(u8 origval, u8 newval, int dir);
u8 INPUT_SelectInput(u8 src, u8 newsrc, u8 *changed);

// Reports the first moved stick or newly switched switch to the input handler.
// By default that is GUI_HandleInput(source, value) when the GUI provides it;
// INPUT_SetInputHandler replaces the receiver (nullptr restores the default).
void INPUT_CheckChanges();
void INPUT_SetInputHandler(void (*handler)(int source, int value));
