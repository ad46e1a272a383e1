// Renders the three built-in screen fonts of the emulated KX12 from a TrueType font.
//
// Output format (little-endian): height byte; character ranges as 16-bit (first, last)
// pairs ended by (0, 0); one 24-bit offset per glyph plus a final end offset; then the
// glyphs, column by column, ceil(height / 8) bytes per column, top pixel in bit 0.
//
// Build and run: see README in this directory.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int FIRST_CODE = 0;
constexpr int LAST_CODE = 201;
constexpr int NUM_GLYPHS = LAST_CODE - FIRST_CODE + 1;

struct FontTarget {
    const char *symbol;  // array name, also the file name stem
    int width;
    int height;
};

constexpr FontTarget TARGETS[] = {
    {"tw8816_fon", 12, 18},
    {"tw8816_2_fon", 24, 36},
    {"tw8816_3_fon", 36, 54},
};

struct Bitmap {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // 1 = foreground
    Bitmap(int w_, int h_) : w(w_), h(h_), px((size_t)(w_ * h_), 0) {}
    void set(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[(size_t)(y * w + x)] = 1;
    }
    bool get(int x, int y) const { return px[(size_t)(y * w + x)] != 0; }
};

size_t expected_size(int w, int h)
{
    const int col_bytes = (h + 7) / 8;
    return 1 + 8 + (size_t)(NUM_GLYPHS + 1) * 3 + (size_t)NUM_GLYPHS * (size_t)w * (size_t)col_bytes;
}

// Codes the screens print that the font either lacks or must look a particular way.
bool is_drawn_glyph(int code) { return code == 0 || (code >= 27 && code <= 30) || code == 176; }

// Codes with a glyph from the TrueType font: printable ASCII and Latin-1 from the
// no-break space on. Everything else (control codes, DEL, C1) stays blank.
bool is_rendered_glyph(int code)
{
    return (code >= 33 && code <= 126) || (code >= 161 && code <= LAST_CODE);
}

// Filled triangle, tested at pixel centres.
void fill_triangle(Bitmap &b, double ax, double ay, double bx, double by, double cx, double cy)
{
    auto edge = [](double x0, double y0, double x1, double y1, double x, double y) {
        return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    for (int y = 0; y < b.h; y++)
        for (int x = 0; x < b.w; x++) {
            const double px = x + 0.5, py = y + 0.5;
            const double e0 = edge(ax, ay, bx, by, px, py);
            const double e1 = edge(bx, by, cx, cy, px, py);
            const double e2 = edge(cx, cy, ax, ay, px, py);
            if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
                b.set(x, y);
        }
}

void draw_symbol(Bitmap &b, int code)
{
    const double W = b.w, H = b.h;
    switch (code) {
    case 0: {  // trim-bar track: a bar through the middle, continuous from cell to cell
        const int t = std::max(2, b.h / 12);
        const int y0 = (b.h - t) / 2;
        for (int y = y0; y < y0 + t; y++)
            for (int x = 0; x < b.w; x++)
                b.set(x, y);
        break;
    }
    case 27:  // left end of a horizontal bar: pointing left
        fill_triangle(b, W * 0.15, H * 0.5, W * 0.85, H * 0.22, W * 0.85, H * 0.78);
        break;
    case 28:  // selection marker and right end: pointing right
        fill_triangle(b, W * 0.85, H * 0.5, W * 0.15, H * 0.22, W * 0.15, H * 0.78);
        break;
    case 29:  // top end of a vertical bar, trim position, caps key: pointing up
        fill_triangle(b, W * 0.5, H * 0.22, W * 0.08, H * 0.72, W * 0.92, H * 0.72);
        break;
    case 30:  // bottom end of a vertical bar: pointing down
        fill_triangle(b, W * 0.5, H * 0.78, W * 0.08, H * 0.28, W * 0.92, H * 0.28);
        break;
    case 176: {  // degree sign: a ring high in the cell
        const double cx = W * 0.5, cy = H * 0.27;
        const double ro = W * 0.24;
        const double ri = ro - std::max(1.6, W / 9.0);
        for (int y = 0; y < b.h; y++)
            for (int x = 0; x < b.w; x++) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= ro && d >= ri)
                    b.set(x, y);
            }
        break;
    }
    default:
        break;
    }
}

