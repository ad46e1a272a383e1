// Line and shape primitives. They draw into the mapped window through its cursor, in the
// window's own pixels; whatever falls outside the 72 x 72 pixels is dropped.
#include "screen/lcd.h"

#include <utility>

namespace {

// A filled rectangle, cut to the window first so that huge sizes cost nothing.
void fill_clipped(int x, int y, int w, int h, u16 color)
{
    // Callers pass derived sizes such as w - 2 * r, which drop to zero or below when the radius is
    // large; those draw nothing.
    if (w <= 0 || h <= 0)
        return;
    // Both corners are inclusive, hence the - 1: x = -5 with w = 10 spans columns -5 to 4, and the
    // cut leaves 0 to 4.
    long x0 = x, y0 = y, x1 = (long)x + w - 1, y1 = (long)y + h - 1;
    if (x0 < 0)
        x0 = 0;
    if (y0 < 0)
        y0 = 0;
    if (x1 > MAPPED_WIDTH - 1)
        x1 = MAPPED_WIDTH - 1;
    if (y1 > MAPPED_HEIGHT - 1)
        y1 = MAPPED_HEIGHT - 1;
    if (x0 > x1 || y0 > y1)
        return;
    LCD_DrawMappedStart((int)x0, (int)y0, (int)x1, (int)y1, DRAW_NWSE);
    // The pixel call takes no position, so the count has to match the window just opened: columns
    // times rows, both ends included.
    for (long i = (x1 - x0 + 1) * (y1 - y0 + 1); i > 0; i--)
        LCD_DrawMappedPixel(color);
}

// Midpoint circle walk of one octant: each step gives the next (x, y) with x < y.
struct CircleWalk {
    // Between steps ddF_x equals 2 * x + 1 and ddF_y equals -2 * y, so f is updated by additions
    // alone; its sign decides whether y moves inwards.
    int f, ddF_x, ddF_y, x, y;
    explicit CircleWalk(int r) : f(1 - r), ddF_x(1), ddF_y(-2 * r), x(0), y(r) {}
    // The test precedes the step, so the last point can reach or pass the diagonal: r = 3 gives
    // (1, 3) then (2, 2), and r = 1 gives (1, 0). The start point with x = 0 is not reported, and
    // r = 0 gives no points.
    bool next()
    {
        if (x >= y)
            return false;
        if (f >= 0) {
            y--;
            ddF_y += 2;
            f += ddF_y;
        }
        x++;
        ddF_x += 2;
        f += ddF_x;
        return true;
    }
};

// Quarter circles: 1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left.
void circle_helper(int x0, int y0, int r, unsigned corners, u16 color)
{
    // Each step is mirrored into two pixels per corner by exchanging x and y. The points straight
    // above, below, left and right of the centre are left to the caller, since the walk starts at
    // x = 1.
    for (CircleWalk w(r); w.next();) {
        const int x = w.x, y = w.y;
        if (corners & 1) {
            LCD_DrawMappedPixelXY(x0 - y, y0 - x, color);
            LCD_DrawMappedPixelXY(x0 - x, y0 - y, color);
        }
        if (corners & 2) {
            LCD_DrawMappedPixelXY(x0 + x, y0 - y, color);
            LCD_DrawMappedPixelXY(x0 + y, y0 - x, color);
        }
        if (corners & 4) {
            LCD_DrawMappedPixelXY(x0 + x, y0 + y, color);
            LCD_DrawMappedPixelXY(x0 + y, y0 + x, color);
        }
        if (corners & 8) {
            LCD_DrawMappedPixelXY(x0 - y, y0 + x, color);
            LCD_DrawMappedPixelXY(x0 - x, y0 + y, color);
        }
    }
}

// Vertical spans of a filled half circle: 1 the right half, 2 the left half; each span
// is stretched by `delta` pixels downwards (for rounded rectangles).
void fill_circle_helper(int x0, int y0, int r, unsigned sides, int delta, u16 color)
{
    // Each step fills two columns per side, x and y away from the centre. The centre column itself
    // is not drawn, so callers must cover it.
    for (CircleWalk w(r); w.next();) {
        const int x = w.x, y = w.y;
        if (sides & 1) {
            LCD_DrawFastVLine(x0 + x, y0 - y, 2 * y + 1 + delta, color);
            LCD_DrawFastVLine(x0 + y, y0 - x, 2 * x + 1 + delta, color);
        }
        if (sides & 2) {
            LCD_DrawFastVLine(x0 - x, y0 - y, 2 * y + 1 + delta, color);
            LCD_DrawFastVLine(x0 - y, y0 - x, 2 * x + 1 + delta, color);
        }
    }
}

}  // namespace

