// Two-dimensional resampling of 8-bit channels: area averaging when reducing, linear
// interpolation between pixel centres when enlarging. Used to show the screen halved.
#include "emu.h"

#include <cstring>

#include <vector>

namespace {

// Resamples one line of n_in samples into n_out samples, unnormalised; returns the scale
// (total weight per output sample).
u32 resample_line(const u32 *in, int n_in, int in_step, u32 *out, int n_out, int out_step)
{
    const u32 a = (u32)n_in, b = (u32)n_out;
    if (a == b) {
        for (int i = 0; i < n_in; i++)
            out[i * out_step] = in[i * in_step];
        return 1;
    }
    if (b < a) {
        // Source sample i covers [i*b, (i+1)*b), target j covers [j*a, (j+1)*a).
        for (u32 j = 0; j < b; j++)
            out[j * out_step] = 0;
        for (u32 i = 0; i < a; i++) {
            const u32 lo = i * b, hi = lo + b;
            const u32 j = lo / a;
            const u32 split = (j + 1) * a;
            const u32 v = in[i * in_step];
            if (hi <= split || j + 1 >= b) {
                out[j * out_step] += v * b;
            } else {
                out[j * out_step] += v * (split - lo);
                out[(j + 1) * out_step] += v * (hi - split);
            }
        }
        return a;
    }
    // Enlarging: a source pixel is 2b wide, target pixel j's centre is at (2j+1)*a.
    for (u32 j = 0; j < b; j++) {
        const u32 p = (2 * j + 1) * a;
        u32 v;
        if (p <= b) {
            v = in[0] * 2 * b;
        } else if (p >= (2 * a - 1) * b) {
            v = in[(a - 1) * in_step] * 2 * b;
        } else {
            const u32 i = (p - b) / (2 * b);
            const u32 w1 = p - (2 * i + 1) * b;  // distance past centre i
            v = in[i * in_step] * (2 * b - w1) + in[(i + 1) * in_step] * w1;
        }
        out[j * out_step] = v;
    }
    return 2 * b;
}

}  // namespace

namespace {

// The screen's case, three packed channels: the two rows are added into a line of 16-bit
// sums first and neighbouring pixels then, each step a plain loop over contiguous values
// that the compiler runs many at a time.
void halve_rgb(const u8 *src, int src_row_stride, u8 *dst, int dst_row_stride, int x, int y, int w, int h)
{
    constexpr int MAX_LINE = LCD_WIDTH * 3;
    u16 sum[MAX_LINE + 4];  // room for the last word's fourth lane
    const int n = 6 * w;
    for (int row = y; row < y + h; row++) {
        const u8 *__restrict a = src + (long)(2 * row) * src_row_stride + (long)(6 * x);
        const u8 *__restrict b = a + src_row_stride;
        u8 *__restrict out = dst + (long)row * dst_row_stride + (long)(3 * x);
        if (n > MAX_LINE) {
            // Wider than the screen: one pixel at a time.
            for (int i = 0; i < 3 * w; i++) {
                const int j = 2 * i - i % 3;
                out[i] = (u8)((a[j] + a[j + 3] + b[j] + b[j + 3] + 2) >> 2);
            }
            continue;
        }
        for (int k = 0; k < n; k++)
            sum[k] = (u16)(a[k] + b[k]);
        sum[n] = 0;
        // Four 16-bit sums per 64-bit word: the three channels of a pixel and its right
        // neighbour's are added, rounded and shifted in one go (no lane can carry over).
        for (int p = 0; p < w; p++) {
            u64 left, right;
            memcpy(&left, sum + 6 * p, 8);
            memcpy(&right, sum + 6 * p + 3, 8);
            const u64 v = ((left + right + 0x0002000200020002ull) >> 2) & 0x3FFF3FFF3FFF3FFFull;
            out[3 * p] = (u8)v;
            out[3 * p + 1] = (u8)(v >> 16);
            out[3 * p + 2] = (u8)(v >> 32);
        }
    }
}

}  // namespace

void EMU_HalveRegion(const u8 *src, int src_pixel_stride, int src_row_stride, u8 *dst, int dst_pixel_stride,
                     int dst_row_stride, int channels, int x, int y, int w, int h)
{
    if (channels == 3 && src_pixel_stride == 3 && dst_pixel_stride == 3) {
        halve_rgb(src, src_row_stride, dst, dst_row_stride, x, y, w, h);
        return;
    }
    for (int row = y; row < y + h; row++) {
        const u8 *a = src + (long)(2 * row) * src_row_stride + (long)(2 * x) * src_pixel_stride;
        const u8 *b = a + src_row_stride;
        u8 *out = dst + (long)row * dst_row_stride + (long)x * dst_pixel_stride;
        for (int col = 0; col < w; col++) {
            for (int c = 0; c < channels; c++)
                out[c] = (u8)((a[c] + a[c + src_pixel_stride] + b[c] + b[c + src_pixel_stride] + 2) >> 2);
            a += 2 * src_pixel_stride;
            b += 2 * src_pixel_stride;
            out += dst_pixel_stride;
        }
    }
}

u8 *EMU_Resample(const u8 *src, int w1, int h1, int sps, int srs, u8 *dst, int w2, int h2, int dps, int drs,
                 int channels)
{
    if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0 || channels <= 0)
        return dst;
    if (!sps)
        sps = channels;
    if (!srs)
        srs = w1 * sps;
    if (!dst) {
        dst = new u8[(size_t)w2 * h2 * channels];
        dps = channels;
        drs = w2 * channels;
    }
    if (!dps)
        dps = channels;
    if (!drs)
        drs = w2 * dps;
    // Exact halving, the window's case: each target pixel is its 2 x 2 block's rounded mean,
    // which is what the general area average gives for it.
    if (w1 == 2 * w2 && h1 == 2 * h2) {
        EMU_HalveRegion(src, sps, srs, dst, dps, drs, channels, 0, 0, w2, h2);
        return dst;
    }

    std::vector<u32> in((size_t)w1 * h1), mid, out((size_t)w2 * h2);
    for (int c = 0; c < channels; c++) {
        for (int y = 0; y < h1; y++)
            for (int x = 0; x < w1; x++)
                in[(size_t)y * w1 + x] = src[(long)y * srs + (long)x * sps + c];
        u32 scale;
        // Resample first the dimension that gives the smaller intermediate.
        if ((long)h2 * w1 < (long)w2 * h1) {
            mid.assign((size_t)w1 * h2, 0);
            u32 s1 = 1, s2 = 1;
            for (int x = 0; x < w1; x++)
                s1 = resample_line(&in[x], h1, w1, &mid[x], h2, w1);
            for (int y = 0; y < h2; y++)
                s2 = resample_line(&mid[(size_t)y * w1], w1, 1, &out[(size_t)y * w2], w2, 1);
            scale = s1 * s2;
        } else {
            mid.assign((size_t)w2 * h1, 0);
            u32 s1 = 1, s2 = 1;
            for (int y = 0; y < h1; y++)
                s1 = resample_line(&in[(size_t)y * w1], w1, 1, &mid[(size_t)y * w2], w2, 1);
            for (int x = 0; x < w2; x++)
                s2 = resample_line(&mid[x], h1, w2, &out[x], h2, w2);
            scale = s1 * s2;
        }
        for (int y = 0; y < h2; y++)
            for (int x = 0; x < w2; x++)
                dst[(long)y * drs + (long)x * dps + c] = (u8)((out[(size_t)y * w2 + x] + scale / 2) / scale);
    }
    return dst;
}
