// GUI objects, lazy redraw and button dispatch.
#pragma once

#include "common.h"

void GUI_HandleButtons(u8 enable);
void GUI_DrawScreen();
void GUI_RefreshScreen();
