// The sample grid of a surface: its subdivision merged with its own break
// parameters, one sample (point and first derivatives) per grid point, a
// parameter box per trimming loop of a face and the vertices of a kernel
// face, in one word-pool record that the grid projections start from.
#include "sgm/kernel/cubic/params/srf_param_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/cad_model_deletion.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"
#include "utilities/util/array_ops.h"

namespace srf_param_grid {

namespace {

constexpr int32_t kFenceSurface = 1023;
constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kWidened = 11;
constexpr int32_t kScratchWords = 3000;
constexpr float kMergeTol = 0.001f;

// Equally spaced values over [0, 1] at out, when the other list leaves room
// for at least two.
bool Widen(int32_t room, float* out, int32_t& n) {
  const int32_t m = std::min(room, kWidened);
  if (m < 2) return false;
  for (int32_t i = 0; i < m; ++i) out[i] = static_cast<float>(i) / static_cast<float>(m - 1);
  n = m;
  return true;
}

// A list value 0 or 1 is stored just inside the square, so that no sample
// lies on an edge.
void ShiftOffEdges(const float* list, int32_t n, float* out) {
  for (int32_t i = 0; i < n; ++i) {
    out[i] = list[i];
    if (list[i] == 0.0f && i + 1 < n) out[i] = std::min(0.5f * list[i + 1], 0.01f);
    if (list[i] == 1.0f && i > 0) out[i] = std::max(0.5f * list[i - 1] + 0.5f, 0.99f);
  }
}

int32_t* Words(int64_t index) { return reinterpret_cast<int32_t*>(PoolFloats(index)); }

// Loop boxes of a face's trimming loops at out: the box of its segments'
// boxes, each loop from umin = vmin = 10000 and umax = vmax = -10000.
void LoopBoxes(const int32_t* loopData, int32_t loops, float* out) {
  const int32_t* w = loopData + 6;
  for (int32_t l = 0; l < loops; ++l) {
    float box[4] = {10000, -10000, 10000, -10000};
    const int32_t segments = w[0];
    const float* seg = reinterpret_cast<const float*>(w + 1);
    for (int32_t s = 0; s < segments; ++s, seg += 12) {
      box[0] = std::min(box[0], seg[8]);
      box[1] = std::max(box[1], seg[9]);
      box[2] = std::min(box[2], seg[10]);
      box[3] = std::max(box[3], seg[11]);
    }
    std::copy(box, box + 4, out + 4 * l);
    w += 1 + 12 * std::max(segments, 0);
  }
}

// Vertex records of a kernel face through the store: each vertex point
// projected with the grid under construction, moved onto the face's
// boundary and evaluated there. Status 0 or 1.
int32_t StoredVertices(int32_t faceId, const int32_t* surface, int64_t grid, int32_t count, double* records) {
  int64_t ids = 0;
  const int32_t noClear = 0;
  if (MEM_ALLOC_WORDS(&count, &noClear, &ids) != 0) return 1;
  int32_t status = SgmDbGetGFaceVertexIds(faceId, count, Words(ids)) == 0 ? 0 : 1;
  for (int32_t k = 0; k < count && status == 0; ++k) {
    float xyz[3];
    int32_t st = 0;
    SgmDbGetPoint(Words(ids)[k], xyz, &st);
    if (st != 0) {
      status = 1;
      break;
    }
    const double p[3] = {xyz[0], xyz[1], xyz[2]};
    double u = -1, v = -1, res[12], bu = 0, bv = 0, t = 0, r[3];
    int32_t loop = 0, segment = 0;
    SRF_PROJECT_POINT_2(p, surface, &grid, &u, &v, res);
    SRF_NEAREST_BOUNDARY_D(surface, &u, &v, &bu, &bv, &t, &loop, &segment);
    SgmEvalSurfaceD(surface, bu, bv, 0, r, &st);
    if (st == 1) {
      status = 1;
      break;
    }
    const double record[5] = {r[0], r[1], r[2], bu, bv};
    utlcopydwords(record, records + 5 * k, 5);
  }
  MEM_FREE_WORDS(&ids);
  return status;
}

// The one body of both entries; faceId is used only by _X (viaStore).
void Build(int32_t faceId, bool viaStore, const int32_t* surface, int64_t* grid, int32_t* status) {
  *grid = 0;
  *status = 0;
  const bool face = SgmBlobIsFace(surface) == 1;
  const bool kernelFace = surface[0] == kMdcSurface;

  float lists[kMaxValues];
  int32_t nu = 0, nv = 0, direction = 0, flags[2] = {}, st = 0;
  SRF_DEGENERATE_EDGES(surface, &direction, flags, &st);
  bool fallback = st != 0;
  if (!fallback) {
    int64_t scratch = 0, aux = 0;
    const int32_t words = kScratchWords, noClear = 0, cap = kMaxValues;
    if (MEM_ALLOC_WORDS(&words, &noClear, &scratch) != 0) {
      *status = 1;
      return;
    }
    float* w = PoolFloats(scratch);
    int32_t nus = 0, nvs = 0;
    SRF_SPLIT_PARAMS(surface, &cap, w, &nus, &nvs, &aux);
    fallback = !SubdivisionLists(surface, direction, true, lists, nu, nv);
    if (!fallback) {
      // The merged lists stay within the record's limit: breaks that do not
      // fit are left out.
      float* mu = w + kMaxValues;
      const int32_t mergedU = MergeBreaks(lists, nu, w, nus, kMaxValues - nv, mu);
      float* mv = mu + mergedU;
      const int32_t mergedV = MergeBreaks(lists + nu, nv, w + nus, nvs, kMaxValues - mergedU, mv);
      std::copy(mu, mu + mergedU, lists);
      std::copy(mv, mv + mergedV, lists + mergedU);
      nu = mergedU;
      nv = mergedV;
    }
    MEM_FREE_WORDS(&scratch);
    MEM_FREE_WORDS(&aux);
  }
  if (fallback) FallbackLists(lists, nu, nv);

  // A collapsed edge keeps its first (or last) row of samples off the point.
  float* collapsed = direction == 1 ? lists : direction == 2 ? lists + nu : nullptr;
  const int32_t nc = direction == 1 ? nu : nv;
  if (collapsed != nullptr && nc >= 2) {
    if (flags[0] != 0) collapsed[0] = collapsed[1] / 2;
    if (flags[1] != 0) collapsed[nc - 1] = (collapsed[nc - 2] + 1) / 2;
  }

  int32_t loops = 0;
  const int32_t* loopData = nullptr;
  if (face && !kernelFace) {
    int32_t index = 0;
    if (SgmBlobGetLoopDataIndex(surface, &index) == 0 && index >= 1) {
      loopData = surface + index - 1;
      loops = std::max(loopData[0], 0);
    }
  }
  int32_t vertices = 0;
  if (const int32_t vs = SgmSrfVtxCnt(surface, &vertices); vs != 0) {
    *status = vs;
    return;
  }
  const int64_t size = SizeWords(nu, nv, loops, kernelFace, vertices);
  int64_t record = 0;
  const int32_t words = static_cast<int32_t>(size), noClear = 0;
  if (MEM_ALLOC_WORDS(&words, &noClear, &record) != 0) {
    *status = 1;
    return;
  }
  int32_t* head = Words(record);
  head[kDirection] = direction;
  head[kLowEdge] = flags[0] != 0 ? 1 : 0;
  head[kHighEdge] = flags[1] != 0 ? 1 : 0;
  head[kCountU] = nu;
  head[kCountV] = nv;
  float* g = PoolFloats(record);
  ShiftOffEdges(lists, nu, g + kValues);
  ShiftOffEdges(lists + nu, nv, g + kValues + nu);
  const float* su = g + kValues;
  const float* sv = g + kValues + nu;
  for (int32_t j = 1; j <= nv && *status == 0; ++j)
    for (int32_t i = 1; i <= nu; ++i) {
      const int32_t level = 1;
      float r[12];
      SgmEvalSurfaceFloat(surface, &su[i - 1], &sv[j - 1], &level, r, &st);
      if (st == 1) {
        *status = 1;
        break;
      }
      float* s = g + SampleOffset(nu, nv, i, j);
      std::copy(r + kSrfP, r + kSrfP + 3, s);
      std::copy(r + kSrfPu, r + kSrfPu + 6, s + 3);
    }
  int64_t at = LoopBoxesOffset(nu, nv);
  if (*status == 0 && !kernelFace && loops > 0) {
    LoopBoxes(loopData, loops, g + at);
    at += int64_t{kLoopBoxFloats} * loops;
  }
  head[at] = vertices;
  if (*status == 0 && kernelFace && vertices > 0) {
    int64_t first = record + at + 1;
    memaligndouble(mempoolbase(), &first);
    double* records = reinterpret_cast<double*>(PoolFloats(first));
    // A face whose vertices cannot be read keeps zero records.
    std::fill(records, records + 5 * vertices, 0.0);
    if (viaStore)
      *status = StoredVertices(faceId, surface, record, vertices, records);
    else
      EXT_SGM_PS_SRF_VTX(surface, &vertices, records);
  }
  if (*status != 0) {
    MEM_FREE_WORDS(&record);
    return;
  }
  *grid = record;
}

// The last grid built for a single patch on this thread: the blob's words
// at the call and after it (the build stores the surface's area in the
// blob), the tolerance the subdivision read, the record's words and the
// basis tables the build left behind. A call with the same words and the
// same tolerance gets a fresh record with the same words and leaves the
// blob and the tables as the build would have.
struct LastGrid {
  bool valid = false;
  std::vector<int32_t> before, after, record;
  uint32_t tolerance = 0;
  PatchEvalTables tables;
};
thread_local LastGrid tLastGrid;

constexpr int32_t kParametricBiCubic = 1009;
constexpr int32_t kPatchFloats = 48;
constexpr int32_t kMostKeptWords = 4096;

// Only a ParametricBiCubic whose length word covers its patch: its grid
// depends on nothing but its words and the tolerance.
bool Reusable(const int32_t* s) {
  return s[0] == kParametricBiCubic && s[1] >= 27 && s[1] <= kMostKeptWords && s[5] >= 28 &&
         s[5] - 1 + kPatchFloats <= s[1];
}

void KeepTables(const PatchEvalTables& from, PatchEvalTables& to) {
  std::copy(from.u, from.u + 20, to.u);
  std::copy(from.v, from.v + 20, to.v);
  to.lastU = from.lastU;
  to.lastV = from.lastV;
  to.kind = from.kind;
}

void BuildOrReuse(const int32_t* surface, int64_t* grid, int32_t* status) {
  if (!Reusable(surface)) {
    Build(0, false, surface, grid, status);
    return;
  }
  // Read without a report: a miss reads it again in the build, which
  // reports as it always has.
  const float g = GeoToleranceOrDefault(0);
  uint32_t tolerance = 0;
  std::memcpy(&tolerance, &g, sizeof tolerance);
  const size_t words = static_cast<size_t>(surface[1]);
  LastGrid& last = tLastGrid;
  if (last.valid && last.tolerance == tolerance && last.before.size() == words &&
      std::equal(last.before.begin(), last.before.end(), surface)) {
    *grid = 0;
    *status = 0;
    int64_t record = 0;
    const int32_t size = static_cast<int32_t>(last.record.size()), noClear = 0;
    if (MEM_ALLOC_WORDS(&size, &noClear, &record) != 0) {
      *status = 1;
      return;
    }
    std::copy(last.record.begin(), last.record.end(), Words(record));
    std::copy(last.after.begin(), last.after.end(), const_cast<int32_t*>(surface));
    KeepTables(last.tables, PatchEvalTablesState());
    *grid = record;
    return;
  }
  last.valid = false;
  last.before.assign(surface, surface + words);
  Build(0, false, surface, grid, status);
  if (*status != 0 || *grid == 0) return;
  const int32_t* head = Words(*grid);
  last.record.assign(head, head + SizeWords(head[kCountU], head[kCountV], 0, false, 0));
  last.after.assign(surface, surface + words);
  last.tolerance = tolerance;
  KeepTables(PatchEvalTablesState(), last.tables);
  last.valid = true;
}

} // namespace

int32_t MergeBreaks(const float* sub, int32_t nsub, const float* breaks, int32_t nb, int32_t room, float* out) {
  const float tol = kMergeTol;
  int32_t k = nb;
  for (;;) {
    std::copy(sub, sub + nsub, out);
    std::copy(breaks, breaks + k, out + nsub);
    int32_t n = nsub + k;
    PARAMS_SORT_UNIQUE_C(&tol, out, &n);
    // Each break adds at most one value, so dropping the excess never drops
    // more than needed.
    if (n <= room || k == 0) return n;
    k = std::max(0, k - (n - room));
  }
}

bool SubdivisionLists(const int32_t* blob, int32_t direction, bool fenceWidensU, float* values, int32_t& nu,
                      int32_t& nv) {
  const float g = GeoToleranceOrDefault(1);
  // An unknown (negative) area adds nothing to the subdivision tolerance.
  const float area = SRF_AREA(const_cast<int32_t*>(blob));
  const float tS = 5 * g + 0.01f * (area > 0 ? std::sqrt(area) : 0.0f);
  const int32_t cap = kMaxValues;
  int32_t status = 0;
  SRF_SUBDIVIDE_UV(blob, &tS, &cap, &nu, &nv, values, &status);
  if (status != 0) return false;
  float widened[kWidened];
  int32_t n = 0;
  if ((direction == 1 || (fenceWidensU && blob[0] == kFenceSurface)) && nu < kWidened) {
    if (Widen(kMaxValues - nv, widened, n)) {
      std::memmove(values + n, values + nu, sizeof(float) * static_cast<size_t>(nv));
      std::copy(widened, widened + n, values);
      nu = n;
    }
  } else if (direction == 2 && nv < kWidened && Widen(kMaxValues - nu, values + nu, n)) {
    nv = n;
  }
  return true;
}

void FallbackLists(float* values, int32_t& nu, int32_t& nv) {
  for (int32_t k = 0; k < kWidened; ++k) values[k] = values[kWidened + k] = static_cast<float>(k) * 0.1f;
  nu = nv = kWidened;
}

} // namespace srf_param_grid

extern "C" {

void SRF_PARAM_GRID(const int32_t* surface, int64_t* grid, int32_t* status) {
  srf_param_grid::BuildOrReuse(surface, grid, status);
}

void SRF_PARAM_GRID_X(const int32_t* faceId, const int32_t* surface, int64_t* grid, int32_t* status) {
  srf_param_grid::Build(*faceId, true, surface, grid, status);
}

} // extern "C"
