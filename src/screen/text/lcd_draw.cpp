// Drawing primitives (not built yet except clearing).
#include "screen/lcd.h"

void LCD_Clear(unsigned color)
{
    LCD_DrawStart(0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, DRAW_NWSE);
    for (unsigned i = 0; i < LCD_WIDTH * LCD_HEIGHT; i++)
        LCD_DrawPixel(color);
    LCD_DrawStop();
}
void LCD_DrawUSBLogo(int, int) {}
void LCD_SetFont(unsigned) {}
void LCD_SetFontColor(u16) {}
