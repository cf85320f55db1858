// Mass properties of curves, surfaces, solids and of the solid bounded by a
// list of surfaces: integrands paired with the integrators, and the shared
// post-processing into totals, centroids and packed inertia tensors.
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int32_t kOne = 1;

// The three measures below are the weight w of every integrand here: speed gives arc length, the
// normal's length gives area and the Jacobian gives volume. They carry no Gauss weight, which the
// integrators apply themselves.
float Norm(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The measure of a sample: |dP/dt| of a curve, |Pu x Pv| of a surface,
// |Pu . (Pv x Pw)| of a solid.
float CurveSpeed(const float* s) { return Norm(s + 3); }
// Pu sits at floats 6-8 and Pv at 9-11 of a surface sample, not right behind the point as in a
// solid's sample. The result is not normalised: its length is the area element and its sign
// follows the parameter directions, which the volume integrands below depend on.
void SurfaceNormal(const float* s, float* n) { VEC_CROSS_N(&kOne, s + 6, s + 9, n); }
float SurfaceArea(const float* s) {
  float n[3];
  SurfaceNormal(s, n);
  return Norm(n);
}
float SolidJacobian(const float* s) {
  float j = 0;
  CB_SOL_VOLUME(s, &j);
  return j;
}

// Moments: (x w, y w, z w, w).
void Moments(const float* p, float w, float* values) {
  // The total goes last, so that Divide can take values 0-2 as numerators and value 3 as
  // denominator.
  for (int k = 0; k < 3; ++k) values[k] = p[k] * w;
  values[3] = w;
}
// Inertia integrands: (xy, xz, yz, y^2 + z^2, x^2 + z^2, x^2 + y^2) w.
void Inertia(const float* p, float w, float* values) {
  // Products come first and sums of squares last; INERTIA_TENSOR_PACK reads the six by these
  // positions, so CB_CRV_INERTIA and CB_SRF_VOLUME_INERTIA fill the same order.
  const float x = p[0], y = p[1], z = p[2];
  const float v[6] = {x * y, x * z, y * z, y * y + z * z, x * x + z * z, x * x + y * y};
  for (int k = 0; k < 6; ++k) values[k] = v[k] * w;
}

// Revolved centroid about axis A at radius |x_R| (0-based axes).
template <int A, int R>
void RevCentroid(const float* p, float w, float* values) {
  // The absolute value lets a profile lie on either side of the axis. The 2 pi of a full turn is
  // left out of both values, as it cancels in the centroid's quotient.
  const float r = std::fabs(p[R]);
  values[0] = p[A] * r * w;
  values[1] = r * w;
}
// Revolved inertia about axis H; R < 0: the distance from the axis.
template <int H, int R>
void RevInertia(const float* p, float w, float* values) {
  // R must be tested at compile time, because p[R] with R = -1 would index in front of the sample.
  float r = 0;
  if constexpr (R < 0) {
    const int a = (H + 1) % 3, b = (H + 2) % 3;
    r = std::sqrt(p[a] * p[a] + p[b] * p[b]);
  } else {
    r = std::fabs(p[R]);
  }
  const float h = p[H];
  const float r3 = r * r * r;
  // The first value belongs to the axis itself, the second to the two axes across it;
  // REVOLVED_MOMENT_TERMS adds 2 pi and pi. A ring with r = 2, h = 1, w = 1 gives 8 and 8 + 2 * 2
  // * 1 = 12, thus 16 pi about the axis and 12 pi across it. That agrees with its measure 4 pi
  // times r^2 = 4 and times r^2 / 2 + h^2 = 3.
  values[0] = r3 * w;
  values[1] = (r3 + 2 * r * h * h) * w;
}

void Zero(float* v, int n) {
  for (int k = 0; k < n; ++k) v[k] = 0;
}

// Which member of a revolved family (i, j) names, or -1.
int CentroidMember(int32_t i, int32_t j) {
  // Axes count from 1, and the position of a pair is the index into kCurveCentroid and
  // kSurfaceCentroid, so the three tables must keep one order. (2, 3) gives 3, the YZ integrand;
  // (2, 2) gives -1, since the radius cannot run along the axis.
  constexpr int kPairs[6][2] = {{1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}};
  for (int k = 0; k < 6; ++k)
    if (kPairs[k][0] == i && kPairs[k][1] == j) return k;
  return -1;
}
int InertiaMember(int32_t i, int32_t j) {
  // As above for kCurveInertia and kSurfaceInertia, with j = 0 for the true distance from axis i
  // instead of one coordinate: (2, 0) gives 3, the Y integrand.
  constexpr int kPairs[9][2] = {{1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 3}, {3, 0}, {3, 1}, {3, 2}};
  for (int k = 0; k < 9; ++k)
    if (kPairs[k][0] == i && kPairs[k][1] == j) return k;
  return -1;
}

} // namespace

