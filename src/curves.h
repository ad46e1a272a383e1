// Curves: the transfer function each mixer applies to its source.
#pragma once

#include "common.h"
#include "config/model.h"

s32 CURVE_Evaluate(s32 xval, const struct Curve *curve);

// What a smoothed curve's evaluation derives from its points alone (the tangent at each
// point), kept beside the curve by its user. It checks itself against the curve on every
// use, so a changed curve is never evaluated with old tangents; `valid` is cleared while
// the entry is rewritten, for a clock-context pass that interrupts a main-context one.
struct CurveCache {
    volatile u8 valid;
    u8 type;
    s8 points[CURVE_MAX_POINTS];
    s32 tangent[CURVE_MAX_POINTS];
};
// The same result as CURVE_Evaluate, bit for bit.
s32 CURVE_EvaluateCached(s32 xval, const struct Curve *curve, struct CurveCache *cache);
unsigned CURVE_NumPoints(const struct Curve *curve);
const char *CURVE_GetName(char *str, const struct Curve *curve);
