// The screen resampler: the window shows each 2 x 2 block as its rounded average.
#include "emu.h"

#include <gtest/gtest.h>
#include <vector>

// The arguments describe the source and then the target in the same way: width, height, bytes from
// pixel to pixel, bytes from row to row. The channel count comes last.
TEST(Resample, HalvingAveragesBlocksWithRounding)
{
    // 4 x 2 one-channel image -> 2 x 1.
    const u8 src[8] = {0, 1, 10, 20, 1, 1, 30, 41};
    u8 dst[2] = {0, 0};
    EMU_Resample(src, 4, 2, 1, 4, dst, 2, 1, 1, 2, 1);
    EXPECT_EQ(dst[0], 1);   // (0+1+1+1)/4 = 0.75 -> 1
    EXPECT_EQ(dst[1], 25);  // (10+20+30+41)/4 = 25.25 -> 25
}

TEST(Resample, HalvingMatchesBruteForceAverage)
{
    constexpr int W = 64, H = 38;
    std::vector<u8> src(W * H * 3);
    // A fixed seed gives the same image on each run, so a failure can be repeated.
    u32 seed = 12345;
    for (auto &v : src)
        v = (u8)rand32_r(&seed, 0);
    std::vector<u8> dst(W / 2 * H / 2 * 3);
    EMU_Resample(src.data(), W, H, 3, W * 3, dst.data(), W / 2, H / 2, 3, W / 2 * 3, 3);
    for (int y = 0; y < H / 2; y++)
        for (int x = 0; x < W / 2; x++)
            for (int c = 0; c < 3; c++) {
                auto at = [&](int xx, int yy) { return (int)src[(yy * W + xx) * 3 + c]; };
                const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                // Adding 2 before the division rounds halves up: a sum of 6, or 1.5 on average,
                // gives 2. ASSERT stops at the first wrong byte instead of reporting thousands.
                ASSERT_EQ(dst[(y * (W / 2) + x) * 3 + c], (sum + 2) / 4) << x << "," << y << "," << c;
            }
}

TEST(Resample, FullScreenHalvesEveryChannel)
{
    std::vector<u8> src(LCD_WIDTH * LCD_HEIGHT * 3);
    for (int y = 0; y < LCD_HEIGHT; y++)
        for (int x = 0; x < LCD_WIDTH; x++) {
            u8 *p = &src[(y * LCD_WIDTH + x) * 3];
            // Each block holds two pixels of 255 and two of 0, so (510 + 2) / 4 = 128.
            p[0] = ((x + y) & 1) ? 255 : 0;  // checkerboard averages to mid grey
            // The edge falls between two blocks, so no block mixes both values and the output
            // switches sharply at 198.
            p[1] = (x < LCD_WIDTH / 2) ? 255 : 0;
            p[2] = 255;
        }
    std::vector<u8> dst(396 * 234 * 3);
    EMU_Resample(src.data(), LCD_WIDTH, LCD_HEIGHT, 3, LCD_WIDTH * 3, dst.data(), 396, 234, 3, 396 * 3, 3);
    // The odd steps visit both even and odd rows and columns without checking each pixel.
    for (int y = 0; y < 234; y += 37)
        for (int x = 0; x < 396; x += 41) {
            const u8 *p = &dst[(y * 396 + x) * 3];
            EXPECT_EQ(p[0], 128);
            EXPECT_EQ(p[1], x < 198 ? 255 : 0);
            EXPECT_EQ(p[2], 255);
        }
}

TEST(Resample, EqualSizeCopiesAndEnlargingInterpolates)
{
    const u8 src[2] = {0, 200};
    u8 same[2];
    EMU_Resample(src, 2, 1, 1, 2, same, 2, 1, 1, 2, 1);
    EXPECT_EQ(same[0], 0);
    EXPECT_EQ(same[1], 200);
    u8 big[4];
    // Pixel centres are matched: the four outputs fall at source positions -0.25, 0.25, 0.75 and
    // 1.25. The outer two are held at the ends, and the inner two give 200 * 0.25 = 50 and 200 *
    // 0.75 = 150.
    EMU_Resample(src, 2, 1, 1, 2, big, 4, 1, 1, 4, 1);
    // Edges hold the end samples; inner samples lie between them.
    EXPECT_EQ(big[0], 0);
    EXPECT_EQ(big[1], 50);
    EXPECT_EQ(big[2], 150);
    EXPECT_EQ(big[3], 200);
}

TEST(Resample, NegativeStridesMirror)
{
    // With a pixel step of -1 the source pointer must be the last pixel, so that the reads run
    // from index 3 down to 0 and stay inside the array.
    const u8 src[4] = {1, 2, 3, 4};
    u8 dst[4];
    // Start at the last pixel and walk backwards: a mirrored copy.
    EMU_Resample(src + 3, 4, 1, -1, -4, dst, 4, 1, 1, 4, 1);
    EXPECT_EQ(dst[0], 4);
    EXPECT_EQ(dst[3], 1);
}
