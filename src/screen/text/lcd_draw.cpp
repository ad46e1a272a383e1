// Whole-screen operations of the character screen: clearing, blank fills, the USB logo.
#include "screen/lcd.h"

void LCD_Clear(unsigned)
{
    LCD_DrawStart(0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, DRAW_NWSE);
    LCD_DrawPixelRun(0, LCD_WIDTH * LCD_HEIGHT);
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
    // Characters sit on even units, so letters three units wide would pair up and overlap
    // and lines would run together: the logo steps by the next even size, centred on that.
    u16 cw, ch;
    LCD_GetCharDimensions('T', &cw, &ch);
    const unsigned pitch = (cw + 1u) & ~1u;
    const int text_w = (int)(w / (cw ? cw : 1)) * (int)pitch;
    const unsigned x0 = (unsigned)(lcd_width > text_w ? (lcd_width - text_w) / 2 : 0);
    unsigned x = x0, y = (unsigned)(lcd_height / 2 - 1);
    for (const char *p = logo; *p; p++) {
        if (*p == '\n') {
            x = x0;
            y += (ch + 1u) & ~1u;
            continue;
        }
        LCD_PrintCharXY(x, y, (u8)*p);
        x += pitch;
    }
    // Nothing else draws in USB mode: show it now.
    LCD_ForceUpdate();
}