void LCD_DrawFastVLine(int x, int y, int h, u16 color) { fill_clipped(x, y, 1, h, color); }

void LCD_DrawFastHLine(int x, int y, int w, u16 color) { fill_clipped(x, y, w, 1, color); }

void LCD_FilMappedlRect(int x, int y, int w, int h, u16 color) { fill_clipped(x, y, w, h, color); }

// Pixel i is drawn when floor(i / space) is odd. A space of 0 has no gaps.
void LCD_DrawDashedHLine(int x, int y, int w, int space, u16 color)
{
    if (space <= 0) {
        LCD_DrawFastHLine(x, y, w, color);
        return;
    }
    // Starting at -x skips the hidden columns yet keeps the dash phase tied to x: with x = -5 and
    // space = 4, i runs from 5, and pixels 5 to 7 land on columns 0 to 2.
    for (int i = x < 0 ? -x : 0; i < w && x + i < MAPPED_WIDTH; i++)
        if ((i / space) & 1)
            LCD_DrawMappedPixelXY(x + i, y, color);
}

void LCD_DrawDashedVLine(int x, int y, int h, int space, u16 color)
{
    if (space <= 0) {
        LCD_DrawFastVLine(x, y, h, color);
        return;
    }
    for (int i = y < 0 ? -y : 0; i < h && y + i < MAPPED_HEIGHT; i++)
        if ((i / space) & 1)
            LCD_DrawMappedPixelXY(x, y + i, color);
}

// Integer line walk, both ends included. Steep lines have their axes exchanged so that the loop
// advances along the longer one and leaves no gaps; the pixel call exchanges them back.
void LCD_DrawLine(int x0, int y0, int x1, int y1, u16 color)
{
    const int ady = y1 > y0 ? y1 - y0 : y0 - y1;
    const int adx = x1 > x0 ? x1 - x0 : x0 - x1;
    const bool steep = ady > adx;
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int dx = x1 - x0;
    const int dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const int ystep = y0 < y1 ? 1 : -1;
    // Starting at half of dx centres the steps: from (0, 0) to (4, 2), err starts at 2 and y rises
    // after x = 1 and x = 3.
    int err = dx / 2;
    for (; x0 <= x1; x0++) {
        if (steep)
            LCD_DrawMappedPixelXY(y0, x0, color);
        else
            LCD_DrawMappedPixelXY(x0, y0, color);
        err -= dy;
        if (err < 0) {
            y0 += ystep;
            err += dx;
        }
    }
}

void LCD_DrawRect(int x, int y, int w, int h, u16 color)
{
    LCD_DrawFastHLine(x, y, w, color);
    LCD_DrawFastHLine(x, y + h - 1, w, color);
    LCD_DrawFastVLine(x, y, h, color);
    LCD_DrawFastVLine(x + w - 1, y, h, color);
}

// The four axis points come first because circle_helper leaves them out.
void LCD_DrawCircle(int x0, int y0, int r, u16 color)
{
    LCD_DrawMappedPixelXY(x0, y0 + r, color);
    LCD_DrawMappedPixelXY(x0, y0 - r, color);
    LCD_DrawMappedPixelXY(x0 + r, y0, color);
    LCD_DrawMappedPixelXY(x0 - r, y0, color);
    circle_helper(x0, y0, r, 0xF, color);
}

// The centre column is drawn here, and the helper adds the columns on both sides of it.
void LCD_FillCircle(int x0, int y0, int r, u16 color)
{
    LCD_DrawFastVLine(x0, y0 - r, 2 * r + 1, color);
    fill_circle_helper(x0, y0, r, 3, 0, color);
}

// The straight edges run from arc centre to arc centre, so they also supply the axis points that
// circle_helper omits. The far centres carry an extra - 1 because x + w - 1 is the last column.
void LCD_DrawRoundRect(int x, int y, int w, int h, int r, u16 color)
{
    LCD_DrawFastHLine(x + r, y, w - 2 * r, color);
    LCD_DrawFastHLine(x + r, y + h - 1, w - 2 * r, color);
    LCD_DrawFastVLine(x, y + r, h - 2 * r, color);
    LCD_DrawFastVLine(x + w - 1, y + r, h - 2 * r, color);
    circle_helper(x + r, y + r, r, 1, color);
    circle_helper(x + w - r - 1, y + r, r, 2, color);
    circle_helper(x + w - r - 1, y + h - r - 1, r, 4, color);
    circle_helper(x + r, y + h - r - 1, r, 8, color);
}

