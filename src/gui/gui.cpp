// GUI toolkit (objects not built yet: a refresh only shows what was drawn).
#include "gui/gui.h"

void GUI_HandleButtons(u8) {}
void GUI_DrawScreen() {}
void GUI_RefreshScreen() { LCD_ForceUpdate(); }
