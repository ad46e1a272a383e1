// GUI toolkit (not built yet).
#include "gui/gui.h"

void GUI_HandleButtons(u8) {}
void GUI_DrawScreen() {}
void GUI_RefreshScreen() {}
