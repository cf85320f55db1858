// Face parameters of a point at a vertex or on an edge of a face: the
// face's vertex records, the nearest of them, and the (u, v) of an edge's
// chain at a curve parameter.
#include <cmath>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/cad_model_deletion.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/params/srf_param_grid.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"

namespace {

constexpr int32_t kKernelFace = 1010;
constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kCurveOnSurface = 110;
constexpr int32_t kSegWords = 12;
constexpr int32_t kRecord = 5;

// Pool indices count from 1, so index 1 is the pool's first word.
int32_t* PoolWords(int64_t index) { return static_cast<int32_t*>(mempoolbase()) + (index - 1); }

// The first 8-byte boundary at or after the word.
double* Aligned(int32_t* word) {
  // Pool words are four bytes wide, so an address is either on an 8-byte boundary or four bytes
  // short of one. Moving up may use one word, which the caller must have allowed for in its
  // allocation.
  const auto a = reinterpret_cast<uintptr_t>(word);
  return reinterpret_cast<double*>(a % 8 == 0 ? a : a + 4);
}

// The vertex records a kernel face's sample grid carries, and their count.
double* GridVertices(int64_t grid, int32_t* count) {
  int32_t* w = PoolWords(grid);
  // The vertex block starts with its count; the records follow at the next 8-byte boundary, so
  // their distance from the count word can be one or two words.
  const int64_t at = srf_param_grid::LoopBoxesOffset(w[srf_param_grid::kCountU], w[srf_param_grid::kCountV]);
  *count = w[at];
  return Aligned(w + at + 1);
}

double Distance(const double* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Appends (p, u, v); with dedup, not when p lies within tol of a record.
void Append(const double* p, double u, double v, bool dedup, double tol, int32_t* count, double* records) {
  // The comparison is strict and the earlier record wins, so with dedup the number of records
  // depends on the tolerance and can be lower than the number of points offered.
  if (dedup)
    for (int32_t j = 0; j < *count; ++j)
      if (Distance(p, records + kRecord * j) < tol) return;
  double* r = records + kRecord * *count;
  r[0] = p[0], r[1] = p[1], r[2] = p[2], r[3] = u, r[4] = v;
  ++*count;
}

void Placed(const int32_t* blob, double* p) {
  const auto m = [&](int i) { return static_cast<double>(BlobReal(blob, i)); };
  // The coordinates are copied first because p is overwritten row by row. Words 6 to 17 are three
  // rows of four, the fourth entry of each being the translation.
  const double x = p[0], y = p[1], z = p[2];
  p[0] = m(6) * x + m(7) * y + m(8) * z + m(9);
  p[1] = m(10) * x + m(11) * y + m(12) * z + m(13);
  p[2] = m(14) * x + m(15) * y + m(16) * z + m(17);
}

// A kernel face's vertices read through the store under its id, each
// projected onto the face and moved to its nearest boundary point.
void StoredKernelVertices(int32_t faceId, const int32_t* face, int32_t count, double* records, int32_t* status) {
  int64_t ids = 0;
  const int32_t keep = 0;
  // From here each way out has to free the id list: the failed id lookup does so itself, and a
  // failed point leaves the loop by break to reach the free at the end.
  if (MEM_ALLOC_WORDS(&count, &keep, &ids) != 0) {
    *status = 2;
    return;
  }
  int32_t* id = PoolWords(ids);
  if (const int32_t st = SgmDbGetGFaceVertexIds(faceId, count, id); st != 0) {
    *status = st;
    MEM_FREE_WORDS(&ids);
    return;
  }
  for (int32_t j = 0; j < count; ++j) {
    float xyz[3] = {};
    int32_t st = 0;
    SgmDbGetPoint(id[j], xyz, &st);
    if (st != 0) {
      *status = st;
      break;
    }
    const double p[3] = {xyz[0], xyz[1], xyz[2]};
    double u = -1, v = -1, res[12] = {};
    SRF_PROJECT_POINT(p, face, &u, &v, res);
    double bu = 0, bv = 0, t = 0;
    int32_t loop = 0, seg = 0;
    SRF_NEAREST_BOUNDARY_D(face, &u, &v, &bu, &bv, &t, &loop, &seg);
    // The record takes its position from the face at the boundary parameters, not from the stored
    // point, so that its x, y, z and its u, v describe the same place.
    double r[21] = {};
    SgmEvalSurfaceD(face, bu, bv, 0, r, status);
    double* rec = records + kRecord * j;
    rec[0] = r[0], rec[1] = r[1], rec[2] = r[2], rec[3] = bu, rec[4] = bv;
  }
  MEM_FREE_WORDS(&ids);
}

// The shared body of the four entries: selector 2 takes one loop only
// (onlyLoop), selectors 3 and 4 keep every edge start.
void VertexProject(int32_t selector, int32_t faceId, const int32_t* face, const int64_t* grid, int32_t onlyLoop,
                   int32_t* count, double* records, int32_t* status) {
  const double tol = GeoToleranceOrDefault(1);
  const bool dedup = selector <= 2;
  int32_t evalStatus = 0;
  // Selectors 1 to 3 come in with a null status, so status may be touched only under selector 4.
  if (selector == 4) *status = 0;
  if (face[0] == kKernelFace) {
    if (selector == 4 && grid != nullptr && *grid != 0) {
      int32_t stored = 0;
      // The caller's count sets the amount copied, not the count stored in the grid, so it must
      // not exceed the stored one. PointParams meets this by taking its count from the same grid.
      std::memcpy(records, GridVertices(*grid, &stored), sizeof(double) * kRecord * *count);
    } else if (selector == 4 && faceId != 0) {
      StoredKernelVertices(faceId, face, *count, records, status);
    } else {
      EXT_SGM_PS_SRF_VTX(face, count, records);
    }
    return;
  }
  int32_t index = 0;
  if (SgmBlobIsFace(face) == 1 && SgmBlobGetLoopDataIndex(face, &index) == 0 && index >= 1) {
    *count = 0;
    const int32_t* loops = face + index - 1;
    const int32_t n = loops[0];
    const double ulo = BlobReal(loops, 2), uhi = BlobReal(loops, 3);
    const double vlo = BlobReal(loops, 4), vhi = BlobReal(loops, 5);
    // The word loops[1] is a 1-based position within the loop block, hence the - 1; the parent
    // surface's own blob starts there.
    const int32_t* parent = loops + loops[1] - 1;
    const bool closedU = parent[22] != 0, closedV = parent[23] != 0;
    const int32_t* surface = face[0] == kCompositeTrimSurface ? face : parent;
    // The parent is evaluated without the face's placement, so for a 1002 face with word 3 set the
    // matrix is applied to the evaluated point afterwards.
    const bool placed = face[0] == kTrimmedSurface && face[3] != 0;
    const bool swapped = face[4] == 1;
    // This list runs beside the segment data: for each loop its number of edges, then for each
    // edge its number of segments.
    const int32_t* edges = parent + parent[1];
    // w is the position of a loop's segment count, with the segments right behind it at 12 words
    // each. A first loop of 4 segments has its count at 6 and its segments at 7 to 54, so the next
    // count is at 55.
    int32_t w = 6;
    for (int32_t i = 1; i <= n; ++i) {
      int32_t first = w + 1;
      const int32_t e = *edges++;
      for (int32_t k = 0; k < e; ++k) {
        const int32_t segs = *edges++;
        // Only the output is skipped for an unwanted loop. The edge list and the segment position
        // still advance, or later loops would be read from the wrong words.
        if (onlyLoop == 0 || onlyLoop == i) {
          // Words 0 and 4 of an edge's first segment are the u and v at which the edge starts.
          double u = BlobReal(loops, first), v = BlobReal(loops, first + 4);
          if (closedU) {
            // Brings a parameter back by one period, so 1.25 becomes 0.25; exactly 0 and exactly 1
            // stay as they are.
            if (u > 1) u -= 1;
            if (u < 0) u += 1;
          }
          if (closedV) {
            if (v > 1) v -= 1;
            if (v < 0) v += 1;
          }
          double r[21] = {};
          SgmEvalSurfaceD(surface, u, v, 0, r, &evalStatus);
          if (placed) Placed(face, r);
          // Parent parameters become fractions of the face's range: with a range of 0.2 to 0.6, u
          // = 0.3 gives 0.25. When the orientation word is 1 the two fractions change places in
          // the record.
          const double ur = (u - ulo) / (uhi - ulo), vr = (v - vlo) / (vhi - vlo);
          Append(r, swapped ? vr : ur, swapped ? ur : vr, dedup, tol, count, records);
        }
        first += kSegWords * segs;
      }
      w += 1 + kSegWords * loops[w];
    }
  } else {
    *count = 0;
    // A surface without loop data offers the corners of its unit square. With dedup, a side that
    // shrinks to a point leaves three records instead of four.
    const double corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const auto& c : corners) {
      double r[21] = {};
      SgmEvalSurfaceD(face, c[0], c[1], 0, r, &evalStatus);
      Append(r, c[0], c[1], dedup, tol, count, records);
    }
  }
  if (selector == 4) *status = evalStatus;
}

// A face with vertices is answered by its nearest vertex record. Only when the count is 0 is the
// point projected onto the face and moved to the nearest boundary point, whose distance is then
// tested against tol.
void PointParams(int32_t selector, int32_t faceId, const int32_t* face, const int64_t* grid, const double* point,
                 const double* tol, double* u, double* v, double* distance, int32_t* status) {
  const bool haveGrid = selector == 2 && grid != nullptr && *grid != 0;
  int32_t d = 0;
  if (haveGrid && face[0] == kKernelFace) {
    GridVertices(*grid, &d);
  } else if (SgmSrfVtxCnt(face, &d) != 0) {
    *status = 3;
    return;
  }
  *status = 0;
  if (d > 0) {
    // A record is five doubles, or ten words, and one more word covers the alignment: four
    // vertices need 41 words.
    const int32_t words = 10 * d + 1, keep = 0;
    int64_t scratch = 0;
    if (MEM_ALLOC_WORDS(&words, &keep, &scratch) != 0) {
      *status = 2;
      return;
    }
    double* records = Aligned(PoolWords(scratch));
    // The count goes in and out: for a kernel face it tells the callee how many records to fetch,
    // while for other faces the callee sets it afresh.
    int32_t count = d;
    if (selector == 2) {
      int32_t st = 0;
      SRF_FACE_VERTEX_PROJECT_4(&faceId, face, grid, &count, records, &st);
      if (st != 0) {
        *status = st;
        MEM_FREE_WORDS(&scratch);
        return;
      }
    } else {
      SRF_FACE_VERTEX_PROJECT_3(face, &count, records);
    }
    SRF_VERTEX_NEAREST(&count, point, records, tol, u, v, distance, status);
    MEM_FREE_WORDS(&scratch);
    return;
  }
  double res[12] = {};
  if (haveGrid)
    SRF_PROJECT_POINT_2(point, face, grid, u, v, res);
  else
    SRF_PROJECT_POINT(point, face, u, v, res);
  double bu = 0, bv = 0, t = 0;
  int32_t loop = 0, seg = 0;
  // The projected u and v are the starting place of the boundary search, so the projection has to
  // come first.
  SRF_NEAREST_BOUNDARY_D(face, u, v, &bu, &bv, &t, &loop, &seg);
  double r[21] = {};
  SgmEvalSurfaceD(face, bu, bv, 0, r, status);
  if (*status != 0) return;
  *distance = Distance(point, r);
  *status = *distance > *tol ? 1 : 0;
  *u = bu, *v = bv;
}

// Holds a face's orientation word at 0 while in scope (when asked to).
class OrientationHold {
public:
  // The word is saved before the body clears it. It is read even when nothing is held, so face
  // must be a valid blob in either case; a null face_ tells the destructor to leave the word
  // alone.
  OrientationHold(int32_t* face, bool hold) : face_(hold ? face : nullptr), kept_(face[4]) {
    if (face_ != nullptr) face_[4] = 0;
  }
  // Restoring here covers early returns too, such as the one in EdgeParams when the edge cannot be
  // extracted.
  ~OrientationHold() {
    if (face_ != nullptr) face_[4] = kept_;
  }
  // A copy would put the word back a second time, possibly while another hold still needs it at 0.
  OrientationHold(const OrientationHold&) = delete;
  OrientationHold& operator=(const OrientationHold&) = delete;

private:
  int32_t* face_;
  int32_t kept_;
};

// A plain surface's side: the point's free parameter along it.
int32_t SideParams(const int32_t* face, const double* point, int32_t edge, int32_t* work, double* u, double* v,
                   double* q) {
  if (edge < 1 || edge > 4) return 1;
  // Sides 1 and 3 hold v (direction 2), 2 and 4 hold u.
  const int32_t direction = edge % 2 == 1 ? 2 : 1;
  // Together with the direction this numbers the sides round the unit square: 1 is v = 0, 2 is u =
  // 1, 3 is v = 1 and 4 is u = 0.
  const float fixed = edge == 1 || edge == 4 ? 0.0f : 1.0f;
  const int32_t company = 0, none = 0;
  GEO_BUILD_CURVE_ON_SURFACE_X(&direction, &fixed, face, &company, &none, nullptr, work);
  double t = 0;
  CRV_PROJECT_POINT_D(point, work, &t, q);
  if (direction == 2)
    *v = fixed, *u = t;
  else
    *u = fixed, *v = t;
  return 0;
}

// A trimmed face's edge of that number over all loops.
int32_t EdgeParams(int32_t selector, int32_t* face, const double* point, int32_t edge, int32_t* work, double* u,
                   double* v, double* q) {
  int32_t index = 0;
  if (SgmBlobGetLoopDataIndex(face, &index) != 0 || index < 1) return 1;
  const int32_t* loops = face + index - 1;
  const int32_t n = loops[0];
  if (n <= 0) return 1;
  // Edges are numbered through all loops, and before counts those in the loops already passed.
  // With loops of 4 and 3 edges, edge 6 stops at loop 2 with before = 4 and becomes edge 2 there.
  int32_t loop = 0, before = 0;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t e = sgmdbqedlp(face, k);
    if (before + e >= edge) {
      loop = k;
      break;
    }
    before += e;
  }
  // No loop is found for a number past the last edge; zero or a negative number stops at loop 1
  // but fails the second test.
  if (loop == 0 || edge <= before) return 1;
  const int32_t inLoop = edge - before;
  const int32_t code = face[4];
  {
    // The edge is extracted with the orientation word at 0. The inner block ends the hold straight
    // after, so the face has its own word back before the later steps.
    OrientationHold hold(face, face[0] == kCompositeTrimSurface || selector == 2);
    if (SGM_DB_EXT_EDG_TS(face, &loop, &inLoop, work) != 0) return 1;
  }
  // Word 4 of the curve is its direction flag. A face with code 1 turns it over before the
  // projection, and the same flag then decides below whether t is mirrored, as from 0.25 to 0.75.
  if (code == 1) work[4] = 1 - work[4];
  double t = 0;
  CRV_PROJECT_POINT_D(point, work, &t, q);
  // The chain is read in stored order: a reversed curve's t runs back.
  if (work[4] != 0) t = 1 - t;
  const double ulo = BlobReal(loops, 2), uhi = BlobReal(loops, 3);
  const double vlo = BlobReal(loops, 4), vhi = BlobReal(loops, 5);
  // Both widths are divisors below, so a range without width fails here.
  if (std::fabs(uhi - ulo) <= 1e-20 || std::fabs(vhi - vlo) <= 1e-20) return 1;
  double pu = 0, pv = 0;
  int32_t st = 0;
  CRV_EDGE_PARAM_EVAL(work, &t, &pu, &pv, &st);
  if (st != 0) return st;
  const double ur = (pu - ulo) / (uhi - ulo), vr = (pv - vlo) / (vhi - vlo);
  *u = code != 0 ? vr : ur;
  *v = code != 0 ? ur : vr;
  return 0;
}

