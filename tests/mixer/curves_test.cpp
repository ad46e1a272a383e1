// Every curve type with exact integer results at chosen points, names and point counts.
#include "curves.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

Curve curve(u32 type, std::initializer_list<int> points)
{
    Curve c{};
    c.type = (CurveType)type;
    int i = 0;
    for (int p : points)
        c.points[i++] = (s8)p;
    return c;
}

struct Case {
    u32 type;
    std::initializer_list<int> points;
    s32 x;
    s32 y;
};

constexpr u32 SMOOTH = CURVE_SMOOTHING;

}  // namespace

TEST(Curves, ExactValues)
{
    const Case cases[] = {
        // Pass-through and clamping.
        {CURVE_NONE, {}, 15000, 15000},
        {CURVE_NONE, {}, -32768, -32768},
        {CURVE_EXPO, {0, 0}, 15000, 10000},
        {CURVE_EXPO, {0, 0}, -15000, -10000},
        {CURVE_FIXED, {}, -10000, 10000},
        {CURVE_FIXED, {}, 0, 10000},
        // Switch-over curves, P = points[0] percent.
        {CURVE_MIN_MAX, {0}, 0, 10000},
        {CURVE_MIN_MAX, {0}, -1, -10000},
        {CURVE_MIN_MAX, {50}, 4999, -10000},
        {CURVE_MIN_MAX, {50}, 5000, 10000},
        {CURVE_ZERO_MAX, {0}, -1, 0},
        {CURVE_ZERO_MAX, {0}, 0, 10000},
        {CURVE_GT_ZERO, {100}, 10000, 0},
        {CURVE_GT_ZERO, {100}, 20000, 0},
        {CURVE_GT_ZERO, {0}, 5000, 5000},
        {CURVE_GT_ZERO, {0}, -5000, 0},
        {CURVE_GT_ZERO, {50}, 7500, 5000},
        {CURVE_LT_ZERO, {0}, -5000, -5000},
        {CURVE_LT_ZERO, {0}, 5000, 0},
        {CURVE_LT_ZERO, {-100}, -10000, 0},
        {CURVE_LT_ZERO, {-50}, -7500, -5000},
        {CURVE_ABSVAL, {0}, -5000, 5000},
        {CURVE_ABSVAL, {0}, 5000, 5000},
        {CURVE_ABSVAL, {0}, 0, 0},
        {CURVE_ABSVAL, {100}, 0, 5000},
        {CURVE_ABSVAL, {100}, 10000, 0},
        {CURVE_ABSVAL, {-100}, -10000, 0},
        // Expo: points[0] for x >= 0, points[1] below.
        {CURVE_EXPO, {100, 0}, 5000, 1250},
        {CURVE_EXPO, {-100, 0}, 5000, 8750},
        {CURVE_EXPO, {100, 0}, -5000, -5000},
        {CURVE_EXPO, {0, 100}, -5000, -1250},
        {CURVE_EXPO, {0, -100}, -5000, -8750},
        {CURVE_EXPO, {50, 50}, 10000, 10000},
        {CURVE_EXPO, {50, 50}, 3000, 1635},
        {CURVE_EXPO, {-30, 0}, 2000, 2864},
        // Beyond +-100 the factor is held at the end of its range.
        {CURVE_EXPO, {127, 0}, 5000, 1250},
        {CURVE_EXPO, {-128, 0}, 5000, 8750},
        {CURVE_EXPO, {0, 127}, -5000, -1250},
        {CURVE_EXPO, {101, -101}, -5000, -8750},
        // Dead band in tenths of a percent, read as an unsigned byte.
        {CURVE_DEADBAND, {100, 100}, 999, 0},
        {CURVE_DEADBAND, {100, 100}, 1000, 0},
        {CURVE_DEADBAND, {100, 100}, 5000, 4444},
        {CURVE_DEADBAND, {100, 100}, -5000, -4444},
        {CURVE_DEADBAND, {100, 100}, 10000, 10000},
        {CURVE_DEADBAND, {100, 100}, -10000, -10000},
        {CURVE_DEADBAND, {0, 0}, 3333, 3333},
        {CURVE_DEADBAND, {0, 0}, 0, 0},
        {CURVE_DEADBAND, {-56, 0}, 1999, 0},  // 200 = 20 %
        {CURVE_DEADBAND, {-56, 0}, 6000, 4999},
        {CURVE_DEADBAND, {0, 50}, -500, 0},
        // Straight segments move in whole percent.
        {CURVE_3POINT, {-100, 0, 100}, 50, 0},
        {CURVE_3POINT, {-100, 0, 100}, 150, 100},
        {CURVE_3POINT, {-100, 0, 100}, -4950, -5000},
        {CURVE_3POINT, {-100, 0, 100}, 15000, 10000},
        {CURVE_3POINT, {-100, 0, 100}, -15000, -10000},
        {CURVE_3POINT, {0, 0, 0}, 7777, 0},
        {CURVE_5POINT, {-100, -20, 0, 20, 100}, -7500, -60 * 100},
        {CURVE_5POINT, {-100, -20, 0, 20, 100}, 2500, 10 * 100},
        // 7 points: segment ends cut to whole percent, the last one ends at 9900.
        {CURVE_7POINT, {0, 0, 0, 0, 0, 0, 99}, 6650, 100},
        {CURVE_7POINT, {0, 0, 0, 0, 0, 0, 99}, 9900, 9900},
        {CURVE_7POINT, {0, 0, 0, 0, 0, 50, -40}, 9950, -4000},
        {CURVE_7POINT, {0, 0, 0, 0, 0, 50, -40}, 10000, -4000},
        {CURVE_13POINT, {-100, -90, -80, -70, -60, -50, 0, 50, 60, 70, 80, 90, 100}, 800, 25 * 100},
        // Smoothed: Hermite spline with monotone tangents.
        {CURVE_3POINT | SMOOTH, {-100, 0, 100}, 5000, 5000},
        {CURVE_3POINT | SMOOTH, {0, 100, 0}, -5000, 6250},
        {CURVE_3POINT | SMOOTH, {0, 100, 0}, 0, 10000},
        {CURVE_3POINT | SMOOTH, {0, 10, 100}, 5000, 4748},  // tangent held at 3 x the left slope
        {CURVE_3POINT | SMOOTH, {0, 90, 100}, -5000, 5251},  // ... and at 3 x the right slope
        {CURVE_5POINT | SMOOTH, {-100, -50, 0, 60, 100}, -3000, -3046},
        {CURVE_5POINT | SMOOTH, {-100, -50, 0, 60, 100}, 1234, 1456},
        // Smoothed segments are not cut to whole percent and the last ends at 10000.
        {CURVE_7POINT | SMOOTH, {0, 0, 0, 0, 0, 0, 99}, 6650, 0},
        {CURVE_7POINT | SMOOTH, {0, 0, 0, 0, 0, 0, 99}, 9950, 9743},
        {CURVE_7POINT | SMOOTH, {0, 0, 0, 0, 0, 0, 99}, 10000, 9900},
        {CURVE_7POINT | SMOOTH, {0, 0, 0, 0, 0, 0, 99}, 12000, 9900},
    };
    for (const Case &c : cases) {
        const Curve cv = curve(c.type, c.points);
        EXPECT_EQ(CURVE_Evaluate(c.x, &cv), c.y) << "type " << c.type << " x " << c.x;
    }
}

