// Curve evaluation in integer arithmetic; the editors draw with the same function,
// so a graph shows exactly what the mixer applies.
#include "curves.h"

#include <cstring>

namespace {

// Turns an input on the channel scale into an output on the same scale. The low seven bits of the
// curve's type pick the shape, and CURVE_SMOOTHING switches a point curve from straight lines to a
// Hermite spline. Point values are mostly percentages, multiplied by 100 to reach the channel
// scale. CURVE_EvaluateCached shares segment_of, tangent and hermite_segment with the plain path,
// which is what keeps the two results identical, so a change to the spline belongs in those
// helpers.
constexpr s32 FULL = CHANNEL_FULL_SCALE;

s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The point curves have consecutive type numbers: 9 gives 3 points and 14 gives 13. A result of 0
// tells callers that the type is no point curve.
unsigned point_count(unsigned type) { return type >= CURVE_3POINT && type <= CURVE_13POINT ? type * 2 - 15 : 0; }

// k % cubic blended with (100 - k) % linear, rounded; unsigned as on the transmitter.
u32 expou(u32 u, u32 k) { return (k * ((u * u / 10000) * u / 10000) + (100 - k) * u + 50) / 100; }

// Works on the magnitude and puts the sign back at the end; points[0] serves the positive side and
// points[1] the negative one.
s32 expo(s32 x, const Curve *curve)
{
    // Files may hold up to +-127; beyond +-100 the blend would wrap in unsigned arithmetic.
    const s32 k = clamp(x < 0 ? curve->points[1] : curve->points[0], -100, 100);
    if (k == 0)
        return x;
    const u32 a = (u32)(x < 0 ? -x : x);
    s32 y;
    // A negative k mirrors the curve about full scale, making it steeper near the centre. For x =
    // 5000, k = 50 gives 3125 and k = -50 gives 10000 - 3125 = 6875.
    if (k > 0)
        y = (s32)expou(a, (u32)k);
    else
        y = FULL - (s32)expou(FULL - a, (u32)-k);
    return x < 0 ? -y : y;
}

s32 deadband(s32 x, const Curve *curve)
{
    // Read as unsigned tenths of a percent, so a stored -56 means 200, a dead zone of 20 %. With
    // at most 255, the divisor 1000 - k below cannot reach zero.
    const s32 k = (u8)(x < 0 ? curve->points[1] : curve->points[0]);
    s32 g;
    if (k == 0) {
        g = FULL;
    } else {
        const s32 a = x < 0 ? -x : x;
        if (a < k * 10) {
            g = 0;
        } else {
            // Stretches the rest of the travel so the output starts at 0 on the edge of the zone
            // and still reaches full scale. With k = 200 and a = 6000, y is 5000 and the gain g is
            // 8333, which gives 4999 after truncation. Here a is at least 10, so dividing by it is
            // possible.
            const s32 y = (1000 * (a - FULL) + (1000 - k) * FULL) / (1000 - k);
            g = y * FULL / a;
        }
    }
    return x * g / FULL;
}

s32 interpolate(s32 x, const Curve *curve, unsigned n)
{
    const s32 step = 2 * FULL / (s32)(n - 1);
    for (unsigned i = 0; i < n - 1; i++) {
        // Segment ends are cut to whole percents. With 7 points the step is 3333, the last segment
        // ends at 9900 rather than 10000, and inputs above that get the last point's value from
        // the return after the loop.
        const s32 x0 = ((s32)i * step - FULL) / 100 * 100;
        const s32 x1 = ((s32)i * step - FULL + step) / 100 * 100;
        if (x >= x0 && x <= x1) {
            const s32 p0 = curve->points[i];
            const s32 p1 = curve->points[i + 1];
            // The division happens in percent before the scaling, so the output moves in steps of
            // 100.
            return (p0 + (x - x0) * (p1 - p0) / (x1 - x0)) * 100;
        }
    }
    return curve->points[n - 1] * 100;
}

// Monotone tangent at point i, slope in percent per point spacing, scaled by 1024.
s32 tangent(const Curve *curve, unsigned n, unsigned i)
{
    const s32 a = 200 / (s32)(n - 1);
    const s8 *p = curve->points;
    if (i == 0)
        return ((p[1] - p[0]) * 1024) / a;
    if (i == n - 1)
        return ((p[n - 1] - p[n - 2]) * 1024) / a;
    const s32 d0 = ((p[i] - p[i - 1]) * 1024) / a;
    const s32 d1 = ((p[i + 1] - p[i]) * 1024) / a;
    const s32 m = (d0 + d1) / 2;
    // A peak, a dip or a flat neighbour gets a level tangent, so the spline does not overshoot the
    // point. It also keeps zero divisors out of the two checks below.
    if (d0 == 0 || d1 == 0 || (d0 > 0) != (d1 > 0))
        return 0;
    // Limits the mean slope to three times either neighbour's (3072 is 3 * 1024). With d0 = 100
    // and d1 = 900 the mean 500 is too steep, and 300 is returned.
    if (m * 1024 / d0 > 3072)
        return 3 * d0;
    if (m * 1024 / d1 > 3072)
        return 3 * d1;
    return m;
}

// The Hermite blend on segment i, with the tangents m0 and m1 at its ends.
s32 hermite_segment(s32 x, const Curve *curve, unsigned n, unsigned i, s32 m0, s32 m1)
{
    const s32 step = 2 * FULL / (s32)(n - 1);
    const s32 x0 = (s32)i * step - FULL;
    // The truncated step leaves a remainder, which the last segment absorbs: with 7 points it runs
    // from 6665 to 10000.
    const s32 x1 = i == n - 2 ? FULL : x0 + step;
    const s32 y0 = curve->points[i] * 100;
    const s32 y1 = curve->points[i + 1] * 100;
    const s32 d = x1 - x0;
    const s32 t = (x - x0) * 1024 / d;
    const s32 t2 = t * t / 1024;
    const s32 t3 = t2 * t / 1024;
    const s32 h00 = 2 * t3 - 3 * t2 + 1024;
    const s32 h10 = t3 - 2 * t2 + t;
    const s32 h01 = 3 * t2 - 2 * t3;
    const s32 h11 = t3 - t2;
    // The weights are scaled by 1024. At t = 0 just h00 is non-zero and at t = 1024 just h01, so
    // the spline passes through both points. Dividing the tangent terms before multiplying by d
    // keeps steep curves within 32 bits.
    return (y0 * h00 + (m0 * h10 / 1024) * d + (m1 * h11 / 1024) * d + y1 * h01) / 1024;
}

// The segment holding x (in -FULL..FULL): the first whose closed range contains it.
unsigned segment_of(s32 x, unsigned n)
{
    const s32 step = 2 * FULL / (s32)(n - 1);
    unsigned i = (unsigned)((x + FULL) / step);
    // Full scale would otherwise land one past the last segment: with 3 points, (10000 + 10000) /
    // 10000 is 2, but the last segment is 1.
    if (i > n - 2)
        i = n - 2;
    // A point shared by two segments belongs to the first; both give the point's value.
    if (i > 0 && x == (s32)i * step - FULL)
        i--;
    return i;
}

s32 hermite(s32 x, const Curve *curve, unsigned n)
{
    const unsigned i = segment_of(x, n);
    return hermite_segment(x, curve, n, i, tangent(curve, n, i), tangent(curve, n, i + 1));
}

}  // namespace