// The given t matters only for a kernel face, where it is passed on. For other faces the parameter
// comes from projecting the point onto the edge curve built in scratch.
void EdgePointParams(int32_t selector, int32_t* face, const double* point, const int32_t* edge, const double* t,
                     const int32_t* level, double* u, double* v, double* result, int32_t* status) {
  *status = 0;
  if (face[0] == kKernelFace) {
    SGM_PS_PROJECT_REPAIR(face, point, edge, t, level, u, v, result, status);
    return;
  }
  const bool composite = face[0] == kCompositeTrimSurface;
  const int32_t words = (composite ? 2 * face[1] : face[1]) + 100, keep = 0;
  int64_t scratch = 0;
  // Starts at zero, so that with level 0 a failure before the projection gives the point 0, 0, 0
  // and not stray values.
  double q[3] = {};
  if (MEM_ALLOC_WORDS(&words, &keep, &scratch) != 0) {
    *status = 1;
  } else {
    int32_t* work = PoolWords(scratch);
    if (SgmBlobIsFace(face) == 1)
      *status = EdgeParams(selector, face, point, *edge, work, u, v, q) != 0 ? 1 : 0;
    else
      *status = SideParams(face, point, *edge, work, u, v, q);
    MEM_FREE_WORDS(&scratch);
  }
  // This step runs after a failure as well, using u and v as they stand, so the caller should set
  // both beforehand and check status before using result. Of the evaluator's codes only 1 turns
  // into a failure here.
  if (*level != 0) {
    OrientationHold hold(face, composite);
    int32_t st = 0;
    SgmEvalSurfaceD(face, *u, *v, *level, result, &st);
    if (st == 1) *status = 1;
  } else {
    result[0] = q[0], result[1] = q[1], result[2] = q[2];
  }
}

} // namespace

