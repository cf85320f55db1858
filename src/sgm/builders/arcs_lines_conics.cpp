// Arc (104), StraightLine (106) and Conic (107) blobs, and the conic's
// classification and standard position.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "sgm/db/surface_refit.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kArc = 104, kLine = 106, kConic = 107, kAnglesCompany = 22058;
constexpr float kTwoPi = 6.2831855f, kPi = 3.1415927f;

// Moves an atan2 result into the range 0 to 2 pi by one added turn: -1.571 becomes 4.712.
float Positive(float angle) { return angle < 0 ? angle + kTwoPi : angle; }

void SetReals(int32_t* blob, int32_t word, std::initializer_list<float> values) {
  for (float v : values) SetBlobReal(blob, word++, v);
}

} // namespace

extern "C" {

void GEO_BUILD_ARC(const float* z, const float* centre, const float* start, const float* end, const int32_t* xform,
                   const float* matrix, const int32_t* company, int32_t* blob) {
  const int32_t type = kArc;
  int32_t data = 0;
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &data, blob);
  blob[1] = 27;
  const float dx = start[0] - centre[0], dy = start[1] - centre[1];
  // The radius comes from the start point alone; the end point gives only its direction.
  const float radius = std::sqrt(dx * dx + dy * dy);
  const float s = Positive(std::atan2(dy, dx));
  float e = Positive(std::atan2(end[1] - centre[1], end[0] - centre[0]));
  // Ends at the same angle mean a full circle, not an empty arc.
  if (std::fabs(e - s) <= 1e-4f) e = s + kTwoPi;
  // Keeps the end after the start so that the arc runs with increasing angle: 4.712 to 1.571 is
  // stored as 4.712 to 7.854.
  if (e < s) e = e + kTwoPi;
  SetReals(blob, 21, {*z, centre[0], centre[1], radius, s, e});
}

void GEO_BUILD_ARC_FROM_ANGLES(float* axis1, float* axis2, const float* centre, const float* a1, const float* a2,
                               const float* r, const int32_t* xform, const float* matrix, int32_t* blob,
                               int32_t* status) {
  float normal[3] = {axis1[1] * axis2[2] - axis1[2] * axis2[1], axis1[2] * axis2[0] - axis1[0] * axis2[2],
                     axis1[0] * axis2[1] - axis1[1] * axis2[0]};
  float frame[12];
  GEO_FRAME_FROM_AXES(centre, axis1, axis2, normal, frame, status);
  if (*status != 0) return;
  if (*xform != 0) MATH_XFORM_COMPOSE(matrix, frame, frame);
  // The arc is given in the frame's own plane around 0, so the centre enters only through the
  // frame. Going through points reduces the angles to one turn: 0 and 4 pi come out as a full
  // circle.
  const float start[2] = {*r * std::cos(*a1), *r * std::sin(*a1)};
  const float end[2] = {*r * std::cos(*a2), *r * std::sin(*a2)};
  const float zero = 0, origin[2] = {0, 0};
  const int32_t placed = 1, company = kAnglesCompany;
  GEO_BUILD_ARC(&zero, origin, start, end, &placed, frame, &company, blob);
}

void GEO_BUILD_STRAIGHT_LINE(const float* start, const float* end, const int32_t* xform, const float* matrix,
                             const int32_t* company, int32_t* blob) {
  const int32_t type = kLine;
  int32_t data = 0;
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &data, blob);
  blob[1] = 27;
  std::memcpy(blob + 21, start, 3 * sizeof(float));
  std::memcpy(blob + 24, end, 3 * sizeof(float));
}