struct Renderer {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    int px_size = 0;
    int baseline = 0;

    bool load(FT_ULong cp)
    {
        return FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0 &&
               face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    }

    // Picks the largest pixel size at which every ASCII glyph fits the cell with its
    // ink, and puts the baseline so that ASCII is centred vertically.
    bool fit(int w, int h)
    {
        for (int size = h; size > 4; size--) {
            if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)size))
                return false;
            int top = 0, bottom = 0, left = 0, right = 0;
            bool ok = true;
            for (int cp = 33; cp <= 126 && ok; cp++) {
                if (!load((FT_ULong)cp)) {
                    ok = false;
                    break;
                }
                const FT_GlyphSlot g = face->glyph;
                const int adv = (int)(g->advance.x >> 6);
                const int x0 = (w - adv) / 2 + g->bitmap_left;
                top = std::max(top, g->bitmap_top);
                bottom = std::max(bottom, (int)g->bitmap.rows - g->bitmap_top);
                left = std::min(left, x0);
                right = std::max(right, x0 + (int)g->bitmap.width);
            }
            if (!ok)
                continue;
            // Keep one free column and row so neighbouring cells never touch.
            if (top + bottom <= h - 1 && left >= 0 && right <= w - 1) {
                px_size = size;
                baseline = (h - (top + bottom)) / 2 + top;
                return true;
            }
        }
        return false;
    }

    void render(Bitmap &b, int code)
    {
        if (!load((FT_ULong)code))
            return;
        const FT_GlyphSlot g = face->glyph;
        const int adv = (int)(g->advance.x >> 6);
        const int x0 = (b.w - adv) / 2 + g->bitmap_left;
        int y0 = baseline - g->bitmap_top;
        const int rows = (int)g->bitmap.rows;
        // Accented capitals reach above the cell: move them down into the room the
        // descenders leave, rather than cutting off the accent.
        if (y0 < 0)
            y0 = std::min(0, b.h - rows);
        for (int r = 0; r < rows; r++) {
            const unsigned char *row = g->bitmap.buffer + r * g->bitmap.pitch;
            for (int c = 0; c < (int)g->bitmap.width; c++)
                if (row[c >> 3] & (0x80 >> (c & 7)))
                    b.set(x0 + c, y0 + r);
        }
    }
};

std::vector<unsigned char> encode(const std::vector<Bitmap> &glyphs, int w, int h)
{
    const int col_bytes = (h + 7) / 8;
    std::vector<unsigned char> out;
    out.push_back((unsigned char)h);
    auto put16 = [&](int v) {
        out.push_back((unsigned char)(v & 0xFF));
        out.push_back((unsigned char)((v >> 8) & 0xFF));
    };
    put16(FIRST_CODE);
    put16(LAST_CODE);
    put16(0);
    put16(0);
    const size_t table = out.size();
    const size_t first_glyph = table + (size_t)(NUM_GLYPHS + 1) * 3;
    out.resize(first_glyph, 0);
    size_t off = first_glyph;
    for (int i = 0; i <= NUM_GLYPHS; i++) {
        out[table + (size_t)i * 3] = (unsigned char)(off & 0xFF);
        out[table + (size_t)i * 3 + 1] = (unsigned char)((off >> 8) & 0xFF);
        out[table + (size_t)i * 3 + 2] = (unsigned char)((off >> 16) & 0xFF);
        off += (size_t)(w * col_bytes);
    }
    for (const Bitmap &b : glyphs)
        for (int x = 0; x < w; x++)
            for (int cb = 0; cb < col_bytes; cb++) {
                unsigned char v = 0;
                for (int bit = 0; bit < 8; bit++) {
                    const int y = cb * 8 + bit;
                    if (y < h && b.get(x, y))
                        v |= (unsigned char)(1 << bit);
                }
                out.push_back(v);
            }
    return out;
}

