// The P4 image reader: header, colour line, windowed drawing and hostile files.
#include "screen_fixture.h"

namespace {

// Writes small P4 images to a scratch directory, draws them through the LCD functions and checks
// which pixels appear. SetUp opens the mapped window after the base set-up, so drawing lands in
// font_map, where mapped() and mapped_count() read it back. The picture comes from one formula:
// image_rows() packs it into bytes and image_bit() gives the expected bit, so the two must change
// together. Console text is compared as well, since the reader reports a rejected file there.
class Image : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        LCD_SetMappedWindow(1);
    }
    void TearDown() override
    {
        // MissingFile closes the window itself, so it is closed here only if still open.
        if (LCD_GetMappedWindow())
            LCD_SetMappedWindow(0);
        ScreenTest::TearDown();
    }
};

// Row r of the 16 x 11 test image has bit c set when (c + r) % 3 == 0.
std::string image_rows(int w, int h)
{
    std::string rows;
    for (int r = 0; r < h; r++)
        for (int b = 0; b < (w + 7) / 8; b++) {
            // The leftmost pixel of a byte is its top bit. Row 0 sets columns 0, 3, 6, 9, 12 and
            // 15, which packs to 0x92 0x49.
            u8 v = 0;
            for (int i = 0; i < 8; i++)
                if ((b * 8 + i + r) % 3 == 0)
                    v |= (u8)(0x80 >> i);
            rows += (char)v;
        }
    return rows;
}
bool image_bit(int c, int r) { return (c + r) % 3 == 0; }

TEST_F(Image, HeaderWithColourLine)
{
    const std::string file = write_file("a.pbm", "P4\n#000000 FFFFFF\n16 11\n" + image_rows(16, 11));
    u16 w = 0, h = 0;
    ASSERT_EQ(LCD_ImageDimensions(file.c_str(), &w, &h), 1);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 11);
    // Black 0x0000 draws nothing, white 0xFFFF sets the clear bits.
    LCD_DrawImageFromFile(0, 0, file.c_str());
    for (int r = 0; r < 11; r++)
        for (int c = 0; c < 16; c++)
            ASSERT_EQ(mapped(c, r), !image_bit(c, r)) << c << "," << r;
    // 59 bits are set: rows 0, 3, 6 and 9 have six each, the other seven rows five each, so 24 +
    // 35.
    EXPECT_EQ(mapped_count(), 16 * 11 - 59);
    EXPECT_EQ(tp::console(), "");
}

TEST_F(Image, ColourLineSwapsTheBits)
{
    // The first colour belongs to set bits, the second to clear bits, and a colour that becomes 0
    // in 5-6-5 draws nothing. Red 0x08 is the smallest that survives: 0x08 >> 3 is 1.
    struct {
        const char *colours;
        bool set_bits_drawn, clear_bits_drawn;
    } const cases[] = {
        {"#FFFFFF 000000\n", true, false},
        {"#0000F8 000007\n", true, false},  // 0xF8 blue is 0x001F; 0x07 is lost in 5-6-5
        {"#000000 080000\n", false, true},
        {"# a comment\n", false, true},     // not two numbers: the default colours
        {"#12\n", false, true},
    };
    for (const auto &c : cases) {
        // Colour 0 does not erase, so pixels of the case before would otherwise remain.
        memset(font_map, 0, sizeof(font_map));
        const std::string file = write_file("c.pbm", std::string("P4\n") + c.colours + "16 11\n" + image_rows(16, 11));
        LCD_DrawImageFromFile(0, 0, file.c_str());
        // Pixel (0, 0) is a set bit of the image and (1, 0) a clear one, so two probes are enough.
        EXPECT_EQ(mapped(0, 0), c.set_bits_drawn) << c.colours;
        EXPECT_EQ(mapped(1, 0), c.clear_bits_drawn) << c.colours;
    }
    EXPECT_EQ(tp::console(), "");
}

TEST_F(Image, WindowedPartAndOffsets)
{
    const std::string file = write_file("b.pbm", "P4\n16 11\n" + image_rows(16, 11));
    // A 4 x 3 part starting at image column 5, row 2 goes to (10, 20). That first pixel has (5 +
    // 2) % 3 = 1, a clear bit, and is drawn.
    LCD_DrawWindowedImageFromFile(10, 20, file.c_str(), 4, 3, 5, 2);
    for (int y = 0; y < 72; y++)
        for (int x = 0; x < 72; x++) {
            const bool inside = x >= 10 && x < 14 && y >= 20 && y < 23;
            ASSERT_EQ(mapped(x, y), inside && !image_bit(x - 10 + 5, y - 20 + 2)) << x << "," << y;
        }
    // Columns past the image's width and rows past its end draw nothing.
    memset(font_map, 0, sizeof(font_map));
    LCD_DrawWindowedImageFromFile(0, 0, file.c_str(), 40, 40, 12, 9);
    // From (12, 9) just 4 columns and 2 rows remain; the set bits there are (12, 9), (15, 9) and
    // (14, 10).
    EXPECT_EQ(mapped_count(), 4 * 2 - 3);
    memset(font_map, 0, sizeof(font_map));
    LCD_DrawWindowedImageFromFile(0, 0, file.c_str(), 8, 8, 20, 0);
    LCD_DrawWindowedImageFromFile(0, 0, file.c_str(), 8, 8, 0, 65535);
    EXPECT_EQ(mapped_count(), 0);
    EXPECT_EQ(tp::console(), "");
}

