/*
 * Turns a section's dimensions into its properties by closed formulas, with one body per section
 * type. A caller fetches a row through sectionType and runs its body, which tests the dimensions
 * before it writes, returns a 5xxx status when a test fails, and otherwise fills the caller's
 * SectionValues and returns 0. The points in bar are measured from the centroid, those in beam
 * from the shear centre or another reference on the section, and N1 and N2 carry the centroid's
 * offset from that reference. Fields a body does not set keep what the struct already held;
 * nothing is remembered between calls.
 */
#include "elementprops/beams/section_formulas.h"

#include <cmath>

namespace beams {
namespace {

// The shear factor of a solid rectangle. BAR uses it as it is; I, H and I1 multiply it by the area
// share of their flanges or walls.
constexpr double kFiveSixths = 5.0 / 6.0;

// Below the floor (a NaN is not below it) the floor is used.
double floored(double x)
{
    // Applied to areas, which later serve as divisors. The other divisors use std::fmax, which
    // returns the floor for a NaN, while this form lets the NaN through to the results.
    return x < kFloor ? kFloor : x;
}

double sq(double x)
{
    return x * x;
}

double cube(double x)
{
    return x * x * x;
}

double fourth(double x)
{
    return x * x * x * x;
}

// Stores four (y, z) pairs in the order given. The bar form copies the eight numbers out
// unchanged, so reordering the arguments reorders the caller's points.
void setPoints(double* p, double c1, double c2, double d1, double d2, double e1, double e2, double f1,
               double f2)
{
    p[0] = c1, p[1] = c2, p[2] = d1, p[3] = d2, p[4] = e1, p[5] = e2, p[6] = f1, p[7] = f2;
}

// Must run after bar is filled. It suits sections whose reference is the centroid itself, and the
// bodies that use it leave N1 and N2 unset.
void sameBeamPoints(SectionValues& s)
{
    for (int k = 0; k < 8; ++k)
        s.beam[k] = s.bar[k];
}

// Points symmetric about both axes: (y, z), (-y, z), (-y, -z), (y, -z).
void boxPoints(double* p, double y, double z)
{
    setPoints(p, y, z, -y, z, -y, -z, y, -z);
}

// Points on the axes: (r, 0), (0, r), (-r, 0), (0, -r).
void circlePoints(double* p, double r)
{
    setPoints(p, r, 0, 0, r, -r, 0, 0, -r);
}

// Solid (inner radius 0) and hollow circles.
void circular(double r1, double r2, double nsm, double k, SectionValues& s)
{
    // The hole is subtracted as a second circle. With r1 = 2 and r2 = 1, r4 is 16 - 1 = 15, so the
    // area is 3 pi, I1 and I2 are 3.75 pi, and J is their sum, 7.5 pi.
    const double r4 = fourth(r1) - fourth(r2);
    s.A = s.endArea = kPi * (sq(r1) - sq(r2));
    s.I1 = s.I2 = kPi * r4 / 4;
    s.J = kPi * r4 / 2;
    s.NSM = nsm;
    circlePoints(s.bar, r1);
    sameBeamPoints(s);
    s.K1 = s.K2 = k;
}

// Subscripts of d start at 1, and NSM sits in the slot after the last dimension: here d[1] is the
// radius and d[2] is NSM.
int32_t rod(Dims d, bool, SectionValues& s)
{
    if (d[1] <= 0)
        return 5101;
    circular(d[1], 0, d[2], 0.9, s);
    return 0;
}

int32_t tube(Dims d, bool, SectionValues& s)
{
    // Equal radii are refused as well, since the wall would have no area. An inner radius of 0
    // passes and gives a solid circle's values with the tube's factor of 0.5.
    if (d[2] >= d[1])
        return 5102;
    circular(d[1], d[2], d[3], 0.5, s);
    return 0;
}

// d[1] and d[2] are the outer lengths along z and y, d[3] the thickness of the leg along z and
// d[4] that of the leg along y. When both tests fail the first one's code is returned, as in the
// other bodies with two tests.
int32_t angle(Dims d, bool, SectionValues& s)
{
    if (d[3] >= d[2])
        return 5207;
    if (d[1] <= d[4])
        return 5107;
    const double hp = d[2] - d[3], bp = d[1] - d[4];
    const double A = floored(hp * d[4] + d[1] * d[3]);
    // The centroid is measured from the crossing of the legs' mid-lines. For legs of 4 and 6, both
    // 1 thick, A is 9, y0 = 6 * 1 * 5 / 18 = 1.667 and z0 = 4 * 1 * 3 / 18 = 0.667.
    const double y0 = d[2] * d[4] * hp / (2 * A);
    const double z0 = d[1] * d[3] * bp / (2 * A);
    s.A = s.endArea = A;
    s.I1 = sq(y0) * d[1] * d[3] + d[1] * cube(d[3]) / 12 + cube(hp) * d[4] / 12 +
           sq(d[2] / 2 - y0) * hp * d[4];
    s.I2 = sq(bp / 2 - z0) * d[1] * d[3] + cube(d[1]) * d[3] / 12 + sq(z0) * d[4] * hp +
           cube(d[4]) * hp / 12;
    s.J = (cube(d[4]) * (d[2] - d[3] / 2) + cube(d[3]) * (d[1] - d[4] / 2)) / 3;
    s.NSM = d[5];
    // About the intersection of the legs' mid-lines.
    const double y = d[2] - d[3] / 2, yb = -d[3] / 2, z = d[1] - d[4] / 2, zb = -d[4] / 2;
    setPoints(s.beam, y, -zb, yb, z, yb, zb, y, zb);
    setPoints(s.bar, y - y0, -zb - z0, yb - y0, z - z0, yb - y0, zb - z0, y - y0, zb - z0);
    s.K1 = hp * d[4] / A;
    s.K2 = bp * d[3] / A;
    // Summed over the corner square and the two remaining leg pieces, so the shared corner counts
    // once. The example above gives 1.111 - 6.667 - 4.444 = -10.
    s.I12 = z0 * y0 * d[3] * d[4] - (d[1] / 2 - z0) * bp * d[3] * y0 - (d[2] / 2 - y0) * d[4] * hp * z0;
    s.hasI12 = true;
    s.CW = (cube(d[3] * (d[1] - d[4] / 2)) + cube(d[4] * (d[2] - d[3] / 2))) / 36;
    s.N1 = y0;
    s.N2 = z0;
    return 0;
}

// d[1] is the full height and d[4] the web's thickness; d[2] and d[5] are the width and thickness
// of the lower flange, d[3] and d[6] those of the upper one.
int32_t ibeam(Dims d, bool, SectionValues& s)
{
    if (d[5] + d[6] >= d[1])
        return 5205;
    if (d[2] <= d[4] || d[3] <= d[4])
        return 5105;
    // hw is the clear web height, dd the distance between the flanges' mid-planes. y0 below is
    // measured upwards from the lower mid-plane.
    const double hw = d[1] - d[5] - d[6], dd = d[1] - (d[5] + d[6]) / 2;
    const double A = floored(d[6] * d[3] + d[4] * hw + d[2] * d[5]);
    const double y0 = (d[3] * dd * d[6] + d[4] * (d[5] + hw) * hw / 2) / A;
    s.A = s.endArea = A;
    s.I1 = d[4] * hw * sq(y0 - (hw + d[5]) / 2) + sq(y0) * d[2] * d[5] +
           (cube(hw) * d[4] + cube(d[5]) * d[2] + cube(d[6]) * d[3]) / 12 + d[6] * d[3] * sq(dd - y0);
    s.I2 = (cube(d[4]) * hw + d[5] * cube(d[2]) + cube(d[3]) * d[6]) / 12;
    s.J = (cube(d[4]) * dd + cube(d[5]) * d[2] + cube(d[6]) * d[3]) / 3;
    s.NSM = d[7];
    setPoints(s.bar, d[6] / 2 + dd - y0, d[3] / 2, -y0 - d[5] / 2, d[2] / 2, -y0 - d[5] / 2, -d[2] / 2,
              d[6] / 2 + dd - y0, -d[3] / 2);
    s.K1 = hw * d[4] / A;
    s.K2 = kFiveSixths * (d[6] * d[3] + d[5] * d[2]) / A;
    // About the shear centre, es from the DIM5 flange's mid-plane.
    const double flanges = cube(d[2]) * d[5] + d[6] * cube(d[3]);
    // The shear centre moves towards the wider flange. With height 10, a lower flange of 4 by 1,
    // an upper one of 2 by 1 and a web of 1, y0 = 54 / 14 = 3.857 and es = 9 * 8 / 72 = 1, so N1
    // is 2.857. Equal flanges put both at dd / 2 and N1 at 0.
    const double es = d[6] * dd * cube(d[3]) / std::fmax(flanges, kFloor);
    setPoints(s.beam, d[6] / 2 + dd - es, d[3] / 2, -es - d[5] / 2, d[2] / 2, -es - d[5] / 2, -d[2] / 2,
              dd - es + d[6] / 2, -d[3] / 2);
    s.CW = d[5] * sq(dd) * d[6] * cube(d[3]) * cube(d[2]) / std::fmax(12 * flanges, kFloor);
    s.N1 = y0 - es;
    return 0;
}

// d[1] is the flange width including the web, d[2] the full height, d[3] the web's thickness and
// d[4] the thickness of each flange.
int32_t channel(Dims d, bool, SectionValues& s)
{
    if (2 * d[4] >= d[2])
        return 5208;
    if (d[1] <= d[3])
        return 5108;
    // b1 runs from the web's mid-line to the flange tip, bf is the overhang beyond the web, and hw
    // separates the flanges' mid-planes, so hw + d[4] is the full height again.
    const double b1 = d[1] - d[3] / 2, hw = d[2] - d[4], bf = d[1] - d[3];
    const double A = floored(d[3] * (d[4] + hw) + 2 * d[4] * bf);
    const double z0 = (d[3] + bf) * bf * d[4] / A;
    s.A = s.endArea = A;
    s.I1 = cube(d[4]) * bf / 6 + bf * sq(hw) * d[4] / 2 + cube(d[4] + hw) * d[3] / 12;
    // The sum is taken about the web's mid-line; the last term moves it to the centroid, so z0
    // must be measured from that same line.
    s.I2 = bf * sq(bf + d[3]) * d[4] / 2 + (hw + d[4]) * cube(d[3]) / 12 + cube(bf) * d[4] / 6 - sq(z0) * A;
    s.J = (cube(d[3]) * hw + 2 * b1 * cube(d[4])) / 3;
    s.NSM = d[5];
    const double h2 = (hw + d[4]) / 2;
    setPoints(s.bar, h2, b1 - z0, -h2, b1 - z0, -h2, -d[3] / 2 - z0, h2, -d[3] / 2 - z0);
    s.K1 = (d[2] - 2 * d[4]) * d[3] / A;
    s.K2 = 2 * d[4] * bf / A;
    // About the shear centre, es beyond the web.
    const double es = sq(b1) * d[4] / std::fmax(d[3] * hw / 3 + 2 * b1 * d[4], kFloor);
    setPoints(s.beam, h2, es + b1, -h2, es + b1, -h2, es - d[3] / 2, h2, es - d[3] / 2);
    s.CW = (3 * d[4] * b1 + 2 * d[3] * hw) * sq(hw) * cube(b1) * d[4] /
           std::fmax(12 * (6 * d[4] * b1 + hw * d[3]), kFloor);
    // Centroid and shear centre lie on opposite sides of the web's mid-line, so the distances add.
    // Dimensions 3.5, 7, 1, 1 give z0 = 0.729 and es = 9 / 8 = 1.125, hence 1.854.
    s.N2 = es + z0;
    return 0;
}

int32_t tee(Dims d, bool, SectionValues& s)
{
    if (d[3] >= d[2])
        return 5206;
    if (d[1] <= d[4])
        return 5106;
    const double e = d[2] - d[3] / 2, hw = d[2] - d[3];
    const double A = floored(d[4] * hw + d[3] * d[1]);
    // Negative because the web hangs below the flange, whose mid-plane is the origin. A 4 by 1
    // flange with a web 1 thick and a full height of 5 gives -5 * 1 * 4 / 16 = -1.25.
    const double y0 = -(hw + d[3]) * d[4] * hw / (2 * A);
    s.A = s.endArea = A;
    s.I1 = sq(y0) * d[1] * d[3] + sq((hw + d[3]) / 2 + y0) * d[4] * hw + (cube(hw) * d[4] + cube(d[3]) * d[1]) / 12;
    s.I2 = (cube(d[4]) * hw + cube(d[1]) * d[3]) / 12;
    s.J = (cube(d[4]) * e + cube(d[3]) * d[1]) / 3;
    s.NSM = d[5];
    setPoints(s.bar, d[3] / 2 - y0, 0, d[3] / 2 - y0, d[1] / 2, -e - y0, 0, d[3] / 2 - y0, -d[1] / 2);
    // About the flange mid-plane on the web's mid-line.
    setPoints(s.beam, d[3] / 2, 0, d[3] / 2, d[1] / 2, -(d[2] - d[3] / 2), 0, d[3] / 2, -d[1] / 2);
    s.K1 = d[4] * hw / A;
    s.K2 = d[3] * d[1] / A;
    s.CW = cube(d[4] * e) / 36 + cube(d[3] * d[1]) / 144;
    s.N1 = y0;
    return 0;
}

int32_t box(Dims d, bool tapered, SectionValues& s)
{
    // Walls that just meet are refused too, because bi or hi would be 0 and no hole would remain.
    if (2 * d[4] >= d[1] || 2 * d[3] >= d[2])
        return 5104;
    const double bi = d[1] - 2 * d[4], hi = d[2] - 2 * d[3];
    const double A = d[2] * d[1] - bi * hi;
    s.I1 = (cube(d[2]) * d[1] - cube(hi) * bi) / 12;
    s.I2 = (cube(d[1]) * d[2] - cube(bi) * hi) / 12;
    double den = d[2] * d[3] + d[1] * d[4] - sq(d[4]) - sq(d[3]);
    if (tapered && den < kFloor)
        den = kFloor;
    // Torsion of a closed thin wall, taken on the rectangle of the walls' mid-lines. A 4 by 6 box
    // with walls of 1 has den = 6 + 4 - 1 - 1 = 8 and J = 2 * 9 * 25 / 8 = 56.25.
    s.J = 2 * d[4] * d[3] * sq(d[1] - d[4]) * sq(d[2] - d[3]) / den;
    s.NSM = d[5];
    boxPoints(s.bar, d[2] / 2, d[1] / 2);
    sameBeamPoints(s);
    // The tapered form's stations keep the bare area; only its last slot and
    // the shear factors see the floor.
    s.endArea = floored(A);
    s.A = tapered ? A : s.endArea;
    s.K1 = 2 * hi * d[4] / s.endArea;
    s.K2 = 2 * bi * d[3] / s.endArea;
    return 0;
}

// Torsion of a solid rectangle, thin side first.
double rectangleTorsion(double thin, double thick)
{
    // The series holds for q up to 1, so the caller must pass the shorter side first. Sides 2 and
    // 4 give q = 0.5 and 8 * 4 * 0.2289 = 7.32.
    const double q = thin / thick;
    return cube(thin) * thick * (1.0 / 3.0 - 0.21 * q * (1 - fourth(q) / 12));
}

int32_t bar(Dims d, bool tapered, SectionValues& s)
{
    const double b = d[1], h = d[2];
    if (b <= 0 || h <= 0)
        return 5103;
    s.A = s.endArea = b * h;
    s.I1 = cube(h) * b / 12;
    s.I2 = cube(b) * h / 12;
    s.NSM = d[3];
    // The floored width reaches only J and the points; the area and inertias above keep the bare
    // width.
    const double bj = tapered ? std::fmax(b, kFloor) : b;
    s.J = bj < h ? rectangleTorsion(bj, h) : rectangleTorsion(h, bj);
    boxPoints(s.bar, h / 2, bj / 2);
    sameBeamPoints(s);
    s.K1 = s.K2 = kFiveSixths;
    return 0;
}

// d[1] is the clear distance between the two upright walls, d[2] the thickness of both walls
// together, d[3] their height and d[4] the thickness of the crossbar.
int32_t hsection(Dims d, bool, SectionValues& s)
{
    if (d[4] >= d[3])
        return 5110;
    s.I1 = (cube(d[4]) * d[1] + cube(d[3]) * d[2]) / 12;
    // Each wall is d[2] / 2 thick with its centre d[1] / 2 + d[2] / 4 from the middle, which is
    // where the 4 and the 48 come from.
    s.I2 = cube(d[1]) * d[4] / 12 + sq(d[2] / 4 + d[1] / 2) * d[2] * d[3] + cube(d[2]) * d[3] / 48;
    s.J = (cube(d[4]) * d[1] + cube(d[2]) * d[3] / 4) / 3;
    s.NSM = d[5];
    boxPoints(s.bar, d[3] / 2, (d[1] + d[2]) / 2);
    sameBeamPoints(s);
    s.A = s.endArea = floored(d[2] * d[3] + d[4] * d[1]);
    s.K1 = kFiveSixths * d[3] * d[2] / s.A;
    s.K2 = d[4] * d[1] / s.A;
    s.CW = sq(d[1] + d[2] / 2) * cube(d[3]) * d[2] / 48;
    return 0;
}

int32_t zsection(Dims d, bool, SectionValues& s)
{
    if (d[3] >= d[4])
        return 5114;
    // Both flanges together, as d[3] is the clear height between them and d[4] the full height: 4
    // and 6 give tf = 2, so each flange is 1 thick. Flange terms below therefore carry tf / 2
    // inside their constants.
    const double tf = d[4] - d[3];
    s.I1 = cube(d[3]) * d[2] / 12 + (d[1] + d[2]) * cube(tf) / 48 + sq(d[4] + d[3]) * tf * (d[1] + d[2]) / 16;
    s.I2 = sq(d[1] + d[2]) * tf * d[1] / 4 + tf * cube(d[1]) / 12 + cube(d[2]) * d[4] / 12;
    s.J = cube(d[2]) * d[3] / 3 + (d[1] + d[2]) * cube(tf) / 12;
    s.NSM = d[5];
    setPoints(s.bar, d[4] / 2, d[2] / 2, -d[4] / 2, d[1] + d[2] / 2, -d[4] / 2, -d[2] / 2, d[4] / 2,
              -(d[1] + d[2] / 2));
    sameBeamPoints(s);
    s.A = s.endArea = floored(d[2] * d[3] + tf * (d[1] + d[2]));
    s.K1 = d[2] * d[3] / s.A;
    s.K2 = tf * d[1] / s.A;
    // Only the overhangs of length d[1] contribute, since the web is centred on both axes. The
    // upper flange points to negative z and the lower one to positive z, so both products are
    // negative.
    s.I12 = -tf * d[1] * (d[4] + d[3]) * (d[1] + d[2]) / 8;
    s.hasI12 = true;
    const double bz = d[1] + d[2] / 2, hm = (d[3] + d[4]) / 2, tz = (d[4] - d[3]) / 2;
    s.CW = sq(hm) * cube(bz) * tz * (2 * hm * d[2] + bz * tz) / std::fmax(12 * (d[2] * hm + 2 * bz * tz), kFloor);
    return 0;
}

// d[1] and d[2] are the outer width and height, d[3] and d[4] the upper and lower wall
// thicknesses, d[5] the wall on the positive z side and d[6] the one opposite.
int32_t box1(Dims d, bool tapered, SectionValues& s)
{
    if (d[3] + d[4] >= d[2])
        return 5217;
    if (d[1] <= d[5] + d[6])
        return 5117;
    const double hi = d[2] - d[3] - d[4], bi = d[1] - d[5] - d[6];
    const double A = floored((d[3] + d[4]) * bi + (d[5] + d[6]) * d[2]);
    // y0 is measured from the lower wall's mid-plane but z0 from the middle of the width, so equal
    // side walls give z0 = 0 and a thicker d[5] wall moves it to the positive side.
    const double y0 = ((d[5] + d[6]) * hi * (d[2] - d[3]) / 2 + (d[2] - (d[3] + d[4]) / 2) * d[1] * d[3]) / A;
    const double z0 = (sq(d[6]) + (d[5] - d[6]) * d[1] - sq(d[5])) * hi / (2 * A);
    // Distances from the centroid to the centres of the outer rectangle (yo) and of the hole (yi,
    // zi). The inertias and I12 are the outer rectangle's terms less the hole's.
    const double yo = y0 - (d[2] - d[4]) / 2, yi = y0 - (d[2] - d[3]) / 2, zi = z0 - (d[6] - d[5]) / 2;
    s.A = s.endArea = A;
    s.I1 = d[1] * d[2] * sq(yo) + (cube(d[2]) * d[1] - bi * cube(hi)) / 12 - sq(yi) * hi * bi;
    s.I2 = sq(z0) * d[1] * d[2] + cube(d[1]) * d[2] / 12 - hi * cube(bi) / 12 - sq(zi) * bi * hi;
    const double hm = d[2] - (d[3] + d[4]) / 2, bm = d[1] - (d[5] + d[6]) / 2;
    double den = hm * (d[5] + d[6]) * d[3] * d[4] + bm * (d[3] + d[4]) * d[5] * d[6];
    if (tapered && den < kFloor)
        den = kFloor;
    s.J = 4 * d[3] * d[4] * d[5] * d[6] * sq(hm) * sq(bm) / den;
    s.NSM = d[7];
    setPoints(s.bar, d[2] - d[4] / 2 - y0, d[1] / 2 - z0, -d[4] / 2 - y0, d[1] / 2 - z0, -d[4] / 2 - y0,
              -d[1] / 2 - z0, d[2] - d[4] / 2 - y0, -d[1] / 2 - z0);
    s.K1 = hi * (d[5] + d[6]) / A;
    s.K2 = bi * (d[3] + d[4]) / A;
    s.I12 = z0 * yo * d[1] * d[2] - zi * yi * hi * bi;
    s.hasI12 = true;
    // Shear centre from the wall terms.
    const double iw6 = cube(d[2]) * d[6] / 12 + sq(yo) * d[2] * d[6];
    const double iw5 = cube(d[2]) * d[5] / 12 + sq(yo) * d[2] * d[5];
    const double if3 = sq(z0) * d[1] * d[3] + cube(d[1]) * d[3] / 12;
    const double if4 = sq(z0) * d[1] * d[4] + cube(d[1]) * d[4] / 12;
    // Opposite walls share the shear by their stiffness, so each coordinate is a weighted place
    // between two mid-planes. The last term of ez shifts its origin from the d[6] wall to
    // mid-width, to match z0. With opposite walls equal, N1 and N2 come out 0.
    const double ey = hm * if3 / std::fmax(if3 + if4, kFloor);
    const double ez = bm * iw5 / std::fmax(iw5 + iw6, kFloor) - (d[1] - d[6]) / 2;
    setPoints(s.beam, d[2] - d[4] / 2 - ey, d[1] / 2 - ez, -d[4] / 2 - ey, d[1] / 2 - ez, -d[4] / 2 - ey,
              -d[1] / 2 - ez, d[2] - d[4] / 2 - ey, -d[1] / 2 - ez);
    s.CW = sq(ey) * d[4] * cube(d[1]) / 12 + sq(hm - ey) * d[3] * cube(d[1]) / 12 +
           sq((d[1] - d[5]) / 2 - ez) * d[5] * cube(d[2]) / 12 + sq(ez + (d[1] - d[6]) / 2) * d[6] * cube(d[2]) / 12;
    s.N1 = y0 - ey;
    s.N2 = z0 - ez;
    return 0;
}

// d[1] is the length of both arms together without the web, d[2] the web's thickness, d[3] its
// height and d[4] the arms' thickness.
int32_t cross(Dims d, bool tapered, SectionValues& s)
{
    if (d[4] >= d[3])
        return 5109;
    s.I1 = d[1] * cube(d[4]) / 12 + d[2] * cube(d[3]) / 12;
    s.I2 = (d[3] - d[4]) * cube(d[2]) / 12 + d[4] * cube(d[1] + d[2]) / 12;
    // The tapered form takes J from the outline solver.
    s.J = tapered ? 0 : (d[3] * cube(d[2]) + d[1] * cube(d[4])) / 3;
    s.NSM = d[5];
    const double arm = (d[1] + d[2]) / 2;
    setPoints(s.bar, d[3] / 2, 0, 0, arm, -d[3] / 2, 0, 0, -arm);
    sameBeamPoints(s);
    s.A = s.endArea = floored(d[2] * d[3] + d[4] * d[1]);
    // The crossing square counts in K1 and again in K2, so their sum can pass 1: dimensions 4, 1,
    // 6, 2 give A = 14, K1 = 6 / 14 = 0.429 and K2 = 10 / 14 = 0.714.
    s.K1 = d[2] * d[3] / s.A;
    s.K2 = d[4] * (d[1] + d[2]) / s.A;
    s.CW = (cube(d[2] * d[3]) + cube(d[4] * (d[1] + d[2]))) / 144;
    return 0;
}

int32_t hexagon(Dims d, bool tapered, SectionValues& s)
{
    if (tapered ? d[2] - 2 * d[1] <= 0 : 2 * d[1] >= d[2])
        return 5118;
    // A rectangle with a triangle of length d[1] at each end, d[2] being the width from tip to tip
    // and d[3] the height. The two triangles together equal one rectangle of length d[1], hence
    // d[2] - d[1].
    s.A = s.endArea = (d[2] - d[1]) * d[3];
    s.I1 = d[1] * cube(d[3]) / 24 + (d[2] - 2 * d[1]) * cube(d[3]) / 12;
    s.I2 = d[3] * d[1] * sq(d[2] / 2 - 2 * d[1] / 3) + cube(d[1]) * d[3] / 18 + cube(d[2] - 2 * d[1]) * d[3] / 12;
    s.J = 0.133 * sq(d[3]) * s.A;
    s.NSM = d[4];
    setPoints(s.bar, d[3] / 2, 0, -d[3] / 2, 0, 0, d[2] / 2, 0, -d[2] / 2);
    sameBeamPoints(s);
    if (!tapered && d[2] - 2 * d[1] <= 0) {
        s.partial = true;
        return 5118;
    }
    // The logarithm needs d[2] above 2 * d[1], which the first test ensures. Widths 1 and 4 give r
    // = 4, sr = 2 and L = ln 2 = 0.693.
    const double r = d[2] / d[1], sr = r - 2, L = std::log(d[2] / (d[2] - 2 * d[1]));
    const double s2 = sq(sr), s3 = cube(sr), s4 = fourth(sr), s5 = s4 * sr, s6 = s5 * sr;
    const double Q = ((r - 1) / sq(2 * r - 3)) *
                     (31 * d[2] / 10 / d[1] - 31.0 / 6.0 + 1.375 * s2 - (19.0 / 12.0) * s3 +
                      s4 * (1.125 * L - 0.6875) + s5 * (0.375 * L - 0.0625) + 0.03125 * L * s6);
    const double S = cube(r) - 3 * sq(r) + 4 * r - 2, U = sq(r) / 2 - r + 2.0 / 3.0;
    const double V = ((r - 1) / sq(S)) * (0.45 * s5 + 4.5 * sq(r) + 16.0 / 3.0 - 9.6 * r + 9 * sr * sq(U) -
                                          s3 * (1.5 * sq(r) - 3 * r + 2));
    // Q and V are the reciprocals of the factors, so they are kept off zero before dividing. For r
    // = 4, Q is 1.110 and V is 1.111, giving K1 = 0.901 and K2 = 0.9.
    s.K1 = 1 / (Q < kFloor ? kFloor : Q);
    s.K2 = 1 / (V < kFloor ? kFloor : V);
    return 0;
}

// d[1] is the full height, d[2] the one thickness used throughout, d[3] the outer width of the top
// and d[4] the width of each brim beyond the sides.
int32_t hat(Dims d, bool tapered, SectionValues& s)
{
    if (2 * d[2] >= d[3])
        return 5219;
    if (d[1] <= 2 * d[2])
        return 5119;
    const double A = floored((d[3] + 2 * (d[1] + d[4] - d[2])) * d[2]);
    // Distance of the centroid below the top's mid-plane. Dimensions 5, 1, 6, 2 give A = 18 and yh
    // = 9 * 4 / 18 = 2, so the bar points lie at 2.5 for the top and -2.5 for the brims.
    const double yh = (2 * d[4] + d[1]) * (d[1] - d[2]) * d[2] / A;
    const double top = d[3] - 2 * d[2];
    s.A = s.endArea = A;
    s.I1 = sq((d[1] - d[2]) - yh) * 2 * d[4] * d[2] + sq(yh - (d[1] - d[2]) / 2) * 2 * d[2] * d[1] +
           (cube(d[2]) * d[4] + cube(d[1]) * d[2]) / 6 + sq(yh) * top * d[2] + top * cube(d[2]) / 12;
    s.I2 = (cube(d[4]) * d[2] + cube(d[2]) * d[1]) / 6 + cube(top) * d[2] / 12 +
           (sq(d[3] - d[2]) * d[1] * d[2] + sq(d[3] + d[4]) * d[2] * d[4]) / 2;
    s.J = (2 * cube(d[2]) * d[4] + 2 * cube(d[2]) * d[1] + top * cube(d[2])) / 3;
    s.NSM = d[5];
    const double brim = yh - (d[1] - d[2] / 2), brimZ = d[3] / 2 + d[4];
    setPoints(s.bar, d[2] / 2 + yh, d[3] / 2, brim, brimZ, brim, -brimZ, d[2] / 2 + yh, -d[3] / 2);
    // The tapered form keeps the height and the top width off zero.
    const double a = tapered ? std::fmax(d[1], kFloor) : d[1];
    const double c = tapered ? std::fmax(d[3], kFloor) : d[3];
    s.K1 = 2 * d[2] * (a - 2 * d[2]) / A;
    s.K2 = d[2] * (2 * d[4] + c - 2 * d[2]) / A;
    // About the shear centre.
    const double es = d[1] * (6 * d[4] * sq(d[3]) + 3 * d[1] * sq(d[3]) - 8 * cube(d[4])) /
                      std::fmax(12 * sq(d[4]) * d[3] + 8 * cube(d[4]) + 6 * sq(d[3]) * d[4] +
                                    6 * d[1] * sq(d[3]) + cube(d[3]),
                                kFloor);
    const double brimS = -es - (d[1] - d[2] / 2);
    setPoints(s.beam, d[2] / 2 - es, d[3] / 2, brimS, brimZ, brimS, -brimZ, d[2] / 2 - es, -d[3] / 2);
    const double ca = std::fmax(d[1], kFloor), cc = std::fmax(d[3], kFloor);
    s.CW = d[2] * ((2 * sq(d[4]) / cc + cc / 6 + ca + d[4]) * sq(es) * sq(cc) / 2 +
                   2 * cube(d[4]) * sq(ca + es) / 3 +
                   (ca / 3 + d[4] - es - 2 * es * d[4] / ca - 2 * sq(d[4]) / cc) * sq(ca) * sq(cc) / 2);
    // The shear centre is taken es above the top's mid-plane and the centroid lies yh below it, so
    // the offset is the negative sum. In the example above es = 4540 / 2080 = 2.183 and N1 =
    // -4.183.
    s.N1 = -(es + yh);
    return 0;
}

int32_t t1(Dims d, bool, SectionValues& s)
{
    if (d[4] >= d[1])
        return 5111;
    const double A = floored(d[1] * d[3] + d[4] * d[2]);
    // The flange stands along y and the web runs towards negative z, so z1 is negative. Dimensions
    // 4, 3, 1, 1 give A = 7 and z1 = -4 * 3 / 14 = -0.857 from the flange's mid-line.
    const double z1 = -(d[3] + d[2]) * d[2] * d[4] / (2 * A);
    s.A = s.endArea = A;
    s.I1 = (cube(d[1]) * d[3] + d[2] * cube(d[4])) / 12;
    s.I2 = sq((d[2] + d[3]) / 2 + z1) * d[2] * d[4] + sq(z1) * d[3] * d[1] + (cube(d[2]) * d[4] + cube(d[3]) * d[1]) / 12;
    s.J = (cube(d[4]) * d[2] + cube(d[3]) * d[1]) / 3;
    s.NSM = d[5];
    const double zt = d[3] / 2, zb = -(d[3] / 2 + d[2]);
    setPoints(s.bar, 0, zt - z1, -d[1] / 2, zt - z1, 0, zb - z1, d[1] / 2, zt - z1);
    // About the flange mid-line on the web's mid-line.
    setPoints(s.beam, 0, zt, -d[1] / 2, zt, 0, -(d[2] + d[3] / 2), d[1] / 2, zt);
    s.K1 = d[1] * d[3] / A;
    s.K2 = d[2] * d[4] / A;
    s.CW = cube(d[3] * d[1]) / 144 + cube(d[4] * (d[2] + d[3] / 2)) / 36;
    s.N2 = z1;
    return 0;
}

int32_t i1(Dims d, bool, SectionValues& s)
{
    if (d[3] >= d[4])
        return 5112;
    // As in the Z section, tf is both flanges together, from the full height d[4] less the clear
    // height d[3]. d[1] is the overhang of both sides together, so each flange is d[1] + d[2]
    // wide.
    const double tf = d[4] - d[3];
    s.I1 = sq(d[4] + d[3]) * tf * (d[1] + d[2]) / 16 + cube(d[3]) * d[2] / 12 + (d[1] + d[2]) * cube(tf) / 48;
    s.I2 = (cube(d[2]) * d[3] + tf * cube(d[1] + d[2])) / 12;
    s.J = ((d[3] + d[4]) * cube(d[2]) + (d[1] + d[2]) * cube(tf) / 2) / 6;
    s.NSM = d[5];
    boxPoints(s.bar, d[4] / 2, (d[1] + d[2]) / 2);
    sameBeamPoints(s);
    s.A = s.endArea = floored(d[2] * d[3] + tf * (d[1] + d[2]));
    s.K1 = d[2] * d[3] / s.A;
    s.K2 = kFiveSixths * tf * (d[1] + d[2]) / s.A;
    s.CW = sq(d[3] + d[4]) * tf * cube(d[1] + d[2]) / 192;
    return 0;
}

int32_t chan1(Dims d, bool, SectionValues& s)
{
    if (d[3] >= d[4])
        return 5113;
    const double tf = d[4] - d[3];
    const double A = floored(d[4] * d[2] + d[1] * tf);
    // Measured from the web's mid-line, with d[1] the overhang beyond the web and d[2] the web's
    // thickness. Dimensions 2.5, 1, 5, 7 describe the channel worked out above and give the same
    // 0.729.
    const double z1 = tf * (d[1] + d[2]) * d[1] / (2 * A);
    s.A = s.endArea = A;
    s.I1 = cube(d[4]) * d[2] / 12 + cube(tf) * d[1] / 48 + sq(d[4] + d[3]) * d[1] * tf / 16;
    s.I2 = sq(d[1] + d[2]) * tf * d[1] / 4 + tf * cube(d[1]) / 12 + cube(d[2]) * d[4] / 12 - sq(z1) * A;
    s.J = (2 * (d[4] + d[3]) * cube(d[2]) + (d[2] / 2 + d[1]) * cube(tf)) / 12;
    s.NSM = d[5];
    const double tip = d[2] / 2 + d[1], back = -d[2] / 2;
    setPoints(s.bar, d[4] / 2, tip - z1, -d[4] / 2, tip - z1, -d[4] / 2, back - z1, d[4] / 2, back - z1);
    s.K1 = d[3] * d[2] / A;
    s.K2 = tf * d[1] / A;
    // About the shear centre.
    const double reach = d[1] + d[2] / 2;
    // tf covers two flanges, so numerator and divisor are both twice those in channel. The example
    // gives 2 * 9 / (4 + 12) = 1.125, again as there.
    const double es = tf * sq(reach) / std::fmax((d[4] + d[3]) * d[2] / 3 + 2 * tf * (d[2] / 2 + d[1]), kFloor);
    setPoints(s.beam, d[4] / 2, d[2] / 2 + es + d[1], -d[4] / 2, d[2] / 2 + es + d[1], -d[4] / 2, es - d[2] / 2,
              d[4] / 2, es - d[2] / 2);
    s.CW = (3 * reach * tf + 2 * d[2] * (d[4] + d[3])) * tf * sq(d[3] + d[4]) * cube(reach) /
           (96 * std::fmax(6 * reach * tf + (d[4] + d[3]) * d[2], kFloor));
    s.N2 = z1 + es;
    return 0;
}

// The channel on its back: d[1] is the thickness of each leg, d[2] that of the web, d[3] the full
// height and d[4] the full width. The legs point to positive y.
int32_t chan2(Dims d, bool, SectionValues& s)
{
    if (2 * d[1] >= d[4])
        return 5215;
    if (d[3] <= d[2])
        return 5115;
    const double leg = d[3] - d[2];
    const double A = floored(d[4] * d[2] + 2 * d[1] * leg);
    // Each leg's centre lies d[3] / 2 from the web's mid-plane, and the two halves cancel the
    // factor 2. Dimensions 1, 1, 3.5, 7 give 2.5 * 3.5 / 12 = 0.729.
    const double y2 = leg * d[1] * d[3] / A;
    s.A = s.endArea = A;
    s.I1 = cube(d[2]) * d[4] / 12 + sq(d[3]) * d[1] * leg / 2 + cube(leg) * d[1] / 6 - sq(y2) * A;
    s.I2 = cube(d[4]) * d[2] / 12 + leg * cube(d[1]) / 6 + sq(d[4] - d[1]) * leg * d[1] / 2;
    s.J = ((d[4] - d[1]) * cube(d[2]) + 2 * (d[3] - d[2] / 2) * cube(d[1])) / 3;
    s.NSM = d[5];
    const double tip = d[3] - d[2] / 2, back = -d[2] / 2;
    setPoints(s.bar, tip - y2, d[4] / 2, back - y2, d[4] / 2, back - y2, -d[4] / 2, tip - y2, -d[4] / 2);
    s.K1 = 2 * d[1] * leg / A;
    s.K2 = (d[4] - 2 * d[1]) * d[2] / A;
    // About the shear centre.
    const double es = sq(tip) * d[1] / std::fmax((d[4] - d[1]) * d[2] / 3 + 2 * tip * d[1], kFloor);
    setPoints(s.beam, d[3] + es - d[2] / 2, d[4] / 2, es - d[2] / 2, d[4] / 2, es - d[2] / 2, -d[4] / 2,
              d[3] + es - d[2] / 2, -d[4] / 2);
    s.CW = (2 * d[4] * d[2] + 3 * d[3] * d[1]) * sq(d[4]) * cube(d[3]) * d[1] /
           (12 * std::fmax(d[2] * d[4] + 6 * d[1] * d[3], kFloor));
    // Both distances are positive and lie on either side of the web's mid-plane, so they add, as
    // N2 does in the other two channels.
    s.N1 = es + y2;
    return 0;
}

int32_t t2(Dims d, bool, SectionValues& s)
{
    if (d[4] >= d[1])
        return 5216;
    if (d[2] <= d[3])
        return 5116;
    const double stem = d[2] - d[3];
    const double A = floored(d[1] * d[3] + d[4] * stem);
    // The stem points to positive y, so this is the tee's offset with the sign turned: dimensions
    // 4, 5, 1, 1 give 4 * 1 * 5 / 16 = 1.25. The bar points subtract it from the flange-based
    // ones.
    const double y2 = stem * d[4] * d[2] / (2 * A);
    s.A = s.endArea = A;
    s.I1 = sq(d[2] / 2 - y2) * stem * d[4] + cube(stem) * d[4] / 12 + sq(y2) * d[3] * d[1] + cube(d[3]) * d[1] / 12;
    s.I2 = cube(d[1]) * d[3] / 12 + stem * cube(d[4]) / 12;
    s.J = ((d[2] - d[3] / 2) * cube(d[4]) + cube(d[3]) * d[1]) / 3;
    s.NSM = d[5];
    // About the flange mid-plane on the stem's mid-line.
    const double tip = d[2] - d[3] / 2, back = -d[3] / 2;
    setPoints(s.beam, tip, d[4] / 2, back, d[1] / 2, back, -d[1] / 2, tip, -d[4] / 2);
    setPoints(s.bar, tip - y2, d[4] / 2, back - y2, d[1] / 2, back - y2, -d[1] / 2, tip - y2, -d[4] / 2);
    s.K1 = stem * d[4] / A;
    s.K2 = d[3] * d[1] / A;
    s.CW = cube(d[3] * d[1]) / 144 + cube(d[4] * (d[2] - d[3] / 2)) / 36;
    s.N1 = y2;
    return 0;
}

// Rows are picked by the numeric value of SectionKind, so their order must match that enumeration.
// The first number is the count of dimensions, and the body reads NSM one subscript later: ibeam
// has 6 and reads d[7].
const SectionType kTypes[] = {
    {rod, 1, 1},   {tube, 2, 1},  {angle, 4, 1},   {ibeam, 6, 1}, {channel, 4, 1}, {tee, 4, 1},  {box, 4, 1},
    {bar, 2, 1},   {hsection, 4, 1}, {zsection, 4, 1}, {box1, 6, 1}, {cross, 4, 1}, {hexagon, 3, 1},
    {hat, 4, 1},   {t1, 4, 2},    {i1, 4, 1},      {chan1, 4, 1}, {chan2, 4, 1},  {t2, 4, 4},
};

}  // namespace

// There is no range check, so kind must be one of the enumerators that has a row. The reference
// stays valid for the life of the program.
const SectionType& sectionType(SectionKind kind)
{
    return kTypes[static_cast<int32_t>(kind)];
}

}  // namespace beams