extern "C" {

// Each use defines a curve and a surface integrand that differ only in their measure. The function
// argument is wrapped in parentheses at the uses because the comma between its template arguments
// would otherwise split it into two macro arguments.
#define F7_CRV_REV(kind, s, fn)                                                                            \
  void CB_CRV_REV_##kind##_##s(const float* sample, const float*, const int32_t*, float* values) {          \
    fn(sample, CurveSpeed(sample), values);                                                                 \
  }                                                                                                         \
  void CB_SRF_REV_##kind##_##s(const float* sample, float* values) { fn(sample, SurfaceArea(sample), values); }

F7_CRV_REV(CENTROID, XY, (RevCentroid<0, 1>))
F7_CRV_REV(CENTROID, XZ, (RevCentroid<0, 2>))
F7_CRV_REV(CENTROID, YX, (RevCentroid<1, 0>))
F7_CRV_REV(CENTROID, YZ, (RevCentroid<1, 2>))
F7_CRV_REV(CENTROID, ZX, (RevCentroid<2, 0>))
F7_CRV_REV(CENTROID, ZY, (RevCentroid<2, 1>))
F7_CRV_REV(INERTIA, X, (RevInertia<0, -1>))
F7_CRV_REV(INERTIA, XY, (RevInertia<0, 1>))
F7_CRV_REV(INERTIA, XZ, (RevInertia<0, 2>))
F7_CRV_REV(INERTIA, Y, (RevInertia<1, -1>))
F7_CRV_REV(INERTIA, YX, (RevInertia<1, 0>))
F7_CRV_REV(INERTIA, YZ, (RevInertia<1, 2>))
F7_CRV_REV(INERTIA, Z, (RevInertia<2, -1>))
F7_CRV_REV(INERTIA, ZX, (RevInertia<2, 0>))
F7_CRV_REV(INERTIA, ZY, (RevInertia<2, 1>))
#undef F7_CRV_REV

void CB_CRV_MOMENTS(const float* sample, const float* other, const int32_t* mode, float* values) {
  // Mode 0 is a point of the curve with its derivative; mode 1 is the straight segment from sample
  // to other, taken whole. Any other mode leaves values untouched.
  if (*mode == 0) {
    Moments(sample, CurveSpeed(sample), values);
  } else if (*mode == 1) {
    // Coordinates are linear along a segment, so midpoint times length is the exact moment:
    // (0,0,0) to (2,0,0) gives m = (1,0,0), length 2 and the values 2, 0, 0, 2.
    const float m[3] = {0.5f * (sample[0] + other[0]), 0.5f * (sample[1] + other[1]), 0.5f * (sample[2] + other[2])};
    const float e[3] = {other[0] - sample[0], other[1] - sample[1], other[2] - sample[2]};
    Moments(m, Norm(e), values);
  }
}

// Unlike the moments, these integrands are quadratic along a segment, so midpoint times length
// would not be exact and mode 1 takes the integrals from CB_SEGMENT_MOMENTS.
void CB_CRV_INERTIA(const float* sample, const float* other, const int32_t* mode, float* values) {
  if (*mode == 0) {
    Inertia(sample, CurveSpeed(sample), values);
  } else if (*mode == 1) {
    // The segment's exact integrals: products from words 4-6, squares of
    // pairs from words 11-13 of the moment set.
    float set[13];
    CB_SEGMENT_MOMENTS(sample, other, mode, set);
    const float v[6] = {set[3], set[4], set[5], set[10], set[11], set[12]};
    for (int k = 0; k < 6; ++k) values[k] = v[k];
  }
}

// Divergence theorem: P / 3 has divergence 1, so its flux through a closed surface is the enclosed
// volume. The sum is a volume only when the surfaces close up and their normals all point outward;
// with all normals inward it comes out negative. On a unit sphere P . n is 1, giving 4 pi / 3.
void CB_SRF_VOLUME(const float* s, float* values) {
  float n[3];
  SurfaceNormal(s, n);
  values[0] = (s[0] * n[0] + s[1] * n[1] + s[2] * n[2]) / 3;
}

