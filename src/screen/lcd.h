// Drawing on the emulated screen: text, shapes, images and the mapped graphics window.
#pragma once

#include "common.h"

void LCD_Clear(unsigned color);
void LCD_DrawUSBLogo(int lcd_width, int lcd_height);
void LCD_SetFont(unsigned idx);
void LCD_SetFontColor(u16 color);