TEST(Curves, ExpoStaysMonotoneForEveryStoredFactor)
{
    // Factors beyond +-100 come from hand-edited files; none may fold the curve back.
    for (int k = -128; k <= 127; k++) {
        const Curve cv = curve(CURVE_EXPO, {k, k});
        s32 last = CURVE_Evaluate(-10000, &cv);
        EXPECT_EQ(last, -10000) << k;
        for (s32 x = -9900; x <= 10000; x += 100) {
            const s32 y = CURVE_Evaluate(x, &cv);
            ASSERT_GE(y, last) << "k " << k << " x " << x;
            last = y;
        }
        EXPECT_EQ(last, 10000) << k;
    }
}

TEST(Curves, PointCountsAndNames)
{
    const unsigned counts[] = {0, 0, 1, 1, 1, 1, 1, 2, 2, 3, 5, 7, 9, 11, 13, 0};
    const char *names[] = {"1-to-1",  "Fixed",   "Min/Max", "Zero/Max", "> 0",      "< 0",      "ABSVAL", "EXPO -25",
                           "Deadband", "3 Point", "5 Point", "7 Point",  "9 Point", "11 Point", "13 Point", "Unknown"};
    char buf[32];
    for (u32 t = 0; t < 16; t++) {
        for (u32 smooth : {0u, SMOOTH}) {
            const Curve cv = curve(t | smooth, {-25});
            EXPECT_EQ(CURVE_NumPoints(&cv), counts[t]) << t;
            EXPECT_STREQ(CURVE_GetName(buf, &cv), names[t]) << t;
        }
    }
}