// Each value is the flux of a field along one axis whose divergence is the wanted integrand: (0,
// xy, 0) gives x, (xy, 0, 0) gives y, (xz, 0, 0) gives z and (x, 0, 0) gives 1. The order is thus
// that of Moments, and Divide applies unchanged.
void CB_SRF_VOLUME_MOMENTS(const float* s, float* values) {
  float n[3];
  SurfaceNormal(s, n);
  const float x = s[0], y = s[1], z = s[2];
  values[0] = x * y * n[1];
  values[1] = x * y * n[0];
  values[2] = x * z * n[0];
  values[3] = x * n[0];
}

// The same flux method for the six inertia integrands: xyz along z has divergence xy, along y xz,
// along x yz, and x (y^2 + z^2) along x has y^2 + z^2. The order matches Inertia.
void CB_SRF_VOLUME_INERTIA(const float* s, float* values) {
  float n[3];
  SurfaceNormal(s, n);
  const float x = s[0], y = s[1], z = s[2], xyz = x * y * z;
  values[0] = xyz * n[2];
  values[1] = xyz * n[1];
  values[2] = xyz * n[0];
  values[3] = x * (y * y + z * z) * n[0];
  values[4] = y * (x * x + z * z) * n[1];
  values[5] = z * (x * x + y * y) * n[2];
}

void CB_SRF_MOMENTS(const float* s, float* values) { Moments(s, SurfaceArea(s), values); }
void CB_SRF_INERTIA(const float* s, float* values) { Inertia(s, SurfaceArea(s), values); }
void CB_SOL_MOMENTS(const float* s, float* values) { Moments(s, SolidJacobian(s), values); }
void CB_SOL_INERTIA(const float* s, float* values) { Inertia(s, SolidJacobian(s), values); }

// A divisor of 0 or less returns -1 and leaves b unwritten, so a caller that needs defined output
// must fill b first. A divisor that is not a number passes the test and spreads into b.
int32_t VEC_DIVIDE_N(const float* a, const float* s, const int32_t* n, float* b) {
  if (*s <= 0) return -1;
  for (int32_t k = 0; k < *n; ++k) b[k] = a[k] / *s;
  return 0;
}

// The packed tensor is the upper triangle by rows: xx, xy, xz, yy, yz, zz, with the products
// negated. Density 2 and a = (1, 2, 3, 4, 5, 6) give (8, -2, -4, 10, -6, 12). The local copy lets
// a and tensor be the same array.
void INERTIA_TENSOR_PACK(const float* a, const float* density, float* tensor) {
  const float d = *density;
  const float t[6] = {d * a[3], -d * a[0], -d * a[1], d * a[4], -d * a[2], d * a[5]};
  for (int k = 0; k < 6; ++k) tensor[k] = t[k];
}

// Slots count from 1; 1, 4 and 6 are the diagonal of the packed tensor. The first of a row is the
// revolution axis i, the other two the axes across it, which are equal by symmetry. The products
// vanish for a full turn. An i outside 1 to 3 leaves tensor as it was.
void REVOLVED_MOMENT_TERMS(const float* a, const float* density, const int32_t* i, float* tensor) {
  constexpr int kSlots[3][3] = {{1, 4, 6}, {4, 1, 6}, {6, 1, 4}};
  if (*i < 1 || *i > 3) return;
  const int* slot = kSlots[*i - 1];
  tensor[1] = tensor[2] = tensor[4] = 0;
  tensor[slot[0] - 1] = 2 * kPi * *density * a[0];
  tensor[slot[1] - 1] = tensor[slot[2] - 1] = kPi * *density * a[1];
}

} // extern "C"

