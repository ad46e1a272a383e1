// Curves: the transfer function each mixer applies to its source.
#pragma once

#include "common.h"
#include "config/model.h"

s32 CURVE_Evaluate(s32 xval, const struct Curve *curve);
unsigned CURVE_NumPoints(const struct Curve *curve);
const char *CURVE_GetName(char *str, const struct Curve *curve);
