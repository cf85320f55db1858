/*
 * Assembles solid blobs by nesting: whole curve blobs, headers included, become data of surfaces,
 * and whole surface blobs become data of solids. Each builder writes its parameters in the order
 * its type expects and puts the profile, path or faces after them. solidAt() then evaluates a blob
 * into a result filled with 99, so tests can see what was left unwritten.
 */
#include "solid_blobs.h"

#include <algorithm>
#include <bit>

#include "sgm/eval/geometry_eval.h"

namespace {

Words ints(std::initializer_list<int32_t> values)
{
    return Words(values);
}

Words vec(V3 a)
{
    return floats({float(a[0]), float(a[1]), float(a[2])});
}

} // namespace

Words placedPlane(const std::array<float, 12>& rows)
{
    Words b = surfaceBlob(1013, {});
    setPlacement(b, rows);
    return b;
}

Words unitPlane()
{
    return surfaceBlob(1013, {});
}

Words arcCylinder(V3 D)
{
    const Words arc = curveBlob(104, floats({0, 0.3f, -0.2f, 1.2f, 0.2f, 1.9f}));
    return surfaceBlob(1006, cat({vec(D), arc}));
}

Words involutePath(float a, float theta0, float delta)
{
    return curveBlob(121, floats({a, theta0, delta}));
}

Words fieldPath()
{
    // Twelve floats are four coefficients for each of x, y and z; the orientation field after them
    // has the same shape.
    const Words point = floats({0, 1, 1, 1, 0, 0.5f, 0, 1, 0, 0.2f, 0.3f, -0.1f});
    const Words field = floats({0, 0.3f, 0.2f, 0.1f, 0.1f, 0, 0, 0.4f, 1, 1.2f, 0.5f, 0});
    return curveBlob(117, cat({ints({1, 2}), floats({0, 1}), point, field}));
}

std::vector<Words> cubeFaces()
{
    // Each plane maps its own (s, t) to a cube face. The first gives P = (0, s, t), so s is v and
    // t is w; the third gives P = (t, 0, s), so s is w and t is u.
    return {placedPlane({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0}), placedPlane({0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0}),
            placedPlane({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0}), placedPlane({0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}),
            placedPlane({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}), placedPlane({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1})};
}

Words sixFace(const std::vector<Words>& faces)
{
    Words data;
    for (const Words& f : faces) {
        data = cat({data, f});
    }
    // Eight corners follow the faces, going round (u, v) as (0,0), (0,1), (1,1), (1,0), first at w
    // = 0 and then at w = 1.
    return solidBlob(2006, cat({data, floats({0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1})}));
}

Words extrudedSolid(V3 O, V3 A, float scale, float twist, const Words& profile)
{
    return solidBlob(2007, cat({vec(O), vec(A), floats({scale, twist}), profile}));
}

Words sweepNormalSolid(std::array<float, 4> t, const Words& profile)
{
    return solidBlob(2009, cat({floats({t[0], t[1], t[2], t[3]}), profile}));
}

Words glideMode1(const Words& profile, const Words& path, float scale)
{
    // Mode 1 stores three floats before the scale where mode 0 stores a frame of twelve, so the
    // profile starts at a different word in each mode.
    return solidBlob(2008, cat({ints({1}), floats({0.5f, 0.2f, -0.3f, scale}), profile, path}));
}

Words glideMode0(const Words& profile, const Words& path, float scale)
{
    // A frame turned about z by a little, so that local coordinates differ
    // from global ones.
    const Words frame = floats({0.1f, 0.2f, 0, 0.8f, 0.6f, 0, -0.6f, 0.8f, 0, 0, 0, 1});
    return solidBlob(2008, cat({ints({0}), frame, floats({scale}), profile, path}));
}

Words surfaceInterpolating(const std::vector<float>& ws, const std::vector<Words>& surfaces)
{
    // The count comes from ws alone, so the caller must pass one surface for each w, in the same
    // order.
    Words data = ints({static_cast<int32_t>(ws.size())});
    for (const float w : ws) {
        data.push_back(std::bit_cast<int32_t>(w));
    }
    for (const Words& s : surfaces) {
        data = cat({data, s});
    }
    return solidBlob(2004, data);
}

Words revolvedSolid(float theta0, float theta1, const Words& profile)
{
    return solidBlob(2005, cat({floats({0, 0, 0, 0, 0, 1, theta0, theta1}), profile}));
}

SolidEval::SolidEval()
{
    std::fill(r, r + 33, 99.0);
}

SolidEval solidAt(const Words& blob, double u, double v, double w, int32_t request)
{
    SolidEval e;
    SgmEvalSolidD(blob.data(), u, v, w, request, e.r, &e.status);
    return e;
}