s32 CURVE_Evaluate(s32 x, const struct Curve *curve)
{
    const unsigned type = curve->type & 0x7F;
    // Returns before the clamp, so without a curve an input beyond full scale passes unchanged.
    if (type == CURVE_NONE)
        return x;
    x = clamp(x, -FULL, FULL);
    const s32 p = curve->points[0] * 100;
    switch (type) {
    case CURVE_FIXED:
        return FULL;
    case CURVE_MIN_MAX:
        return x < p ? -FULL : FULL;
    case CURVE_ZERO_MAX:
        return x < p ? 0 : FULL;
    // Stretches p..full scale to 0..full scale: p = 2000 and x = 6000 give 5000. The guard covers
    // a point at 100 % or more, where no range is left to divide by.
    case CURVE_GT_ZERO:
        if (FULL - p <= 0 || x < p)
            return 0;
        return (x - p) * FULL / (FULL - p);
    case CURVE_LT_ZERO:
        if (-FULL - p >= 0 || x > p)
            return 0;
        return -((x - p) * FULL) / (-FULL - p);
    // A V with its zero at p; each side has its own slope, so both ends of the travel reach full
    // scale.
    case CURVE_ABSVAL:
        if (x < p)
            return -FULL - p >= 0 ? 0 : (x - p) * FULL / (-FULL - p);
        return FULL - p <= 0 ? 0 : (x - p) * FULL / (FULL - p);
    case CURVE_EXPO:
        return expo(x, curve);
    case CURVE_DEADBAND:
        return deadband(x, curve);
    default:
        break;
    }
    const unsigned n = point_count(type);
    if (n == 0)
        return x;
    return (curve->type & CURVE_SMOOTHING) ? hermite(x, curve, n) : interpolate(x, curve, n);
}

s32 CURVE_EvaluateCached(s32 x, const struct Curve *curve, struct CurveCache *cache)
{
    const unsigned type = curve->type & 0x7F;
    const unsigned n = point_count(type);
    if (!cache || n == 0 || !(curve->type & CURVE_SMOOTHING))
        return CURVE_Evaluate(x, curve);
    // Compares the whole type byte and the n points in use; a change in points beyond those does
    // not cause a rebuild.
    if (!cache->valid || cache->type != curve->type || memcmp(cache->points, curve->points, n) != 0) {
        // The fences stop the compiler from moving the writes outside the stretch where valid is
        // 0. An interrupting pass on the same core then sees an invalid entry and rebuilds it
        // rather than using half of it.
        cache->valid = 0;
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
        cache->type = curve->type;
        memcpy(cache->points, curve->points, n);
        for (unsigned i = 0; i < n; i++)
            cache->tangent[i] = tangent(curve, n, i);
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
        cache->valid = 1;
    }
    x = clamp(x, -FULL, FULL);
    const unsigned i = segment_of(x, n);
    return hermite_segment(x, curve, n, i, cache->tangent[i], cache->tangent[i + 1]);
}

unsigned CURVE_NumPoints(const struct Curve *curve)
{
    const unsigned type = curve->type & 0x7F;
    if (type >= CURVE_MIN_MAX && type <= CURVE_ABSVAL)
        return 1;
    if (type == CURVE_EXPO || type == CURVE_DEADBAND)
        return 2;
    return point_count(type);
}

// str is written just for the expo type; the others return a constant string, so callers must use
// the returned pointer, not str. The null entry in the table stands at the expo position, which is
// handled before the lookup.
const char *CURVE_GetName(char *str, const struct Curve *curve)
{
    static const char *const names[] = {
        "1-to-1", "Fixed",    "Min/Max", "Zero/Max", "> 0",     "< 0",      "ABSVAL",  nullptr,
        "Deadband", "3 Point", "5 Point", "7 Point",  "9 Point", "11 Point", "13 Point",
    };
    const unsigned type = curve->type & 0x7F;
    if (type == CURVE_EXPO) {
        tfp_sprintf(str, "EXPO %d", curve->points[0]);
        return str;
    }
    if (type < sizeof(names) / sizeof(names[0]))
        return names[type];
    return "Unknown";
}
