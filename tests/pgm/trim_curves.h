#pragma once
// Straight two-dimensional B-curves for the faces' trimmed output.
#include "platform/kernel/kernel_fixtures.h"

inline PK_TAG_t straightBCurve2d(double u0, double v0, double u1, double v1)
{
    double vertices[] = {u0, v0, u1, v1};
    double knots[] = {0, 1};
    int32_t mults[] = {2, 2};
    PK_BCURVE_sf_t sf{1, 2, 2, 0, vertices, 2, knots, mults, 0};
    return KsMakeBCurve2d(&sf);
}
