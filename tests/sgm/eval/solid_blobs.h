#pragma once
// Solid blobs for the solid evaluator and orientation tests, built over
// placed planes, tabulated cylinders and involute or two-component paths.
#include <array>
#include <vector>

#include "eval_blobs.h"

// A BoundedPlane over the unit square: P = R (s, t, 0) + T, rows (R | T).
Words placedPlane(const std::array<float, 12>& rows);
// The plane z = 0 with P = (s, t, 0).
Words unitPlane();
// A tabulated cylinder of direction D over an arc in the plane z = 0.
Words arcCylinder(V3 D = {0.2, -0.1, 1.5});

// Curves: an involute, and a one-segment two-component spline (a path with
// an orientation field).
Words involutePath(float a = 1, float theta0 = 0.3f, float delta = 1.2f);
Words fieldPath();

// The six faces of the unit cube as placed planes, in the six-face order
// (u = 0, u = 1 in (v, w); v = 0, v = 1 in (w, u); w = 0, w = 1 in (u, v)).
std::vector<Words> cubeFaces();
// A Solid6face of the given faces with the unit cube's corners.
Words sixFace(const std::vector<Words>& faces);

Words extrudedSolid(V3 O, V3 A, float scale, float twist, const Words& profile);
Words sweepNormalSolid(std::array<float, 4> thickness, const Words& profile);
Words glideMode1(const Words& profile, const Words& path, float scale = 1.4f);
Words glideMode0(const Words& profile, const Words& path, float scale = 0.6f);
Words surfaceInterpolating(const std::vector<float>& ws, const std::vector<Words>& surfaces);
Words revolvedSolid(float theta0, float theta1, const Words& profile);

struct SolidEval {
    double r[33];
    int32_t status = -7;
    SolidEval();
};
SolidEval solidAt(const Words& blob, double u, double v, double w, int32_t request = 4);
