// BoundedPlane (1013), Cylinder (1014), Cone (1015), Torus (1016) and Sphere
// (1032) blobs in a frame built from an origin and three axes.
#include <cmath>

#include "sgm/db/surface_refit.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kPlane = 1013, kCylinder = 1014, kCone = 1015, kTorus = 1016, kSphere = 1032;
// Stored as the company of the types here except the sphere, whose caller passes its own.
constexpr int32_t kFrameCompany = 22058;
constexpr int32_t kNoFrame = 38000832, kFlatCone = 38000833;

// Frame (composed after the caller's transform when one is given) and
// header; status kNoFrame when the axes give no frame, the blob built all
// the same.
void FramedHeader(int32_t type, int32_t company, const float* origin, float* x, float* y, float* z,
                  const int32_t* xform, const float* matrix, int32_t* blob, int32_t* status) {
  float frame[12];
  int32_t st = 0;
  GEO_FRAME_FROM_AXES(origin, x, y, z, frame, &st);
  *status = st != 0 ? kNoFrame : 0;
  // The frame is both input and output of the composition, so the header below receives the
  // combined placement.
  if (*xform != 0) MATH_XFORM_COMPOSE(matrix, frame, frame);
  // Stays 1 whatever xform says, because the blob has a frame of its own even without a caller's
  // transform.
  const int32_t placed = 1;
  int32_t data = 0;
  SRF_BLOCK_HEADER(&type, &company, &placed, frame, &data, blob);
}

// Interleaves the bounds as lo, hi per direction: lo {0, 1} and hi {2, 3} are stored as 0, 2, 1,
// 3.
void Corners(int32_t* blob, int32_t word, const float* lo, const float* hi) {
  SetBlobReal(blob, word, lo[0]);
  SetBlobReal(blob, word + 1, hi[0]);
  SetBlobReal(blob, word + 2, lo[1]);
  SetBlobReal(blob, word + 3, hi[1]);
}

// Closure flags; the no-clamp flag only where the surface is open in a
// direction.
void Close(int32_t* blob, const int32_t* noClamp) {
  // The check takes the blob itself, so the builders fill in the shape words and bounds before
  // calling this.
  SRF_CHECK_CLOSED(blob, &blob[22], &blob[23]);
  // One open direction is enough for the flag to be stored; with both flags 1, or a null pointer,
  // word 24 is left as it was.
  if (noClamp != nullptr && !(blob[22] == 1 && blob[23] == 1)) blob[24] = *noClamp;
}

} // namespace

extern "C" {

void GEO_BUILD_BOUNDED_PLANE(const float* lo, const float* hi, const int32_t* form, float* x, float* y, float* z,
                             const float* origin, const int32_t* xform, const float* matrix,
                             const int32_t* noClamp, int32_t* blob, int32_t* status) {
  FramedHeader(kPlane, kFrameCompany, origin, x, y, z, xform, matrix, blob, status);
  blob[27] = *form;
  // blob[1] is one more than the last word used: the plane ends at word 27, the cylinder and cone
  // at 28, the torus at 32.
  blob[1] = 28;
  Corners(blob, 18, lo, hi);
  // Set outright, since no closure check is made for a plane.
  blob[24] = *noClamp;
}

void GEO_BUILD_CYLINDER(const float* lo, const float* hi, const int32_t* word28, float* x, float* y, float* z,
                        const float* origin, const float* radius, const int32_t* xform, const float* matrix,
                        const int32_t* noClamp, int32_t* blob, int32_t* status) {
  FramedHeader(kCylinder, kFrameCompany, origin, x, y, z, xform, matrix, blob, status);
  SetBlobReal(blob, 27, *radius);
  blob[28] = *word28;
  blob[1] = 29;
  Corners(blob, 18, lo, hi);
  Close(blob, noClamp);
}

void GEO_BUILD_CONE(const float* lo, const float* hi, const int32_t* word28, float* x, float* y, float* z,
                    const float* origin, const float* halfAngle, const int32_t* xform, const float* matrix,
                    const int32_t* noClamp, int32_t* blob, int32_t* status) {
  FramedHeader(kCone, kFrameCompany, origin, x, y, z, xform, matrix, blob, status);
  const float c = std::cos(*halfAngle);
  // Avoids dividing by a zero cosine. Only the header has been written by then, and kFlatCone
  // replaces the status from the frame.
  if (c == 0) {
    *status = kFlatCone;
    return;
  }
  // The cone is stored by the tangent of its half angle: pi/4 gives about 1.
  SetBlobReal(blob, 27, std::sin(*halfAngle) / c);
  blob[28] = *word28;
  blob[1] = 29;
  Corners(blob, 18, lo, hi);
  Close(blob, noClamp);
}

void GEO_BUILD_SPHERE(const float* lo, const float* hi, const void*, float* x, float* y, float* z,
                      const float* centre, const int32_t* xform, const float* matrix, const int32_t* company,
                      const float* radius, int32_t* blob, int32_t* status) {
  FramedHeader(kSphere, *company, centre, x, y, z, xform, matrix, blob, status);
  SetBlobReal(blob, 27, *radius);
  blob[1] = 28;
  Corners(blob, 18, lo, hi);
  // The sphere takes no such flag from its caller, so the null pointer leaves word 24 alone.
  Close(blob, nullptr);
  SetBlobReal(blob, 26, -1.0f);
}

void GEO_BUILD_TORUS(const float* lo, const float* hi, const void*, float* x, float* y, float* z,
                     const float* centre, const float* major, const float* minor, const int32_t* xform,
                     const float* matrix, const int32_t* noClamp, int32_t* blob, int32_t* status) {
  FramedHeader(kTorus, kFrameCompany, centre, x, y, z, xform, matrix, blob, status);
  SetBlobReal(blob, 27, *major);
  SetBlobReal(blob, 28, *minor);
  blob[1] = 33;
  // The two radii fill words 27 and 28, so the bounds follow at 29 to 32 and not at 18 to 21 as in
  // the other types.
  Corners(blob, 29, lo, hi);
  Close(blob, noClamp);
}

} // extern "C"
