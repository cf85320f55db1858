// Any surface replaced by one bicubic patch and any solid by one tricubic
// hyperpatch, with the largest distance between the replacement and the
// original. One-patch surfaces and tricubic solids convert exactly; the rest
// are rebuilt (surfaces from their boundary lines and cross curves, solids
// from a 4 x 4 x 4 grid of their points).
#include <cmath>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/body_topology.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

// A named object because the kernel routines take their integers by address.
constexpr int32_t kThree = 3;
constexpr int32_t kParametricBiCubic = 1009;
constexpr int32_t kBiCubicPatchNetwork = 1003;
constexpr int32_t kParametricTriCubic = 2001;
constexpr int32_t kTriCubicCompany = 52054;
// Total blob lengths in words, written to word 1 of the blobs built here. They include the
// coefficients: 48 of the 75 and 192 of the 220.
constexpr int32_t kBiCubicLength = 75;
constexpr int32_t kTriCubicLength = 220;

// Reals share the blob with integers, so the bits are copied rather than read through a float
// pointer. The word index counts from 0.
float BlobReal(const int32_t* blob, int32_t word) {
  float f;
  std::memcpy(&f, blob + word, sizeof f);
  return f;
}

// A 1003 network of a single patch: its split lists are (0, 1) both ways.
bool IsSinglePatchNetwork(const int32_t* surface, float* list) {
  const int32_t cap = 100;
  int32_t nu = 0, nv = 0;
  int64_t aux = 0;
  SRF_SPLIT_PARAMS(surface, &cap, list, &nu, &nv, &aux);
  MEM_FREE_WORDS(&aux);
  // Two split values are just the ends 0 and 1; a third in either direction would mean a second
  // patch.
  return nu == 2 && nv == 2;
}

// The Hermite patch of a one-patch surface from its corner derivatives.
void ExactHermitePatch(const int32_t* surface, float* patch) {
  // Four corners with four vectors each give the 16 coefficients per coordinate that fix a
  // bicubic, so no fitting is involved.
  const int32_t level = 3;
  for (int a = 1; a <= 2; ++a)
    for (int b = 1; b <= 2; ++b) {
      const float u = static_cast<float>(a - 1), v = static_cast<float>(b - 1);
      float r[21] = {};
      int32_t st = 0;
      SgmEvalSurfaceFloat(surface, &u, &v, &level, r, &st);
      // Within r the position starts at 0, the u derivative at 6, the v derivative at 9 and the
      // mixed derivative at 18. Triples not needed for the patch are skipped.
      for (int c = 0; c < 3; ++c) {
        float* g = patch + 16 * c;
        // Indices count from 1 with the first running fastest. The u derivative at u = 0, v = 1
        // goes to G(3, 2), which is g[6].
        auto G = [g](int i, int j) -> float& { return g[(i - 1) + 4 * (j - 1)]; };
        G(a, b) = r[c];
        G(a + 2, b) = r[6 + c];
        G(a, b + 2) = r[9 + c];
        G(a + 2, b + 2) = r[18 + c];
      }
    }
}

// The four boundary lines (u = 0, v = 1, u = 1, v = 0) as cubics chained
// into a loop, then the patch through the loop and its cross curves.
bool RebuiltHermitePatch(const int32_t* surface, float tol, int32_t* work, float* patch) {
  // Code 1 fixes u and code 2 fixes v. In this order neighbouring lines share a corner: (0, 1),
  // (1, 1), (1, 0) and finally (0, 0).
  static const int32_t kCodes[4] = {1, 2, 1, 2};
  static const float kValues[4] = {0, 1, 1, 0};
  const int32_t company = 0, none = 0;
  float loop[48];
  for (int k = 0; k < 4; ++k) {
    // The same work area is overwritten for each line, so the line must be converted into its 12
    // floats of loop before the next is built.
    GEO_BUILD_CURVE_ON_SURFACE_X(&kCodes[k], &kValues[k], surface, &company, &none, nullptr, work);
    float deviation = 0;
    int32_t st = 0;
    CRV_TO_PARAMETRIC_CUBICS_B(work, &tol, loop + 12 * k, &deviation, &st);
    if (st != 0) return false;
  }
  float companions[4] = {0, 0, 0, 0};
  const int32_t four = 4;
  // Edge ends are matched with five times the tolerance passed to the conversion of the edges.
  const float tol5 = 5 * tol;
  int32_t chained = 0, closed = 0;
  // Must precede the patch construction, which relies on the edges forming a closed chain; an open
  // one is rejected.
  PATCH_EDGE_LOOP_ORDER(loop, &four, companions, &tol5, &chained, &closed);
  if (closed == 0) return false;
  int32_t st = 0;
  PATCH_FROM_EDGES(loop, surface, &tol, patch, &st);
  return st == 0;
}

} // namespace

