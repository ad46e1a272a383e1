// The three built-in fonts: data layout, sizes and the font records built from them.
#include "screen_fixture.h"
#include "target/emu_kx12/fonts/fonts.h"

#include <algorithm>

namespace {

u32 rd24(const u8 *p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
u16 rd16(const u8 *p) { return (u16)(p[0] | (p[1] << 8)); }

struct FontCase {
    const u8 *data;
    size_t size;
    int height, width, idx, zoom;
    const font_def *def;
};

class FontFormat : public ScreenTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontFormat, LayoutSizesAndRecord)
{
    const FontCase &f = GetParam();
    const int col_bytes = (f.height + 7) / 8;
    ASSERT_EQ(f.size, 1 + 8 + 203 * 3 + 202u * f.width * col_bytes);
    EXPECT_EQ(f.data[0], f.height);
    EXPECT_EQ(rd16(f.data + 1), 0);
    EXPECT_EQ(rd16(f.data + 3), 201);
    EXPECT_EQ(rd16(f.data + 5), 0);
    EXPECT_EQ(rd16(f.data + 7), 0);
    // Offsets start right after the table, every glyph has the full width, and the last
    // entry is the end of the data.
    EXPECT_EQ(rd24(f.data + 9), 618u);
    for (int g = 0; g < 202; g++) {
        const u32 a = rd24(f.data + 9 + g * 3), b = rd24(f.data + 12 + g * 3);
        ASSERT_EQ(b - a, (u32)(f.width * col_bytes)) << "glyph " << g;
    }
    EXPECT_EQ(rd24(f.data + 9 + 202 * 3), f.size);

    EXPECT_EQ(f.def->idx, f.idx);
    EXPECT_EQ(f.def->height, f.height);
    EXPECT_EQ(f.def->zoom, f.zoom);
    EXPECT_EQ(f.def->data, f.data);
    EXPECT_EQ(f.def->range[0], 0);
    EXPECT_EQ(f.def->range[1], 201);
    EXPECT_EQ(f.def->range[2], 0);
    EXPECT_EQ(f.def->range[3], 0);
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, FontFormat,
                         ::testing::Values(FontCase{tw8816_fon, sizeof(tw8816_fon), 18, 12, 3, 1, &tiny_font},
                                           FontCase{tw8816_2_fon, sizeof(tw8816_2_fon), 36, 24, 1, 2, &default_font},
                                           FontCase{tw8816_3_fon, sizeof(tw8816_3_fon), 54, 36, 2, 3, &large_font}),
                         [](const ::testing::TestParamInfo<FontCase> &info) {
                             return "Height" + std::to_string(info.param.height);
                         });

// The text decoder of the tests relies on every printable ASCII glyph being visible and
// different from every other one.
TEST(FontGlyphs, PrintableAsciiIsDistinctAndVisible)
{
    const u8 *d = tw8816_2_fon;
    const size_t glyph_bytes = 24 * 5;
    auto glyph = [&](int c) { return d + rd24(d + 9 + c * 3); };
    for (int c = 33; c <= 126; c++) {
        const u8 *g = glyph(c);
        EXPECT_TRUE(std::any_of(g, g + glyph_bytes, [](u8 b) { return b != 0; })) << c;
        for (int o = c + 1; o <= 126; o++)
            EXPECT_NE(0, memcmp(g, glyph(o), glyph_bytes)) << c << " vs " << o;
    }
    const u8 *space = glyph(32);
    EXPECT_TRUE(std::all_of(space, space + glyph_bytes, [](u8 b) { return b == 0; }));
}

}  // namespace
