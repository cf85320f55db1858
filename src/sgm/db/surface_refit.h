#pragma once
// The surface refit: a surface blob replaced by a grid-form bicubic network
// ("CUBIC") or a NurbSurface converted from it ("NURBS"), a trimmed surface
// rebuilt over its refitted parent; with the grid front end of the network
// builder, the NURBS conversion front end and three surface-blob accessors.
#include <cstdint>
#include <string>

#include "sgm/db/iso_stepping.h"

// Statuses of SurfaceRefit beyond 0.
inline constexpr int32_t kRefitAlreadyInForm = -1;
inline constexpr int32_t kRefitNoMemory = 38000462;
inline constexpr int32_t kRefitCopyTooSmall = 38000001;

extern "C" {
// mode 0 refit and post failure messages, 2 refit quietly, 1 only release
// the result the module holds. nurbs 0 asks for CUBIC. The result stays the
// module's until the next call or mode 1; *result receives it on status 0.
// 0; -1 already in the asked form; 1030, 1031 the type that cannot be
// refitted; 1 to 10 the step that failed; 38000462 no memory in the rebuild.
int32_t SurfaceRefit(int32_t mode, const int32_t* blob, int32_t surfaceId, int32_t nurbs, double tolerance,
                     int32_t** result);
// SurfaceRefit (mode 2) copied into buffer (capacity words) and released:
// the refit's status, or 38000001 with nothing copied when the result is
// longer than capacity.
int32_t SgmSurfaceRefitCopy(const int32_t* blob, int32_t surfaceId, int32_t nurbs, float tolerance, int32_t* buffer,
                            int32_t capacity);
// A grid-form BiCubicPatchNetwork through nu x nv points (double 3-vectors, u
// fastest) into network. derivatives: two double 3-vectors per point (d/du,
// d/dv), read when useDerivatives is set; flags: two 16-bit words per point,
// 1 the vector of that direction is given, 2 it serves both directions (the
// caller's flag of the other direction is then cleared). 0, or 1 for counts
// outside 2..5001 or more than 5000 patches (the builder's outcome is not
// passed up).
int32_t SgmBuildBiCubicFromGrid(int32_t useDerivatives, int32_t companyCode, int32_t nu, int32_t nv,
                                const double* points, int32_t* network, const double* derivatives, int16_t* flags);
// The network's "Dbl " spline block into buffer: 0; 2 not a
// BiCubicPatchNetwork; 1 not in grid form; 3 the conversion failed.
int32_t SurfaceRefitToNurbs(int32_t companyCode, const int32_t* network, int32_t* buffer);
// The TrimmedSurface trimmed rebuilt over newSurface, its loops fitted on
// fitSurface; the geometric tolerance preference is half the tolerance
// meanwhile and restored on every return. 0; 1 not a TrimmedSurface; 2 no
// loop; 3, 4, 5 a loop curve cannot be refitted or stored; 6 the loops
// cannot be fitted; 38000462 no memory.
int32_t SurfaceRefitTrim(const int32_t* trimmed, int32_t* fitSurface, const int32_t* newSurface, double tolerance,
                         double area, int32_t* out);
// Header words 18-19 and 20-21, 22 and 23, the area; 0, or 1 for a blob that
// is not a surface.
int32_t SgmBlobGetParamRange(const int32_t* blob, float* uRange, float* vRange);
int32_t SgmBlobGetClosureFlags(const int32_t* blob, int32_t* uClosed, int32_t* vClosed);
int32_t SgmBlobGetAreaChecked(const int32_t* blob, float* area);
}

// The module's held result released and its settings back to their
// defaults; debugPath names the refit's debug-options file, isoParams the
// parameter choice (tests put others in).
using SurfaceRefitIsoParamsFn = int32_t (*)(int32_t, const int32_t*, int32_t, double, double, const double*, int32_t,
                                            double*, int32_t*);
struct SurfaceRefitSettings {
  std::string debugPath = "/tmp/k7refitfile";
  SurfaceRefitIsoParamsFn isoParams = SurfaceRefitIsoParams;
};
SurfaceRefitSettings& SurfaceRefitSettingsRef();
void SurfaceRefitStateReset();
// 1 while the module holds a result.
int32_t SurfaceRefitHolding();