bool write_source(const std::string &dir, const FontTarget &target, const std::vector<unsigned char> &data,
                  const char *font_name, int px_size)
{
    const std::string path = dir + "/" + target.symbol + ".cpp";
    FILE *fh = fopen(path.c_str(), "w");
    if (!fh) {
        perror(path.c_str());
        return false;
    }
    fprintf(fh,
            "// Built-in screen font, %d x %d pixels, codes %d to %d. Generated by tools/fontgen\n"
            "// (do not edit; regenerate as its README says). Glyph shapes rendered at %d px from\n"
            "// %s (DejaVu fonts licence, a free licence derived from Bitstream Vera);\n"
            "// the bar, marker and degree glyphs are drawn by the generator.\n"
            "#include \"target/emu_kx12/fonts/fonts.h\"\n\n"
            "extern const u8 %s[%zu] = {\n",
            target.width, target.height, FIRST_CODE, LAST_CODE, px_size, font_name, target.symbol, data.size());
    for (size_t i = 0; i < data.size(); i++) {
        fprintf(fh, "%s0x%02x,", (i % 16) == 0 ? "    " : " ", data[i]);
        if (i % 16 == 15 || i + 1 == data.size())
            fputc('\n', fh);
    }
    fprintf(fh, "};\n");
    return fclose(fh) == 0;
}

// A preview sheet (PGM, 16 glyphs a row) to check readability by eye.
void write_preview(const std::string &path, const std::vector<Bitmap> &glyphs, int w, int h)
{
    const int cols = 16, rows = (NUM_GLYPHS + cols - 1) / cols;
    const int sw = cols * (w + 2), sh = rows * (h + 2);
    std::vector<unsigned char> img((size_t)(sw * sh), 40);
    for (int i = 0; i < NUM_GLYPHS; i++) {
        const int ox = (i % cols) * (w + 2) + 1, oy = (i / cols) * (h + 2) + 1;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                img[(size_t)((oy + y) * sw + ox + x)] = glyphs[(size_t)i].get(x, y) ? 255 : 0;
    }
    FILE *fh = fopen(path.c_str(), "wb");
    if (!fh)
        return;
    fprintf(fh, "P5\n%d %d\n255\n", sw, sh);
    fwrite(img.data(), 1, img.size(), fh);
    fclose(fh);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s FONT.ttf OUTPUT_DIR [PREVIEW_DIR]\n", argv[0]);
        return 2;
    }
    const char *ttf = argv[1];
    const std::string out_dir = argv[2];
    const char *preview_dir = argc > 3 ? argv[3] : nullptr;

    Renderer r;
    if (FT_Init_FreeType(&r.lib) || FT_New_Face(r.lib, ttf, 0, &r.face)) {
        fprintf(stderr, "cannot open font %s\n", ttf);
        return 1;
    }
    const std::string font_name = std::string(r.face->family_name) + " " + r.face->style_name;

    for (const FontTarget &target : TARGETS) {
        if (!r.fit(target.width, target.height)) {
            fprintf(stderr, "%s: no size fits %dx%d\n", target.symbol, target.width, target.height);
            return 1;
        }
        std::vector<Bitmap> glyphs;
        for (int code = FIRST_CODE; code <= LAST_CODE; code++) {
            Bitmap b(target.width, target.height);
            if (is_drawn_glyph(code))
                draw_symbol(b, code);
            else if (is_rendered_glyph(code))
                r.render(b, code);
            glyphs.push_back(b);
        }
        const std::vector<unsigned char> data = encode(glyphs, target.width, target.height);
        if (data.size() != expected_size(target.width, target.height)) {
            fprintf(stderr, "%s: %zu bytes, expected %zu\n", target.symbol, data.size(),
                    expected_size(target.width, target.height));
            return 1;
        }
        if (!write_source(out_dir, target, data, font_name.c_str(), r.px_size))
            return 1;
        if (preview_dir)
            write_preview(std::string(preview_dir) + "/" + target.symbol + ".pgm", glyphs, target.width, target.height);
        printf("%s: %dx%d at %d px, %zu bytes\n", target.symbol, target.width, target.height, r.px_size, data.size());
    }
    FT_Done_Face(r.face);
    FT_Done_FreeType(r.lib);
    return 0;
}