void CONIC_PARAMS(float* def, int32_t* kind, float* standard, float* x0, float* y0, float* theta, int32_t* status) {
  *status = 1;
  *kind = 0;
  // Divides the coefficients by |F| in the caller's array, so F becomes 1 or -1 with its sign
  // kept: x² + y² - 4 = 0 turns into 0.25, 0, 0.25, 0, 0, -1. An F within 1e-6 of zero leaves them
  // as they are.
  if (std::fabs(def[5]) > 1e-6f) {
    const float f = std::fabs(def[5]);
    for (int i = 0; i < 6; ++i) def[i] /= f;
  }
  std::memcpy(standard, def, 11 * sizeof(float));
  const long double A = def[0], B = def[1], C = def[2], D = def[3], E = def[4], F = def[5];
  // q1 is the determinant of the conic's symmetric 3 x 3 matrix, q2 that of its quadratic part and
  // q3 the trace of that part. The circle above gives -0.0625, 0.0625 and 0.5: q2 is positive and
  // q1 and q3 differ in sign, so it is a real ellipse, kind 1.
  const double q1 =
      static_cast<double>(A * (C * F - E * E / 4) - (B / 4) * (B * F - D * E / 2) + (D / 4) * (B * E / 2 - C * D));
  const double q2 = static_cast<double>(A * C - B * B / 4);
  const long double q3 = A + C;
  // A zero determinant is a degenerate conic, such as a pair of lines; x0, y0 and theta are not
  // set on this return.
  if (q1 == 0) return;
  if (q2 > 0) {
    if ((q1 > 0 && q3 > 0) || (q1 < 0 && q3 < 0)) return; // imaginary ellipse
    *kind = 1;
  } else {
    *kind = q2 < 0 ? 2 : 3;
  }
  *status = 0;

  double a = def[0], c = def[2], d = def[3], e = def[4];
  const double f = def[5];
  *theta = 0;
  if (def[1] != 0) {
    // The turn that removes the xy term: tan 2t = B / (A - C). Equal A and C give an infinite
    // quotient, for which atan still yields a turn of pi/4 in size.
    double t = 0.5 * std::atan(double(def[1]) / (double(def[0]) - def[2]));
    if (t < -1e-5) t = t + 1.5707963267948966;
    *theta = static_cast<float>(t);
    const double s = std::sin(t), k = std::cos(t), b = def[1];
    a = def[0] * k * k + b * s * k + def[2] * s * s;
    c = def[0] * s * s - b * s * k + def[2] * k * k;
    d = def[3] * k + def[4] * s;
    e = def[4] * k - def[3] * s;
    // The end points must follow the axes; reading them from def keeps both old coordinates at
    // hand while standard is overwritten.
    for (int p : {7, 9}) {
      const double X = def[p], Y = def[p + 1];
      standard[p] = static_cast<float>(X * k + Y * s);
      standard[p + 1] = static_cast<float>(-X * s + Y * k);
    }
  }
  standard[0] = static_cast<float>(a);
  standard[1] = 0;
  standard[2] = static_cast<float>(c);
  a = standard[0];
  c = standard[2];
  d = static_cast<float>(d);
  e = static_cast<float>(e);
  double cx = 0, cy = 0, ff = 0;
  if (*kind != 3) {
    const double delta = -4 * a * c;
    if (delta == 0) {
      *status = 1;
      cx = cy = 0;
      ff = f;
      standard[3] = static_cast<float>(d);
      standard[4] = static_cast<float>(e);
    } else {
      // The centre is where the linear terms vanish, and ff is the conic's value there. For x² +
      // y² - 2x - 3 = 0, divided by 3, it is (1, 0) with ff = -4/3, so -F/A = 4 and the radius is
      // 2.
      cx = 2 * c * d / delta;
      cy = 2 * a * e / delta;
      ff = a * cx * cx + c * cy * cy + d * cx + e * cy + f;
      standard[3] = standard[4] = 0;
    }
  } else if (a == 0) {
    // The vertex becomes the origin, which leaves c y² + d x = 0 without a constant term.
    cy = -e / (2 * c);
    cx = e * e / (4 * c * d) - f / d;
    standard[3] = static_cast<float>(d);
    standard[4] = 0;
  } else {
    cx = -d / (2 * a);
    cy = d * d / (4 * a * e) - f / e;
    standard[3] = 0;
    standard[4] = static_cast<float>(e);
  }
  standard[5] = static_cast<float>(ff);
  *x0 = static_cast<float>(cx);
  *y0 = static_cast<float>(cy);
  // Comes after the turn, because x0 and y0 are measured in the turned axes.
  for (int p : {7, 9}) {
    standard[p] -= *x0;
    standard[p + 1] -= *y0;
  }
}

