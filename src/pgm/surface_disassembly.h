#pragma once
// The surface under a kernel face as a blob of its own: an MdcParentSurface
// (1035) naming the face's kernel surface, or a Sphere for a spherical face,
// optionally refitted into a surface of the system's own kinds.
#include <cstdint>

inline constexpr int32_t kSgmDisassembleNoMemory = 1000025;
inline constexpr int32_t kSgmDisassembleRefitFailed = 38002500;
inline constexpr int32_t kSgmDisassembleNoPlace = 38000003;

// *result: a new block (MemAlloc, application 15) the caller frees. A
// tolerance that is not positive takes the geometric-tolerance preference;
// the refit runs at a fifth of the tolerance.
void SgmDisassembleParasolidSurf(const int32_t* face, float tolerance, int32_t refit, int32_t** result,
                                 int32_t* status);