namespace {

// Indexed by CentroidMember, as is the surface table below; the inertia tables go with
// InertiaMember. A reordered entry would silently integrate about another axis.
constexpr CurveIntegrand kCurveCentroid[6] = {CB_CRV_REV_CENTROID_XY, CB_CRV_REV_CENTROID_XZ, CB_CRV_REV_CENTROID_YX,
                                              CB_CRV_REV_CENTROID_YZ, CB_CRV_REV_CENTROID_ZX, CB_CRV_REV_CENTROID_ZY};
constexpr SurfaceIntegrand kSurfaceCentroid[6] = {CB_SRF_REV_CENTROID_XY, CB_SRF_REV_CENTROID_XZ,
                                                  CB_SRF_REV_CENTROID_YX, CB_SRF_REV_CENTROID_YZ,
                                                  CB_SRF_REV_CENTROID_ZX, CB_SRF_REV_CENTROID_ZY};
constexpr CurveIntegrand kCurveInertia[9] = {CB_CRV_REV_INERTIA_X,  CB_CRV_REV_INERTIA_XY, CB_CRV_REV_INERTIA_XZ,
                                             CB_CRV_REV_INERTIA_Y,  CB_CRV_REV_INERTIA_YX, CB_CRV_REV_INERTIA_YZ,
                                             CB_CRV_REV_INERTIA_Z,  CB_CRV_REV_INERTIA_ZX, CB_CRV_REV_INERTIA_ZY};
constexpr SurfaceIntegrand kSurfaceInertia[9] = {CB_SRF_REV_INERTIA_X,  CB_SRF_REV_INERTIA_XY, CB_SRF_REV_INERTIA_XZ,
                                                 CB_SRF_REV_INERTIA_Y,  CB_SRF_REV_INERTIA_YX, CB_SRF_REV_INERTIA_YZ,
                                                 CB_SRF_REV_INERTIA_Z,  CB_SRF_REV_INERTIA_ZX, CB_SRF_REV_INERTIA_ZY};

constexpr int32_t kWeightedOrder = 9;
constexpr int32_t kNoClose = 0;

// moments = values 1-3, total = value 4, centroid = moments / total.
int32_t Divide(const float* values, float* moments, float* total, float* centroid) {
  for (int k = 0; k < 3; ++k) moments[k] = values[k];
  *total = values[3];
  const int32_t three = 3;
  // moments and total are set even when this returns -1 for a total of 0 or less; only centroid
  // then stays unwritten.
  return VEC_DIVIDE_N(moments, total, &three, centroid);
}

// Axis i's moment and the total from (q1, q2); the others 0.
int32_t RevolvedCentroid(const float* q, int32_t i, float* moments, float* total, float* centroid) {
  // Zeroing comes first, so centroid is all zeros, not unwritten, when the division is refused. i
  // must be 1 to 3, which the callers ensure by looking the pair up in CentroidMember before
  // integrating.
  Zero(moments, 3);
  Zero(centroid, 3);
  moments[i - 1] = q[0];
  *total = q[1];
  return VEC_DIVIDE_N(q, total, &kOne, centroid + i - 1);
}

// Integrators over one curve, surface or solid with n values.
void Curve(const int32_t* curve, CurveIntegrand f, int32_t order, int32_t n, float* values) {
  CRV_INTEGRATE(curve, f, &order, &kOne, &kNoClose, &n, values);
}
void CurveWeighted(const int32_t* curve, CurveIntegrand f, const int32_t* field, const float* transform, int32_t n,
                   float* values) {
  INTEGRAL_CURVE_DRIVER(curve, f, &kWeightedOrder, &kOne, &kNoClose, &n, field, transform, values);
}
// order applies to untrimmed surfaces only; SRF_INTEGRATE sends a face down its own road with a
// fixed order. kOne means one Gauss cell per cell of the subdivision.
int32_t Surface(const int32_t* surface, SurfaceIntegrand f, int32_t order, int32_t n, float* values) {
  int32_t status = 0;
  SRF_INTEGRATE(surface, f, &order, &kOne, &n, values, &status);
  return status;
}
// Here kOne makes an untrimmed surface a single cell over its whole parameter square, without
// subdivision. tol matters only for a face, where 0 or less selects 0.005.
int32_t SurfaceWeighted(const int32_t* surface, SurfaceIntegrand f, const int32_t* field, const float* transform,
                        const float* tol, int32_t n, float* values) {
  int32_t status = 0;
  INTEGRAL_SURFACE_DRIVER(surface, f, &kWeightedOrder, &kOne, &n, field, transform, tol, values, &status);
  return status;
}
// The status is not passed on because SOL_INTEGRATE sets it to 0 and to nothing else.
void Solid(const int32_t* solid, SolidIntegrand f, int32_t order, int32_t n, float* values) {
  int32_t status = 0;
  SOL_INTEGRATE(solid, f, &order, &kOne, &n, values, &status);
}

// The sums over a surface list; the first failed integration's status.
int32_t ListSums(int32_t count, const int32_t* base, const int32_t* position, SurfaceIntegrand f, int32_t order,
                 int32_t n, float* sums) {
  Zero(sums, n);
  // Room for the longest integrand used with a list, the six inertia values; a longer one needs a
  // larger array.
  float values[6];
  for (int32_t k = 0; k < count; ++k) {
    // position holds word offsets from base counted from 1, so position 1 is base itself.
    const int32_t status = Surface(base + position[k] - 1, f, order, n, values);
    // The sums then hold only the surfaces before the failed one; the callers return 1 without
    // using them.
    if (status != 0) return status;
    for (int32_t j = 0; j < n; ++j) sums[j] += values[j];
  }
  return 0;
}

} // namespace