void GEO_BUILD_CONIC(float* def, const int32_t* xform, const float* matrix, const int32_t* company, int32_t* blob,
                     int32_t* status) {
  *status = 0;
  const int32_t type = kConic;
  int32_t data = 0;
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &data, blob);
  int32_t kind = 0;
  float st[11], x0 = 0, y0 = 0, theta = 0;
  CONIC_PARAMS(def, &kind, st, &x0, &y0, &theta, status);
  if (kind == 0 || *status != 0) {
    *status = 1;
    return;
  }
  blob[21] = kind;
  SetBlobReal(blob, 22, st[6]);
  const float ct = std::cos(theta), mst = -std::sin(theta);
  const float A = st[0], C = st[2], D = st[3], E = st[4], F = st[5];
  const float X1 = st[7], Y1 = st[8], X2 = st[9], Y2 = st[10];
  if (kind == 1) {
    const float a = std::sqrt(-F / A), b = std::sqrt(-F / C);
    // The negated comparison also catches a NaN from the square root of a negative number.
    if (!(a > 0) || !(b > 0)) {
      *status = 1;
      return;
    }
    const float p1 = Positive(std::atan2(Y1 / b, X1 / a));
    float p2 = Positive(std::atan2(Y2 / b, X2 / a));
    if (std::fabs(p1 - p2) < 1e-6f) p2 = p1 + kTwoPi;
    if (p2 < p1) p2 = p2 + kTwoPi;
    SetReals(blob, 23, {a, b, p1, p2, x0, y0, ct, mst});
    blob[1] = 31;
  } else if (kind == 2) {
    // A F and C F must have opposite signs: a negative A F puts the branches along X, a positive
    // one along Y.
    const bool alongX = A * F < 0 && C * F > 0;
    if (!alongX && !(A * F > 0 && C * F < 0)) {
      *status = 1;
      return;
    }
    const float a = alongX ? std::sqrt(-F / A) : std::sqrt(F / A);
    const float b = alongX ? std::sqrt(F / C) : std::sqrt(-F / C);
    // An end on the other branch lies half a turn further on.
    auto param = [&](float X, float Y) {
      // atan alone reaches just the positive branch. With a = b = 1 along X, the end (-1.414, 1)
      // first gets 0.785, which would mean X = 1.414, so pi is added to give 3.927.
      float p = alongX ? std::atan(Y / b) : std::atan(X / a);
      const float along = alongX ? X : Y, branch = (alongX ? a : b) / std::cos(p);
      if ((along < 0 && branch > 0) || (along > 0 && branch < 0)) p = p + kPi;
      return p;
    };
    SetReals(blob, 23, {a, b, param(X1, Y1), param(X2, Y2), x0, y0, ct, mst, alongX ? -1.0f : 1.0f});
    blob[1] = 32;
  } else {
    // The end coordinates serve as the parameter range, and words 25 to 28 hold the t² and t
    // factors of X, then of Y. For y = x² these are 0, 1, 1, 0.
    if (A != 0)
      SetReals(blob, 23, {X1, X2, 0, 1, -A / E, 0});
    else
      SetReals(blob, 23, {Y1, Y2, -C / D, 0, 0, 1});
    SetReals(blob, 29, {x0, y0, ct, mst});
    blob[1] = 33;
  }
}

} // extern "C"