extern "C" {

// Fills patch with 48 floats and measures how far they lie from the surface. On status 1 neither
// patch nor deviation has been written.
void SRF_TO_PARAMETRIC_BICUBIC(const int32_t* surface, float* patch, float* deviation, int32_t* status) {
  *status = 0;
  // The area cache of the caller's blob is filled on first demand.
  const float area = SRF_AREA(const_cast<int32_t*>(surface));
  const int32_t report = 1;
  float tol = 0;
  if (APP_DB_GET_GEO_TOL(&report, &tol) != 0) {
    *status = 1;
    return;
  }
  const float tol5 = 5 * tol;
  // The pool block serves twice: the 1009 blob is built at its start, and the words from 80 on are
  // scratch for the split list or the boundary curves. The sum is tested below because a bad
  // length word could make it zero or negative.
  int32_t n = surface[1] + 3000;
  const int32_t cleared = 1;
  int64_t index = 0;
  if (n <= 0 || MEM_ALLOC_WORDS(&n, &cleared, &index) != 0) {
    *status = 1;
    return;
  }
  int32_t* pool = reinterpret_cast<int32_t*>(PoolFloats(index));

  const float half = 0.5f;
  const int32_t normalLevel = 1;
  float centre[12] = {};
  int32_t centreStatus = 0;
  // Position and normal at the middle of the original, kept for the orientation test on a rebuilt
  // patch.
  SgmEvalSurfaceFloat(surface, &half, &half, &normalLevel, centre, &centreStatus);

  float hermite[48] = {};
  const int32_t type = surface[0];
  // The split list lands in the pool beyond the 1009 blob.
  const bool exact = type == kParametricBiCubic ||
                     (type == kBiCubicPatchNetwork && IsSinglePatchNetwork(surface, PoolFloats(index + 80)));
  if (exact) {
    ExactHermitePatch(surface, hermite);
  } else if (!RebuiltHermitePatch(surface, tol, pool + 80, hermite)) {
    *status = 1;
    MEM_FREE_WORDS(&index);
    return;
  }

  const int32_t biCubic = kParametricBiCubic, company = 0, none = 0;
  int32_t data = 0;
  SRF_BLOCK_HEADER(&biCubic, &company, &none, nullptr, &data, pool);

  if (!exact) {
    // Keep the patch's normal on the surface's side.
    float h = area * 1e-10f;
    // The floor governs for areas up to 1e5: an area of 100 gives 1e-8, which is raised to 1e-5.
    if (h < 1e-5f) h = 1e-5f;
    const double u = 0.5, v = 0.5;
    double out[21] = {};
    int32_t st = 0;
    PATCH_EVAL_HERMITE(hermite, &u, &v, &normalLevel, &h, out, &st);
    if (st == 0 && centreStatus == 0) {
      const float dot = static_cast<float>(out[3]) * centre[3] + static_cast<float>(out[4]) * centre[4] +
                        static_cast<float>(out[5]) * centre[5];
      // Opposed normals give a negative product. Exchanging u and v swaps the factors of the cross
      // product and so reverses the normal. This has to come before the basis conversion, so that
      // the returned patch and the measured blob agree. If either evaluation failed, the patch
      // stays as built.
      if (dot < 0) PATCH_TRANSPOSE(hermite, &kThree);
    }
  }

  // data is a word position counted from 1, hence the - 1.
  float* bezier = reinterpret_cast<float*>(pool + data - 1);
  const int32_t kind = 11;
  int32_t st = 0;
  GEO_BASIS_CONVERT_PATCH(hermite, &kind, &kThree, bezier, &st);
  // The caller gets the very coefficients that sit in the blob, so the deviation below describes
  // what is returned.
  std::memcpy(patch, bezier, 48 * sizeof(float));
  pool[1] = kBiCubicLength;

  *deviation = -1;
  // Both arguments must be complete surface blobs, which is why the header was built. The preset
  // -1 remains if the call writes no distance.
  SRF_SRF_DEVIATION(surface, pool, &tol5, deviation);
  MEM_FREE_WORDS(&index);
}

// Samples the solid on a grid, interpolates it with one tricubic and compares the six faces of
// both, not their interiors. A failure during the face comparison returns status 1 with hyperpatch
// already filled and deviation covering the faces done so far.
void SOL_TO_PARAMETRIC_TRICUBIC(const int32_t* solid, float* hyperpatch, float* deviation, int32_t* status) {
  *status = 0;
  *deviation = 0;
  const int32_t report = 1;
  float tol = 0;
  if (APP_DB_GET_GEO_TOL(&report, &tol) != 0) {
    *status = 1;
    return;
  }
  const int32_t type = solid[0];
  float ts = 5 * tol;
  if (type != kParametricTriCubic) {
    float volume = 0;
    int32_t st = 0;
    SOL_SIZE_QUERY(const_cast<int32_t*>(solid), &volume, &st);
    // The cube root of the volume serves as a length, so large solids are compared more coarsely:
    // a volume of 1000 gives about 0.05. A tricubic solid skips this because its faces are not
    // compared.
    if (st == 0) ts = std::fmax(ts, 0.005f * std::pow(volume, 0.33333334f));
  }
  int32_t n = 2 * solid[1] + 3494;
  const int32_t cleared = 1;
  int64_t index = 0;
  if (n <= 0 || MEM_ALLOC_WORDS(&n, &cleared, &index) != 0) {
    *status = 1;
    return;
  }
  int32_t* pool = reinterpret_cast<int32_t*>(PoolFloats(index));
  if (SgmDbIsSolidParametrized(type) == 0) {
    *status = 1;
    MEM_FREE_WORDS(&index);
    return;
  }

  float grid[192];
  const int32_t level = 0;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        // Parameters 0, 1/3, 2/3 and 1: four values per direction determine a cubic, so a tricubic
        // solid is reproduced up to rounding.
        const float u = i / 3.0f, v = j / 3.0f, w = k / 3.0f;
        float r[3];
        int32_t st = 0;
        SgmEvalSolidFloat(solid, &u, &v, &w, &level, r, &st);
        if (st != 0) {
          *status = 1;
          MEM_FREE_WORDS(&index);
          return;
        }
        // Coordinates lie in blocks of 64 with u running fastest: c = 1, i = 2, j = 1, k = 3 goes
        // to 64 + 2 + 4 + 48 = 118.
        for (int c = 0; c < 3; ++c) grid[64 * c + i + 4 * j + 16 * k] = r[c];
      }
  const int32_t kind = 9;
  int32_t st = 0;
  GEO_BASIS_CONVERT_HYPERPATCH(grid, &kind, &kThree, hyperpatch, &st);
  if (st != 0) {
    *status = 1;
    MEM_FREE_WORDS(&index);
    return;
  }
  // Nothing to measure for an exact conversion; deviation keeps the 0 set at the start.
  if (type == kParametricTriCubic) {
    MEM_FREE_WORDS(&index);
    return;
  }

  const int32_t triCubic = kParametricTriCubic, company = kTriCubicCompany, none = 0;
  int32_t data = 0;
  // The face builder works on solid blobs, so the new coefficients are wrapped in one before its
  // faces can be taken.
  SOL_BLOCK_HEADER(&triCubic, &company, &none, nullptr, &data, pool);
  std::memcpy(pool + data - 1, hyperpatch, 192 * sizeof(float));
  pool[1] = kTriCubicLength;
  // Face blobs of the new and the given solid, each at an even word.
  int32_t* ownFace = pool + 224;
  // The offset is 224 + 260 = 484, which leaves 260 words for the first face.
  int32_t* givenFace = ownFace + 30 + kTriCubicLength + 10;
  for (int f = 1; f <= 6; ++f) {
    // Each direction yields two faces, at 0 and at 1: f = 4 gives k = 2 and value 1.
    const int32_t k = (f + 1) / 2;
    const float value = static_cast<float>((f - 1) % 2);
    int32_t sa = 0, sb = 0;
    GEO_BUILD_SURFACE_ON_SOLID(pool, &k, &value, ownFace, &sa);
    if (sa == 0) GEO_BUILD_SURFACE_ON_SOLID(solid, &k, &value, givenFace, &sb);
    if (sa != 0 || sb != 0) {
      *status = 1;
      // Leaves the loop instead of returning, so that the pool block is still released below.
      break;
    }
    // Starting from -1, a face whose distance was not written cannot raise the maximum.
    float d = -1;
    SRF_SRF_DEVIATION(ownFace, givenFace, &ts, &d);
    if (d > *deviation) *deviation = d;
  }
  MEM_FREE_WORDS(&index);
}

// Word 27 of the blob caches the volume, with -1 meaning not yet computed. The first query
// integrates and writes into the caller's blob; later ones return the stored value.
float SOL_SIZE_QUERY(int32_t* solid, float* volume, int32_t* status) {
  *status = 0;
  const float cached = BlobReal(solid, 27);
  if (cached != -1.0f) {
    *volume = cached;
    return cached;
  }
  const int32_t order = 9, cells = 1, values = 1;
  float result = 0;
  SOL_INTEGRATE(solid, CB_SOL_VOLUME, &order, &cells, &values, &result, status);
  SetBlobReal(solid, 27, result);
  *volume = result;
  return result;
}

} // extern "C"
