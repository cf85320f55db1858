#pragma once
// Blobs the geometry-store tests write: straight parametric cubics, bounded
// planes and bicubic patches, with their caches unset.
#include <array>
#include <vector>

#include "support/geometry_blobs.h"

using f7test::GeometryBlob;
using P3 = std::array<float, 3>;

// A ParametricCubic (111) from a to b: per coordinate its four Bezier points.
inline GeometryBlob lineBlob(P3 a, P3 b)
{
    std::vector<float> tail;
    for (int k = 0; k < 3; ++k) {
        const float d = b[k] - a[k];
        tail.insert(tail.end(), {a[k], a[k] + d / 3, a[k] + 2 * d / 3, b[k]});
    }
    GeometryBlob g = GeometryBlob::Curve(111, tail);
    g.SetFloat(20, -1);
    return g;
}

// A ParametricCubic from a to b (on y = 0) whose middle lies h off it
// along y.
inline GeometryBlob arcBlob(P3 a, P3 b, float h)
{
    GeometryBlob g = lineBlob(a, b);
    const int32_t y = g.words[5] - 1 + 4;
    g.SetFloat(y + 1, 4 * h / 3);
    g.SetFloat(y + 2, 4 * h / 3);
    return g;
}

// The unit square x = u, y = v, z = 0.
inline GeometryBlob planeBlob()
{
    return GeometryBlob::Surface(1013, {});
}

// A ParametricBiCubic (1009) whose sixteen points lie at x = i, y = j,
// z = 0 (points 0, 3, 12, 15 its corners), then z of point 5 set to lift.
inline GeometryBlob patchBlob(float lift)
{
    std::vector<float> tail(48, 0.0f);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            tail[i + 4 * j] = static_cast<float>(i);
            tail[16 + i + 4 * j] = static_cast<float>(j);
        }
    }
    tail[32 + 5] = lift;
    return GeometryBlob::Surface(1009, tail);
}
