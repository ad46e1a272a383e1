// Whole-screen operations of the character screen: clearing, blank fills, the USB logo.
#include "screen/lcd.h"

void LCD_Clear(unsigned)
{
    LCD_DrawStart(0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, DRAW_NWSE);
    for (unsigned i = 0; i < LCD_WIDTH * LCD_HEIGHT; i++)
        LCD_DrawPixel(0);
    LCD_DrawStop();
}

// The character screen has no fill of its own: a box is filled with blanks, which moves
// the text position. Inside a mapped window the box is in that window's pixels.
void LCD_FillRect(unsigned x, unsigned y, unsigned w, unsigned h, unsigned color)
{
    if (LCD_GetMappedWindow()) {
        LCD_FilMappedlRect((int)x, (int)y, (int)w, (int)h, (u16)color);
        return;
    }
    const unsigned zoom = cur_str.font.zoom;
    if (zoom == 0)
        return;
    for (unsigned row = y; row < y + h; row += zoom) {
        LCD_SetXY(x, row);
        for (unsigned col = x; col < x + w; col += zoom)
            LCD_PrintChar(' ');
    }
}

void LCD_ShowVideo(u8) {}

void LCD_DrawUSBLogo(int lcd_width, int lcd_height)
{
    static const char logo[] = "Tarvex\n   USB";
    LCD_SetFont(2);
    LCD_SetFontColor(0xFFFF);
    u16 w, h;
    LCD_GetStringDimensions(logo, &w, &h);
    tfp_printf("(%d, %d)- > (%d, %d)", lcd_width, lcd_height, (int)w, (int)h);
    LCD_PrintStringXY((unsigned)((lcd_width - w) / 2), (unsigned)(lcd_height / 2 - 1), logo);
}
