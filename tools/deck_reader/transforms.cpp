/*
 * Turns a transform of the deck into an origin and three unit axes at right angles, places global
 * points in such a frame, and maps nodes to transforms. PositionInFrame projects with plain dot
 * products, so it depends on the axes being orthonormal, as TransformFrame leaves them when it
 * returns true. On false the frame may be partly filled and must not be used.
 */
#include "deck_reader/transforms.h"

#include <cmath>

namespace deck {

namespace {

// Below this the solver's own test finds a node on the axis.
constexpr double kOnAxis = 1e-10;

double Dot(const double* u, const double* v)
{
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

void Cross(const double* u, const double* v, double* w)
{
    w[0] = u[1] * v[2] - u[2] * v[1];
    w[1] = u[2] * v[0] - u[0] * v[2];
    w[2] = u[0] * v[1] - u[1] * v[0];
}

// The negated test also catches NaN; on false v is unchanged.
bool Normalise(double* v)
{
    const double length = std::sqrt(Dot(v, v));
    if (!(length > 0) || !std::isfinite(length))
        return false;
    for (int k = 0; k < 3; ++k)
        v[k] /= length;
    return true;
}

} // namespace

bool TransformFrame(const Transform& transform, FrameAxes& frame)
{
    double* e1 = frame.axes;
    double* e2 = frame.axes + 3;
    double* e3 = frame.axes + 6;
    if (!transform.cylindrical)
    {
        frame.type = 1;
        for (int k = 0; k < 3; ++k)
        {
            frame.origin[k] = 0;
            e1[k] = transform.a[k];
            e2[k] = transform.b[k];
        }
        if (!Normalise(e1))
            return false;
        // Takes from b its part along the first axis: a = (2,0,0) and b = (1,1,0) give along = 1
        // and e2 = (0,1,0).
        const double along = Dot(e1, e2);
        for (int k = 0; k < 3; ++k)
            e2[k] -= along * e1[k];
        // b along a leaves only rounding of it.
        if (std::sqrt(Dot(e2, e2)) <= 1e-12 * std::sqrt(Dot(transform.b, transform.b)) || !Normalise(e2))
            return false;
        Cross(e1, e2, e3);
        return true;
    }
    frame.type = 2;
    for (int k = 0; k < 3; ++k)
    {
        frame.origin[k] = transform.a[k];
        e3[k] = transform.b[k] - transform.a[k];
    }
    if (!Normalise(e3))
        return false;
    // The solver's radial direction of a node on the axis.
    if (std::fabs(e3[0]) > kOnAxis)
    {
        // Solves e1 · e3 = 0 with the second component set to 1: e3 = (0.6,0.8,0) gives
        // (-1.333,1,0), normalised below to (-0.8,0.6,0).
        e1[0] = -e3[1] / e3[0];
        e1[1] = 1;
        e1[2] = 0;
    }
    else if (std::fabs(e3[1]) > kOnAxis)
    {
        e1[0] = 0;
        e1[1] = -e3[2] / e3[1];
        e1[2] = 1;
    }
    else
    {
        // Here e3 runs along global z, so e3[2] is near 1 or -1 and can divide.
        e1[0] = 1;
        e1[1] = 0;
        e1[2] = -e3[0] / e3[2];
    }
    Normalise(e1);
    Cross(e3, e1, e2);
    return true;
}

void PositionInFrame(const FrameAxes& frame, const double xyz[3], double position[3])
{
    const double d[3] = {xyz[0] - frame.origin[0], xyz[1] - frame.origin[1], xyz[2] - frame.origin[2]};
    const double x = Dot(d, frame.axes), y = Dot(d, frame.axes + 3), z = Dot(d, frame.axes + 6);
    if (frame.type != 2)
    {
        position[0] = x;
        position[1] = y;
        position[2] = z;
        return;
    }
    const double r = std::hypot(x, y);
    position[0] = r;
    position[1] = r < kOnAxis ? 0.0 : std::atan2(y, x) * 180.0 / M_PI;
    position[2] = z;
}

// Without transforms the result is empty rather than filled with -1, so check that before indexing
// by node. Set members that are not nodes of the deck are skipped.
std::vector<int> NodeTransforms(const Deck& deck)
{
    std::vector<int> of;
    if (deck.transforms.empty())
        return of;
    of.assign(deck.nodes.size(), -1);
    for (size_t t = 0; t < deck.transforms.size(); ++t)
        for (int32_t id : deck.nsets[deck.transforms[t].setIndex].ids)
            if (const int index = deck.nodeById.Find(id); index >= 0)
                of[index] = static_cast<int>(t);
    return of;
}

} // namespace deck
