// Reader of binary portable bitmaps (P4), drawn into the mapped window. An optional line
// "#RRGGBB RRGGBB" after the magic gives the colours of set (black) and clear (white) bits.
// Image files come from the data directory and are not trusted: every size is bounded.
#include "screen/lcd.h"

namespace {

constexpr int LINE_LEN = 16;  // a header line: 15 characters and the terminator

struct ImageHeader {
    u16 width, height;
    u16 black, white;  // colours of set and clear bits
};

u16 rgb_to_565(u32 v)
{
    const u32 r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    return (u16)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xF8) >> 3));
}

// Up to eight hexadecimal digits; null when there is none.
const char *parse_hex(const char *s, u32 *value)
{
    u32 v = 0;
    int n = 0;
    for (; n < 8; n++, s++) {
        const char c = *s;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        v = (v << 4) | (u32)d;
    }
    if (n == 0)
        return nullptr;
    *value = v;
    return s;
}

void parse_colors(const char *line, ImageHeader *hdr)
{
    u32 black, white;
    const char *p = parse_hex(line + 1, &black);
    if (!p || !*p)
        return;
    if (!parse_hex(p + 1, &white))
        return;
    hdr->black = rgb_to_565(black);
    hdr->white = rgb_to_565(white);
}

// Width and height in decimal, each ended by a blank or a newline. Anything else (the
// line's end included: a header always ends with its newline), or a number too big for
// 16 bits, makes the header invalid; what was read so far is kept for the message.
bool parse_dimensions(const char *line, u16 *w, u16 *h)
{
    u16 *out[2] = {w, h};
    u32 value = 0;
    bool digits = false;
    int n = 0;
    for (int i = 0; i < LINE_LEN && n < 2; i++) {
        const char c = line[i];
        if (c >= '0' && c <= '9') {
            value = value * 10 + (u32)(c - '0');
            if (value > 0xFFFF)
                return false;
            *out[n] = (u16)value;
            digits = true;
        } else if (c == ' ' || c == '\n') {
            if (digits) {
                n++;
                value = 0;
                digits = false;
            }
        } else {
            return false;
        }
    }
    return n == 2;
}

bool read_header(FILE *fh, ImageHeader *hdr)
{
    char line[LINE_LEN];
    bool err = false;
    u8 magic[3];
    if (fread(magic, 1, 3, fh) != 3 || magic[0] != 'P' || magic[1] != '4')
        err = true;
    hdr->width = hdr->height = 0;
    hdr->black = 0;
    hdr->white = 0xFFFF;
    if (!fgets(line, sizeof(line), fh)) {
        tfp_printf("DEBUG: image_read_header: Error: failed to read comment or dimensions\n");
        return false;
    }
    if (line[0] == '#') {
        parse_colors(line, hdr);
        if (!fgets(line, sizeof(line), fh)) {
            tfp_printf("DEBUG: image_read_header: Error: failed to read dimensions\n");
            return false;
        }
    }
    if (!parse_dimensions(line, &hdr->width, &hdr->height))
        err = true;
    if (err) {
        tfp_printf("DEBUG: image_read_header: Error: %d, h:%d w:%d\n", 1, hdr->height, hdr->width);
        return false;
    }
    return true;
}

}  // namespace

u8 LCD_ImageDimensions(const char *file, u16 *w, u16 *h)
{
    FILE *fh = fopen(file, "rb");
    if (!fh)
        return 0;
    ImageHeader hdr;
    const bool ok = read_header(fh, &hdr);
    fclose(fh);
    if (!ok)
        return 0;
    *w = hdr.width;
    *h = hdr.height;
    return 1;
}

void LCD_DrawWindowedImageFromFile(int x, int y, const char *file, int w, int h, u16 x_off, u16 y_off)
{
    FILE *fh = fopen(file, "rb");
    if (!fh) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Image not found: %s\n", file);
        // Blank the image's place; in the mapped window a fill of colour 0 changes nothing.
        if (w > 0 && h > 0)
            LCD_FilMappedlRect(x, y, w, h, 0);
        return;
    }
    ImageHeader hdr;
    if (!read_header(fh, &hdr)) {
        fclose(fh);
        return;
    }
    if (hdr.width > IMAGE_MAX_WIDTH) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Image is too wide: %d > %d\n", hdr.width, IMAGE_MAX_WIDTH);
        fclose(fh);
        return;
    }
    if (w < 0)
        w = hdr.width;
    if (h < 0)
        h = hdr.height;
    const unsigned row_bytes = (hdr.width + 7u) / 8u;
    // Columns past the image's own width hold no pixels; the rest of the window gets none.
    int cols = (int)hdr.width - (int)x_off;
    if (cols > w)
        cols = w;
    u8 row[(IMAGE_MAX_WIDTH + 7) / 8];
    if (row_bytes && fseek(fh, (long)row_bytes * y_off, SEEK_CUR) == 0) {
        for (int r = 0; r < h && y + r < MAPPED_HEIGHT; r++) {
            if (fread(row, 1, row_bytes, fh) != row_bytes)
                break;  // the file ends early
            LCD_DrawMappedBits(x, y + r, row, x_off, cols, hdr.black, hdr.white);
        }
    }
    fclose(fh);
}

void LCD_DrawImageFromFile(int x, int y, const char *file) { LCD_DrawWindowedImageFromFile(x, y, file, -1, -1, 0, 0); }

// This screen cannot show through an image.
u8 LCD_ImageIsTransparent(const char *) { return 0; }
