// Model-space samples at the start of every trimming edge of a face (the
// distinct corners of a surface without loops), and the sample nearest to a
// point as a start for projecting it onto the face.
#include <cmath>

#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/project/face_orientation.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"

namespace {

// Walks the trimming loops of a face, evaluates the surface where each edge begins and gathers
// records of five floats (x, y, z, u, v) whose points are distinct; a blob that is not a face
// yields the corners of its parameter square instead. Samples does this work for both
// FACE_EDGE_SAMPLES entries and passes each point through Take, which drops repeats.
// FACE_NEAREST_EDGE_SAMPLE sizes a pool buffer from the edge count, has it filled and lets
// PT_NEAREST_UV pick the closest record before the buffer is freed.
constexpr int32_t kSegWords = 12;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr float kDuplicate = 0.005f;

// Appends (p, u, v) unless p lies within kDuplicate of a sample taken.
void Take(const float* p, float u, float v, int32_t* count, float* samples) {
  for (int32_t i = 0; i < *count; ++i) {
    const float* r = samples + 5 * i;
    const float dx = p[0] - r[0], dy = p[1] - r[1], dz = p[2] - r[2];
    // The test is made in model space, so where two parameter points meet, such as u = 0 and u = 1
    // on a surface closed in u, the (u, v) taken first is the one kept. The negated form also
    // drops a NaN distance once a sample is held.
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) > kDuplicate)) return;
  }
  float* r = samples + 5 * *count;
  r[0] = p[0];
  r[1] = p[1];
  r[2] = p[2];
  r[3] = u;
  r[4] = v;
  ++*count;
}

void Corners(const int32_t* blob, int32_t* count, float* samples) {
  const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const int32_t level = 0;
  for (const auto& c : corners) {
    float p[3] = {0, 0, 0};
    int32_t st = 0;
    SgmEvalSurfaceFloat(blob, &c[0], &c[1], &level, p, &st);
    Take(p, c[0], c[1], count, samples);
  }
}

// Edges of loop only (0: every loop).
void Samples(const int32_t* blob, int32_t only, int32_t* count, float* samples) {
  *count = 0;
  if (SgmBlobIsFace(blob) != 1) {
    Corners(blob, count, samples);
    return;
  }
  int32_t index = 0;
  // Kernel faces carry no loop data: nothing to sample.
  if (SgmBlobGetLoopDataIndex(blob, &index) != 0 || index < 1) return;
  // The index counts words from one, and so does loops[1], which is relative to the loop data;
  // hence both subtractions.
  const int32_t* loops = blob + index - 1;
  const int32_t nLoops = loops[0];
  const float a = BlobReal(loops, 2), ra = BlobReal(loops, 3) - a;
  const float c = BlobReal(loops, 4), rc = BlobReal(loops, 5) - c;
  const int32_t* parent = loops + loops[1] - 1;
  const bool closedU = parent[22] != 0, closedV = parent[23] != 0;
  // The edge table follows the parent's parent[1] words. For each loop it holds the edge count,
  // then the number of segments in each edge.
  const int32_t* edges = parent + parent[1];
  const bool composite = blob[0] == kCompositeTrimSurface;
  const int32_t* surface = composite ? blob : parent;
  const bool placed = blob[3] != 0 && !composite;
  const int32_t level = 0, code = blob[4];
  int32_t w = 6;
  for (int32_t k = 1; k <= nLoops; ++k) {
    int32_t first = w + 1;
    const int32_t m = *edges++;
    for (int32_t e = 0; e < m; ++e) {
      // Read even for a loop that is not wanted, because the next loop's edge count lies behind
      // these words.
      const int32_t segs = *edges++;
      if (only == 0 || only == k) {
        float u = BlobReal(loops, first), v = BlobReal(loops, first + 4);
        if (closedU) {
          if (u > 1) u -= 1;
          if (u < 0) u += 1;
        }
        if (closedV) {
          if (v > 1) v -= 1;
          if (v < 0) v += 1;
        }
        float p[3] = {0, 0, 0};
        int32_t st = 0;
        SgmEvalSurfaceFloat(surface, &u, &v, &level, p, &st);
        if (placed) {
          const auto m = [&](int i) { return BlobReal(blob, i); };
          const float x = p[0], y = p[1], z = p[2];
          p[0] = m(6) * x + m(7) * y + m(8) * z + m(9);
          p[1] = m(10) * x + m(11) * y + m(12) * z + m(13);
          p[2] = m(14) * x + m(15) * y + m(16) * z + m(17);
        }
        // Stored in the face's parameters: the back map of its orientation.
        double fu = 0, fv = 0;
        // The parent's value is first scaled to the trimmed box. With a = 0.2, ra = 0.4 and u =
        // 0.3 this gives 0.25; if v also scales to 0.25, code 2 stores (0.25, 0.75).
        ParentToFace(code, (u - a) / ra, (v - c) / rc, &fu, &fv);
        Take(p, static_cast<float>(fu), static_cast<float>(fv), count, samples);
      }
      first += kSegWords * segs;
    }
    // Moves to the next loop's segment count: from word 6, a loop of 4 segments leads to word 6 +
    // 1 + 48 = 55.
    w += 1 + kSegWords * loops[w];
  }
}

} // namespace

extern "C" {

void FACE_EDGE_COUNT(const int32_t* blob, int32_t* count) {
  const int32_t loops = SGM_BLOB_NUM_LOOPS(blob);
  *count = 0;
  for (int32_t k = 1; k <= loops; ++k) *count += sgmdbqedlp(blob, k);
}

void FACE_EDGE_SAMPLES(const int32_t* blob, int32_t* count, float* samples) { Samples(blob, 0, count, samples); }

void FACE_EDGE_SAMPLES_X(const int32_t* blob, const int32_t* loop, int32_t* count, float* samples) {
  Samples(blob, *loop, count, samples);
}

void PT_NEAREST_UV(const int32_t* n, const float* point, const float* samples, const float* tol, float* u, float* v,
                   float* dist, int32_t* far) {
  *dist = 1e10f;
  for (int32_t i = 0; i < *n; ++i) {
    const float* r = samples + 5 * i;
    const float dx = point[0] - r[0], dy = point[1] - r[1], dz = point[2] - r[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A strict test, so the earlier of two equally near samples wins. Without samples u and v stay
    // as they were and the distance stays 1e10.
    if (d < *dist) {
      *dist = d;
      *u = r[3];
      *v = r[4];
    }
  }
  *far = *tol < *dist ? 1 : 0;
}

// Status is 0 when the nearest sample lies within tol, 1 when it is farther, and 2 when there are
// no edges or no memory; in the last case u, v and dist are not written.
void FACE_NEAREST_EDGE_SAMPLE(const int32_t* blob, const float* point, const float* tol, float* u, float* v,
                              float* dist, int32_t* status) {
  int32_t edges = 0;
  FACE_EDGE_COUNT(blob, &edges);
  const int32_t words = 5 * edges, zero = 0;
  int64_t index = 0;
  if (edges <= 0 || MEM_ALLOC_WORDS(&words, &zero, &index) != 0) {
    *status = 2;
    return;
  }
  // May end below the edge count, since repeats are dropped, so the search must use n and not
  // edges.
  int32_t n = 0;
  FACE_EDGE_SAMPLES(blob, &n, PoolFloats(index));
  PT_NEAREST_UV(&n, point, PoolFloats(index), tol, u, v, dist, status);
  MEM_FREE_WORDS(&index);
}

} // extern "C"