// The rectangle covers the columns between the arc centres, those included. The stretch h - 2 * r
// - 1 carries each span down to the lower arc: with h = 20 and r = 4 it is 11, so a span with y =
// 4 is 8 + 1 + 11 = 20 pixels, the full height.
void LCD_FillRoundRect(int x, int y, int w, int h, int r, u16 color)
{
    LCD_FilMappedlRect(x + r, y, w - 2 * r, h, color);
    fill_circle_helper(x + w - r - 1, y + r, r, 1, h - 2 * r - 1, color);
    fill_circle_helper(x + r, y + r, r, 2, h - 2 * r - 1, color);
}

void LCD_DrawTriangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 color)
{
    LCD_DrawLine(x0, y0, x1, y1, color);
    LCD_DrawLine(x1, y1, x2, y2, color);
    LCD_DrawLine(x2, y2, x0, y0, color);
}

// Scan lines between the long edge (0 to 2) and the two short ones (0 to 1, 1 to 2).
void LCD_FillTriangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 color)
{
    // Three compare-and-swap steps sort the corners by y, each x moving with its y; the edge
    // arithmetic below relies on y0 <= y1 <= y2.
    if (y0 > y1) {
        std::swap(y0, y1);
        std::swap(x0, x1);
    }
    if (y1 > y2) {
        std::swap(y2, y1);
        std::swap(x2, x1);
    }
    if (y0 > y1) {
        std::swap(y0, y1);
        std::swap(x0, x1);
    }
    // With all corners on one row dy02 would be zero and could not divide, so the row is drawn
    // from the smallest to the largest x.
    if (y0 == y2) {  // all on one row
        int a = x0, b = x0;
        for (int xv : {x1, x2}) {
            if (xv < a)
                a = xv;
            if (xv > b)
                b = xv;
        }
        LCD_DrawFastHLine(a, y0, b - a + 1, color);
        return;
    }
    const long dx01 = x1 - x0, dy01 = y1 - y0, dx02 = x2 - x0, dy02 = y2 - y0, dx12 = x2 - x1, dy12 = y2 - y1;
    // The sums hold rows times dx and are divided afresh on each row, so rounding does not build
    // up. For (0, 0), (8, 4), (0, 8), row 2 has sa = 16, giving a = 16 / 4 = 4.
    long sa = 0, sb = 0;
    // The middle row belongs to the upper part only when the lower part is flat.
    const int last = y1 == y2 ? y1 : y1 - 1;
    int y = y0;
    // With a flat top last is y0 - 1, so this loop is skipped and dy01 = 0 never divides.
    for (; y <= last; y++) {
        int a = x0 + (int)(sa / dy01);
        int b = x0 + (int)(sb / dy02);
        sa += dx01;
        sb += dx02;
        // The middle corner may lie on either side of the long edge, so the ends are put in order
        // before the width is taken.
        if (a > b)
            std::swap(a, b);
        LCD_DrawFastHLine(a, y, b - a + 1, color);
    }
    // The short edge restarts from the middle corner while the long edge carries on from the top.
    // With a flat bottom y is already past y2, so dy12 = 0 is not used.
    sa = dx12 * (y - y1);
    sb = dx02 * (y - y0);
    for (; y <= y2; y++) {
        int a = x1 + (int)(sa / dy12);
        int b = x0 + (int)(sb / dy02);
        sa += dx12;
        sb += dx02;
        if (a > b)
            std::swap(a, b);
        LCD_DrawFastHLine(a, y, b - a + 1, color);
    }
}

// The top bit of a byte picks color or 0 and the low seven bits give the run length: 0x85 is five
// pixels in color, 0x03 three of 0. Pixels go to the current cursor, so LCD_DrawMappedStart must
// have set the area beforehand.
void LCD_DrawRLE(const u8 *data, int len, u32 color)
{
    for (int i = 0; i < len; i++) {
        const u8 run = data[i] & 0x7F;
        const unsigned c = (data[i] & 0x80) ? color : 0;
        for (u8 j = 0; j < run; j++)
            LCD_DrawMappedPixel(c);
    }
}
