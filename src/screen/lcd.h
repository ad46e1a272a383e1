// Drawing on the emulated screen: text, shapes, images and the mapped graphics window.
//
// GUI coordinates are units of 12 x 18 pixels (the screen is 66 x 26 units); ordinary
// characters sit on even units, so the default font's text grid is 33 x 13 cells.
// Shapes and images draw into the mapped window, in its own pixels.
#pragma once

#include "common.h"

enum {
    LCD_UNIT_W = 12,        // pixels across one GUI unit
    LCD_UNIT_H = 18,        // pixels down one GUI unit
    LCD_UNITS_X = 66,       // screen width in units
    LCD_UNITS_Y = 26,       // screen height in units
    FONT_RANGE_WORDS = 42,  // (first, last) pairs of a font, the (0, 0) end included
};

// One compiled-in font.
struct font_def {
    u8 idx;                       // 1 default, 2 large, 3 tiny
    u8 height;                    // glyph height in pixels
    u8 zoom;                      // height / 18: cell size in units, across and down
    const u8 *data;               // height byte, ranges, offset table, glyph columns
    u16 range[FONT_RANGE_WORDS];  // the data's ranges, ended by a (0, 0) pair
};

// Where and how the next character is printed.
struct font_str {
    struct font_def font;  // the current font
    u16 x_start;           // line start for a newline, in units
    u16 x, y;              // next character, in units
    u16 color;             // text colour: non-zero paints the foreground
};

extern struct font_def default_font, large_font, tiny_font;
extern struct font_str cur_str;

// Screen and text.
void LCD_Clear(unsigned color);
void LCD_FillRect(unsigned x, unsigned y, unsigned w, unsigned h, unsigned color);
u8 LCD_SetFont(unsigned idx);
u8 LCD_GetFont();
void LCD_SetFontColor(u16 color);
void LCD_SetXY(unsigned x, unsigned y);
void LCD_PrintChar(u32 c);
void LCD_PrintCharXY(unsigned x, unsigned y, u32 c);
void LCD_PrintString(const char *str);
void LCD_PrintStringXY(unsigned x, unsigned y, const char *str);
void LCD_GetCharDimensions(u32 c, u16 *width, u16 *height);
void LCD_GetStringDimensions(const char *str, u16 *width, u16 *height);
u8 FONT_GetFromString(const char *value);
void LCD_ShowVideo(u8 enable);
void LCD_DrawUSBLogo(int lcd_width, int lcd_height);

// The mapped window: 24 one-bit cells of 12 x 18 pixels, 6 across and 4 down (72 x 72
// pixels). A cell is 27 bytes: byte (r / 2) * 3 + c / 4 holds pixels c..c+3 of rows r
// and r + 1, the even row in the low nibble, the leftmost pixel in the nibble's top bit.
// The same cells define the user characters, printed as codes 256 and above.
enum {
    MAPPED_CELL_W = 12,
    MAPPED_CELL_H = 18,
    MAPPED_CELL_BYTES = 27,
    MAPPED_CELLS_X = 6,
    MAPPED_CELLS = 24,
    MAPPED_WIDTH = MAPPED_CELLS_X * MAPPED_CELL_W,                     // 72
    MAPPED_HEIGHT = (MAPPED_CELLS / MAPPED_CELLS_X) * MAPPED_CELL_H,  // 72
    NUM_USER_CHARS = 202,
    MAPPED_FIRST_USER_WINDOW = 4,  // window numbers from here define user characters
};
extern u8 font_map[MAPPED_CELLS * MAPPED_CELL_BYTES];
extern u8 font_ram[NUM_USER_CHARS * MAPPED_CELL_BYTES];

void LCD_CreateMappedWindow(unsigned val, unsigned x, unsigned y, unsigned w, unsigned h);
void LCD_SetMappedWindow(unsigned val);
unsigned LCD_GetMappedWindow();
void LCD_UnmapWindow(unsigned val);
void LCD_DrawMappedStart(int x0, int y0, int x1, int y1, enum DrawDir dir);
void LCD_DrawMappedPixel(unsigned color);
void LCD_DrawMappedPixelXY(int x, int y, unsigned color);
// One row of a one-bit image into the mapped window: `count` pixels from (x, y), pixel c
// coloured by bit first_bit + c of `bits` (most significant bit first) as set_color or
// clear_color; the same as drawing them one by one.
void LCD_DrawMappedBits(int x, int y, const u8 *bits, unsigned first_bit, int count, unsigned set_color,
                        unsigned clear_color);
void DrawMappedChar(int pos, const u8 *data);
// Prints user character idx with its cell at unit (x, y), each cell pixel mult x mult.
void LCD_DrawUserChar(unsigned x, unsigned y, unsigned idx, unsigned mult);
void LCD_LoadFont(unsigned idx, const char *file, u16 x_off, u16 y_off, u16 w, u16 h);

// Shapes, in mapped-window pixels.
void LCD_DrawFastVLine(int x, int y, int h, u16 color);
void LCD_DrawFastHLine(int x, int y, int w, u16 color);
void LCD_DrawDashedHLine(int x, int y, int w, int space, u16 color);
void LCD_DrawDashedVLine(int x, int y, int h, int space, u16 color);
void LCD_DrawLine(int x0, int y0, int x1, int y1, u16 color);
void LCD_DrawRect(int x, int y, int w, int h, u16 color);
void LCD_FilMappedlRect(int x, int y, int w, int h, u16 color);
void LCD_DrawCircle(int x0, int y0, int r, u16 color);
void LCD_FillCircle(int x0, int y0, int r, u16 color);
void LCD_DrawRoundRect(int x, int y, int w, int h, int r, u16 color);
void LCD_FillRoundRect(int x, int y, int w, int h, int r, u16 color);
void LCD_DrawTriangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 color);
void LCD_FillTriangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 color);
void LCD_DrawRLE(const u8 *data, int len, u32 color);

// Portable bitmap (P4) images, drawn into the mapped window.
enum { IMAGE_MAX_WIDTH = 384 };
u8 LCD_ImageDimensions(const char *file, u16 *w, u16 *h);
void LCD_DrawWindowedImageFromFile(int x, int y, const char *file, int w, int h, u16 x_off, u16 y_off);
void LCD_DrawImageFromFile(int x, int y, const char *file);
u8 LCD_ImageIsTransparent(const char *file);