extern "C" {

void SRF_FACE_VERTEX_PROJECT(const int32_t* face, int32_t* count, double* records) {
  VertexProject(1, 0, face, nullptr, 0, count, records, nullptr);
}

void SRF_FACE_VERTEX_PROJECT_2(const int32_t* face, const int32_t* loop, int32_t* count, double* records) {
  VertexProject(2, 0, face, nullptr, *loop, count, records, nullptr);
}

void SRF_FACE_VERTEX_PROJECT_3(const int32_t* face, int32_t* count, double* records) {
  VertexProject(3, 0, face, nullptr, 0, count, records, nullptr);
}

void SRF_FACE_VERTEX_PROJECT_4(const int32_t* faceId, const int32_t* face, const int64_t* grid, int32_t* count,
                               double* records, int32_t* status) {
  VertexProject(4, *faceId, face, grid, 0, count, records, status);
}

void SRF_VERTEX_NEAREST(const int32_t* n, const double* point, const double* records, const double* tol, double* u,
                        double* v, double* distance, int32_t* status) {
  *distance = 1e10;
  for (int32_t j = 0; j < *n; ++j) {
    const double* r = records + kRecord * j;
    const double d = Distance(point, r);
    if (d < *distance) {
      *distance = d;
      *u = r[3];
      *v = r[4];
    }
  }
  *status = *distance <= *tol ? 0 : 1;
}

// The blob keeps N at word 23, N + 1 breaks from word 24 and then eight words per segment, four
// for u and four for v, weighted by the cubic Hermite basis.
void CRV_EDGE_PARAM_EVAL(const int32_t* curve, const double* tp, double* u, double* v, int32_t* status) {
  const int32_t N = curve[23];
  if (curve[0] != kCurveOnSurface || N <= 0) {
    *status = 1;
    return;
  }
  const double t = *tp;
  const auto brk = [&](int32_t i) { return static_cast<double>(BlobReal(curve, 24 + i)); };
  // Starting from N sends a t past the last break to the last segment. A t equal to a break
  // belongs to the segment that ends there.
  int32_t i = N;
  for (int32_t k = 1; k <= N; ++k)
    if (t <= brk(k)) {
      i = k;
      break;
    }
  // Segments without width are passed over going forward, as the width is a divisor below; none
  // left up to N means failure.
  int32_t j = i;
  while (j <= N && !(std::fabs(brk(j) - brk(j - 1)) > 1e-20)) ++j;
  if (j > N) {
    *status = 1;
    return;
  }
  const double start = brk(j - 1), width = brk(j) - brk(j - 1);
  // With breaks 0, 0.5, 1 and t = 0.75, the second segment is taken and s = 0.25 / 0.5 = 0.5.
  const double s = (t - start) / width;
  const int32_t rows = 1;
  double h[4];
  HERMITE_BASIS_DBL(&s, &rows, h);
  // For N = 2 the breaks fill words 24 to 26, segment 1 has words 27 to 34 and segment 2 starts at
  // 25 + 2 + 8 = 35.
  const int32_t at = 25 + N + 8 * (j - 1);
  const auto c = [&](int32_t k) { return static_cast<double>(BlobReal(curve, at + k)); };
  *u = h[0] * c(0) + h[1] * c(1) + h[2] * c(2) + h[3] * c(3);
  *v = h[0] * c(4) + h[1] * c(5) + h[2] * c(6) + h[3] * c(7);
  *status = 0;
}

void FACE_POINT_PARAMS(const int32_t* face, const double* point, const double* tol, double* u, double* v,
                       double* distance, int32_t* status) {
  PointParams(1, 0, face, nullptr, point, tol, u, v, distance, status);
}

void FACE_POINT_PARAMS_2(const int32_t* faceId, const int32_t* face, const int64_t* grid, const double* point,
                         const double* tol, double* u, double* v, double* distance, int32_t* status) {
  PointParams(2, *faceId, face, grid, point, tol, u, v, distance, status);
}

void FACE_EDGE_POINT_PARAMS(int32_t* face, const double* point, const int32_t* edge, const double* t,
                            const int32_t* level, double* u, double* v, double* result, int32_t* status) {
  EdgePointParams(1, face, point, edge, t, level, u, v, result, status);
}

void FACE_EDGE_POINT_PARAMS_2(int32_t* face, const double* point, const int32_t* edge, const double* t,
                              const int32_t* level, double* u, double* v, double* result, int32_t* status) {
  // Selector 2 differs from 1 in one way: the orientation word is held at 0 during edge extraction
  // for every trimmed face, not just for a 1030 one.
  EdgePointParams(2, face, point, edge, t, level, u, v, result, status);
}

} // extern "C"