extern "C" {

void SRF_VOLUME_DRIVER(const int32_t* surface, const int32_t* order, const int32_t* m, const int32_t* n,
                       float* result, int32_t* status) {
  SRF_INTEGRATE(surface, CB_SRF_VOLUME, order, m, n, result, status);
}

void SRF_LIST_VOLUME(const int32_t* count, const int32_t* base, const int32_t* position, float* total,
                     int32_t* status) {
  *total = 0;
  *status = 0;
  // An empty list gives total 0 and status 0. On a failure total keeps the volumes added so far,
  // so status has to be checked first.
  for (int32_t k = 0; k < *count; ++k) {
    float v = 0;
    *status = Surface(base + position[k] - 1, CB_SRF_VOLUME, 9, 1, &v);
    if (*status != 0) return;
    *total += v;
  }
}

// Returns 1 when an integration fails, with no output written, and -1 when the volume is not
// positive, for instance with inward normals; moments and volume are then set, centroid is not.
// The other centroid drivers share the -1.
int32_t SRF_LIST_MOMENTS(const int32_t* count, const int32_t* base, const int32_t* position, const int32_t* order,
                         float* moments, float* volume, float* centroid) {
  float sums[4];
  if (ListSums(*count, base, position, CB_SRF_VOLUME_MOMENTS, *order, 4, sums) != 0) return 1;
  return Divide(sums, moments, volume, centroid);
}

int32_t SRF_LIST_INERTIA(const int32_t* count, const int32_t* base, const int32_t* position, const float* density,
                         const int32_t* order, float* tensor) {
  float sums[6];
  if (ListSums(*count, base, position, CB_SRF_VOLUME_INERTIA, *order, 6, sums) != 0) return 1;
  INERTIA_TENSOR_PACK(sums, density, tensor);
  return 0;
}

int32_t CRV_MOMENTS_DRIVER(const int32_t* curve, const int32_t* order, float* moments, float* length,
                           float* centroid) {
  float v[4];
  Curve(curve, CB_CRV_MOMENTS, *order, 4, v);
  return Divide(v, moments, length, centroid);
}

// The field value multiplies each sample, so total is the field's integral along the curve rather
// than its length, and a field that sums to 0 or less yields -1.
int32_t CRV_MOMENTS_DRIVER_B(const int32_t* curve, const int32_t* field, const float* transform, float* moments,
                             float* total, float* centroid) {
  float v[4];
  CurveWeighted(curve, CB_CRV_MOMENTS, field, transform, 4, v);
  return Divide(v, moments, total, centroid);
}

int32_t SOL_MOMENTS_DRIVER(const int32_t* solid, const int32_t* order, float* moments, float* volume,
                           float* centroid) {
  float v[4];
  Solid(solid, CB_SOL_MOMENTS, *order, 4, v);
  return Divide(v, moments, volume, centroid);
}

int32_t SRF_MOMENTS_DRIVER(const int32_t* surface, const int32_t* order, float* moments, float* area,
                           float* centroid) {
  float v[4];
  if (Surface(surface, CB_SRF_MOMENTS, *order, 4, v) != 0) return 1;
  return Divide(v, moments, area, centroid);
}

int32_t SRF_MOMENTS_DRIVER_B(const int32_t* surface, const int32_t* field, const float* transform, const float* tol,
                             float* moments, float* total, float* centroid) {
  float v[4];
  if (SurfaceWeighted(surface, CB_SRF_MOMENTS, field, transform, tol, 4, v) != 0) return 1;
  return Divide(v, moments, total, centroid);
}

// A pair that names no member returns 1 before anything is integrated or written. total is the
// integral of the radius along the curve, without the factor 2 pi.
int32_t CRV_REVOLVED_CENTROID_DRIVER(const int32_t* curve, const int32_t* i, const int32_t* j, const int32_t* order,
                                     float* moments, float* total, float* centroid) {
  const int k = CentroidMember(*i, *j);
  if (k < 0) return 1;
  float q[2];
  Curve(curve, kCurveCentroid[k], *order, 2, q);
  return RevolvedCentroid(q, *i, moments, total, centroid);
}

int32_t CRV_REVOLVED_CENTROID_DRIVER_B(const int32_t* curve, const int32_t* field, const float* transform,
                                       const int32_t* i, const int32_t* j, float* moments, float* total,
                                       float* centroid) {
  const int k = CentroidMember(*i, *j);
  if (k < 0) return 1;
  float q[2];
  CurveWeighted(curve, kCurveCentroid[k], field, transform, 2, q);
  return RevolvedCentroid(q, *i, moments, total, centroid);
}

int32_t SRF_REVOLVED_CENTROID_DRIVER(const int32_t* surface, const int32_t* i, const int32_t* j,
                                     const int32_t* order, float* moments, float* total, float* centroid) {
  const int k = CentroidMember(*i, *j);
  if (k < 0) return 1;
  float q[2];
  if (Surface(surface, kSurfaceCentroid[k], *order, 2, q) != 0) return 1;
  return RevolvedCentroid(q, *i, moments, total, centroid);
}

// Density enters only in the packing, after the integration, so it is constant over the curve; a
// varying one goes through the field of the weighted driver below.
void CRV_INERTIA_TENSOR_DRIVER(const int32_t* curve, const float* density, const int32_t* order, float* tensor) {
  float v[6];
  Curve(curve, CB_CRV_INERTIA, *order, 6, v);
  INERTIA_TENSOR_PACK(v, density, tensor);
}

void CRV_INERTIA_TENSOR_DRIVER_B(const int32_t* curve, const int32_t* field, const float* transform,
                                 const float* density, float* tensor) {
  float v[6];
  CurveWeighted(curve, CB_CRV_INERTIA, field, transform, 6, v);
  INERTIA_TENSOR_PACK(v, density, tensor);
}

void CRV_REVOLVED_INERTIA_DRIVER(const int32_t* curve, const int32_t* i, const int32_t* j, const float* density,
                                 const int32_t* order, float* tensor) {
  const int k = InertiaMember(*i, *j);
  // With no return value, an unknown pair shows only in a tensor left unchanged; the surface
  // driver returns 1 for it.
  if (k < 0) return;
  float q[2];
  Curve(curve, kCurveInertia[k], *order, 2, q);
  REVOLVED_MOMENT_TERMS(q, density, i, tensor);
}

void CRV_REVOLVED_INERTIA_DRIVER_B(const int32_t* curve, const int32_t* i, const int32_t* j, const int32_t* field,
                                   const float* transform, const float* density, float* tensor) {
  const int k = InertiaMember(*i, *j);
  if (k < 0) return;
  float q[2];
  CurveWeighted(curve, kCurveInertia[k], field, transform, 2, q);
  REVOLVED_MOMENT_TERMS(q, density, i, tensor);
}

int32_t SRF_INERTIA_TENSOR_DRIVER(const int32_t* surface, const float* density, const int32_t* order,
                                  float* tensor) {
  float v[6];
  if (Surface(surface, CB_SRF_INERTIA, *order, 6, v) != 0) return 1;
  INERTIA_TENSOR_PACK(v, density, tensor);
  return 0;
}

int32_t SRF_INERTIA_TENSOR_DRIVER_B(const int32_t* surface, const int32_t* field, const float* transform,
                                    const float* density, const float* tol, float* tensor) {
  float v[6];
  if (SurfaceWeighted(surface, CB_SRF_INERTIA, field, transform, tol, 6, v) != 0) return 1;
  INERTIA_TENSOR_PACK(v, density, tensor);
  return 0;
}

// Both an unknown pair and a failed integration return 1 with tensor unwritten.
int32_t SRF_REVOLVED_INERTIA_DRIVER(const int32_t* surface, const int32_t* i, const int32_t* j,
                                    const float* density, const int32_t* order, float* tensor) {
  const int k = InertiaMember(*i, *j);
  if (k < 0) return 1;
  float q[2];
  if (Surface(surface, kSurfaceInertia[k], *order, 2, q) != 0) return 1;
  REVOLVED_MOMENT_TERMS(q, density, i, tensor);
  return 0;
}

void SOL_INERTIA_TENSOR_DRIVER(const int32_t* solid, const float* density, const int32_t* order, float* tensor) {
  float v[6];
  Solid(solid, CB_SOL_INERTIA, *order, 6, v);
  INERTIA_TENSOR_PACK(v, density, tensor);
}

} // extern "C"