TEST_F(Image, MissingFile)
{
    // One pixel drawn beforehand shows that a missing file neither clears the window nor adds to
    // it.
    LCD_DrawMappedPixelXY(3, 3, 1);
    LCD_DrawWindowedImageFromFile(0, 0, "nofile.pbm", 8, 8, 0, 0);
    EXPECT_EQ(tp::console(), "DEBUG: LCD_DrawWindowedImageFromFile: Image not found: nofile.pbm\n");
    EXPECT_EQ(mapped_count(), 1);
    u16 w = 7, h = 7;
    EXPECT_EQ(LCD_ImageDimensions("nofile.pbm", &w, &h), 0);
    EXPECT_EQ(w, 7);
    // Outside a mapped window a missing image leaves the text screen alone too.
    LCD_SetMappedWindow(0);
    LCD_PrintStringXY(0, 0, "ABCD");
    const u32 before = tp::screen_crc(0, 0, LCD_WIDTH, LCD_HEIGHT);
    LCD_DrawWindowedImageFromFile(0, 0, "nofile.pbm", 8, 8, 0, 0);
    EXPECT_EQ(tp::screen_crc(0, 0, LCD_WIDTH, LCD_HEIGHT), before);
}

TEST_F(Image, HostileFiles)
{
    struct {
        const char *name;
        // A std::string can hold zero bytes; the garbage case passes its length, 18, because a
        // literal alone would end at the first zero.
        std::string bytes;
        const char *message;  // expected console output
        bool draws;           // some pixels may be drawn
    } const cases[] = {
        {"empty", "", "DEBUG: image_read_header: Error: failed to read comment or dimensions\n", false},
        {"magic only", "P4", "DEBUG: image_read_header: Error: failed to read comment or dimensions\n", false},
        {"no dimensions", "P4\n#000000 FFFFFF\n", "DEBUG: image_read_header: Error: failed to read dimensions\n", false},
        {"other magic", "P5\n16 11\n" + image_rows(16, 11), "DEBUG: image_read_header: Error: 1, h:11 w:16\n", false},
        {"letter in size", "P4\n16 x1\n", "DEBUG: image_read_header: Error: 1, h:0 w:16\n", false},
        {"one number", "P4\n16\n", "DEBUG: image_read_header: Error: 1, h:0 w:16\n", false},
        {"no newline", "P4\n16 11", "DEBUG: image_read_header: Error: 1, h:11 w:16\n", false},
        {"carriage return", "P4\n16 11\r\n", "DEBUG: image_read_header: Error: 1, h:11 w:16\n", false},
        {"huge number", "P4\n99999 5\n", "DEBUG: image_read_header: Error: 1, h:0 w:9999\n", false},
        {"long line", "P4\n1234567890123456789\n", "DEBUG: image_read_header: Error: 1, h:0 w:12345\n", false},
        {"too wide", "P4\n400 2\n" + std::string(100, '\0'),
         "DEBUG: LCD_DrawWindowedImageFromFile: Image is too wide: 400 > 384\n", false},
        {"widest", "P4\n384 2\n" + std::string(96, '\0'), "", true},
        {"truncated", "P4\n16 11\n" + image_rows(16, 11).substr(0, 7), "", true},
        {"huge height", "P4\n16 65535\n" + image_rows(16, 11), "", true},
        {"zero size", "P4\n0 0\n", "", false},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xff", 18), "DEBUG: image_read_header: Error: 1, h:0 w:0\n",
         false},
    };
    for (const auto &c : cases) {
        memset(font_map, 0, sizeof(font_map));
        tp::clear_console();
        const std::string file = write_file("h.pbm", c.bytes);
        LCD_DrawImageFromFile(0, 0, file.c_str());
        // Compared before LCD_ImageDimensions reads the file again, so the text is that of the
        // drawing call alone.
        EXPECT_EQ(tp::console(), c.message) << c.name;
        EXPECT_EQ(mapped_count() > 0, c.draws) << c.name;
        u16 w, h;
        const u8 ok = LCD_ImageDimensions(file.c_str(), &w, &h);
        // An image that is too wide still has a valid header, so its dimensions are returned
        // although drawing refuses it.
        EXPECT_EQ(ok, c.message[0] == '\0' || strstr(c.message, "too wide") ? 1 : 0) << c.name;
    }
}

TEST_F(Image, TransparencyNeverSupported) { EXPECT_EQ(LCD_ImageIsTransparent("any.pbm"), 0); }

}  // namespace
