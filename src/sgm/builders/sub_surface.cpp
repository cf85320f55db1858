// Sub-surfaces over a four-edged loop: a copy of the parent narrowed to the
// parameter rectangle the edges bound, else a SimplyTrimmedSurface over the
// region block built from the edges, kept only when its boundary normals
// turn no worse than the parent's. Also the boundary smoothness test and the
// conversion of Hermite segments into the unit square.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Cuts a surface down to the region inside four edges. If the edges bound a parameter rectangle, a
// copy of the parent with a narrower range is enough; otherwise the edges become 8-word records, a
// region block is made from them, and the surface built on it is judged by sampling normals along
// its boundary. A record holds start, end and two tangents for u, then the same for v; input
// segments add four box words. The starts table holds one-based first records for the four sides
// plus an end entry, and the region and corner routines depend on it.
constexpr int32_t kTrimmedSurface = 1002, kKernelFace = 1010;
constexpr float kRegionGap = 0.01f, kSmoothCosine = 0.25f;

// An 8-word record turned round: start and end swapped, tangents swapped
// and negated, for u and for v.
void ReverseRecord(const float* in, float* out) {
  // Start 0, end 1 and tangents 2 and 3 become 1, 0, -3, -2: running backwards exchanges the ends
  // and reverses the direction of travel.
  for (int c = 0; c < 2; ++c) {
    out[4 * c] = in[4 * c + 1];
    out[4 * c + 1] = in[4 * c];
    out[4 * c + 2] = -in[4 * c + 3];
    out[4 * c + 3] = -in[4 * c + 2];
  }
}

// The squares are formed in double, where those of finite floats cannot overflow.
float Length(float a, float b) { return static_cast<float>(std::sqrt(double(a) * a + double(b) * b)); }

// Start (u0, v0) of a record, end (u1, v1).
void Start(const float* r, float p[2]) {
  p[0] = r[0];
  p[1] = r[4];
}
void End(const float* r, float p[2]) {
  p[0] = r[1];
  p[1] = r[5];
}
float Gap(const float a[2], const float b[2]) { return Length(a[0] - b[0], a[1] - b[1]); }

void Region(int32_t selector, const float* params, const float* recs, const int32_t* starts, const float* tol,
            float* block, int32_t* status) {
  float corners[8];
  // The corners are checked first, so the block stays unwritten when the sides do not meet.
  TRIM_REGION_EDGES(recs, starts, tol, corners, status);
  if (*status != 0) return;
  // Word 0 is left for the total length, known only at the end. Each side takes a count, n + 1
  // fractions and 8n record words, and eight corner words close the block: 9m + 17 words for m
  // segments.
  int32_t w = 1;
  for (int32_t c = 0; c < 4; ++c) {
    const int32_t first = starts[c], n = starts[c + 1] - first;
    reinterpret_cast<int32_t*>(block)[w++] = n;
    float* s = block + w;
    s[0] = 0;
    for (int32_t k = 1; k <= n; ++k) {
      const int32_t g = first + k - 1; // 1-based record of segment k
      const float* r = recs + 8 * (g - 1);
      if (selector == 1) {
        const float sum = Length(r[2], r[6]) + Length(r[3], r[7]);
        s[k] = s[k - 1] + sum;
      } else if (selector == 2) {
        s[k] = s[k - 1] + 1.0f / static_cast<float>(n);
      } else {
        s[k] = params[g];
      }
    }
    // Given fractions are made to end at exactly 1, and a side whose tangents all vanish must not
    // divide by zero.
    if (selector == 3 || s[n] == 0) s[n] = 1.0f;
    // Held apart because the loop also divides s[n]. Segment sums of 2 and 6 give the fractions 0,
    // 0.25 and 1.
    const float total = s[n];
    for (int32_t k = 0; k <= n; ++k) s[k] /= total;
    w += n + 1;
    std::memcpy(block + w, recs + 8 * (first - 1), sizeof(float) * 8 * static_cast<size_t>(n));
    w += 8 * n;
  }
  std::memcpy(block + w, corners, sizeof corners);
  w += 8;
  reinterpret_cast<int32_t*>(block)[0] = w;
}

// Unit normal of a sample into n; false when it is not longer than 1e-10.
bool UnitNormal(const float* raw, float n[3]) {
  const double l = std::sqrt(double(raw[0]) * raw[0] + double(raw[1]) * raw[1] + double(raw[2]) * raw[2]);
  // Written as a negation so that a length that is not a number is refused too.
  if (!(l > 1e-10)) return false;
  for (int i = 0; i < 3; ++i) n[i] = static_cast<float>(raw[i] / l);
  return true;
}

// Consecutive samples of one edge or side: flag 1 at a vanishing normal or
// one that turns from the last by a cosine not above the limit.
struct NormalRun {
  float limit;
  float last[3] = {};
  bool started = false;
  bool Rough(const float* raw) {
    float n[3];
    if (!UnitNormal(raw, n)) return true;
    // The first sample has nothing to compare with. Later ones are compared only with their
    // predecessor, so a bend spread over many samples passes; a limit of 0.25 allows a turn of
    // about 75 degrees per step.
    const bool turned = started && n[0] * last[0] + n[1] * last[1] + n[2] * last[2] <= limit;
    std::memcpy(last, n, sizeof n);
    started = true;
    return turned;
  }
};

int32_t EdgeSample(const int32_t* surface, float limit, float* uOut, float* vOut) {
  PoolWords curve(surface[1]);
  // Without work memory the boundary is reported as smooth.
  if (!curve) return 0;
  const int32_t level = 0, request = 1;
  // A trimmed surface is sampled along the edges of its first loop; other surfaces are sampled
  // along the sides of the unit square.
  if (surface[0] == kTrimmedSurface) {
    const int32_t edges = sgmdbqedlp(surface, 1);
    for (int32_t e = 1; e <= edges; ++e) {
      int32_t loop = 1, edge = e;
      if (SGM_DB_EXT_EDG_TS(surface, &loop, &edge, curve.ints()) != 0) continue;
      // A fresh run for each edge, so the turn at a corner between two edges is not counted.
      NormalRun run{limit};
      float u = -1, v = -1;
      // 51 samples from 0 to 1. Each point is projected back onto the surface to get its normal,
      // with u and v carried on from the sample before.
      for (int32_t i = 0; i <= 50; ++i) {
        const float t = 0.02f * static_cast<float>(i);
        float p[12];
        int32_t st = 0;
        SgmEvalCurveFloat(curve.ints(), &t, &level, p, &st);
        // A failed evaluation ends this edge only; the next one is still tested.
        if (st != 0) break;
        float r[12];
        SRF_PROJECT_POINT_R(p, surface, &u, &v, r);
        if (run.Rough(r + 3)) {
          *uOut = u;
          *vOut = v;
          return 1;
        }
      }
    }
    return 0;
  }
  for (int32_t side = 0; side < 4; ++side) {
    NormalRun run{limit};
    for (int32_t i = 0; i <= 50; ++i) {
      const float s = 0.02f * static_cast<float>(i), fixed = side % 2 == 0 ? 0.0f : 1.0f;
      // Sides 0 and 1 run along u at v = 0 and v = 1, sides 2 and 3 along v at u = 0 and u = 1.
      const float u = side < 2 ? s : fixed, v = side < 2 ? fixed : s;
      // Zeroed for each sample, so a normal the evaluation leaves unwritten counts as vanishing
      // and raises the flag.
      float r[21] = {};
      int32_t st = 0;
      SgmEvalSurfaceFloat(surface, &u, &v, &request, r, &st);
      if (run.Rough(r + 3)) {
        *uOut = u;
        *vOut = v;
        return 1;
      }
    }
  }
  return 0;
}

void SubSurface(int32_t selector, const int32_t* edgeCount, const int32_t* parent, const int32_t* perEdge,
                const float* segs, const int32_t* company, const int32_t* xform, const float* matrix,
                const float* area, int32_t* blob, int32_t* status) {
  *status = 1;
  if (*edgeCount != 4) return;
  int32_t m = 0;
  for (int32_t c = 0; c < 4; ++c) {
    if (perEdge[c] < 1) return; // an edge without segments bounds nothing
    m += perEdge[c];
  }
  float uLo = 0, uHi = 0, vLo = 0, vHi = 0;
  int32_t rectangle = 0;
  // The copy with a narrower range is tried only for a parent with word 4 clear and a type other
  // than 1010; otherwise rectangle stays 0.
  if (parent[4] == 0 && parent[0] != kKernelFace)
    UV_REGION_CHECK(parent, perEdge, segs, &uLo, &uHi, &vLo, &vHi, &rectangle);
  if (rectangle == 1) {
    std::memcpy(blob, parent, sizeof(int32_t) * static_cast<size_t>(parent[1]));
    if (*xform != 0) {
      blob[3] = 1;
      MATH_XFORM_COMPOSE(matrix, reinterpret_cast<const float*>(parent + 6), reinterpret_cast<float*>(blob + 6));
    }
    const float a = BlobReal(parent, 18), b = BlobReal(parent, 19);
    const float c = BlobReal(parent, 20), d = BlobReal(parent, 21);
    const float du = b - a, dv = d - c;
    // The edges are given in the unit square, so they are scaled into the parent's range: from 2
    // to 6, uLo = 0.25 and uHi = 0.5 give 3 and 4.
    SetBlobReal(blob, 18, a + uLo * du);
    SetBlobReal(blob, 19, a + uHi * du);
    SetBlobReal(blob, 20, c + vLo * dv);
    SetBlobReal(blob, 21, c + vHi * dv);
    *status = 0;
    if (selector == 2) SetBlobReal(blob, 26, *area);
    int32_t closedU = 0, closedV = 0;
    // The flags copied from the parent need not hold for the narrower range, so they are found
    // afresh.
    SRF_CHECK_CLOSED(blob, &closedU, &closedV);
    blob[22] = closedU;
    blob[23] = closedV;
    if (selector == 1) SetBlobReal(blob, 26, -1.0f);
    return;
  }
  // The records take 8m words and the region block 9m + 17, which 24m covers because four
  // non-empty edges make m at least 4.
  PoolWords work(std::max<int64_t>(24 * int64_t(m), 3000));
  if (!work) return;
  float* recs = work.words();
  int32_t starts[5] = {1, 0, 0, 0, 0};
  const float* seg = segs;
  for (int32_t c = 0; c < 4; ++c) {
    const int32_t n = perEdge[c], first = starts[c];
    for (int32_t k = 0; k < n; ++k, seg += 12) {
      // The last two edges are stored backwards, in segment order as well as within each record,
      // so that opposite sides run the same way. Of three segments the first goes to the third
      // place.
      float* out = recs + 8 * (first - 1 + (c < 2 ? k : n - 1 - k));
      if (c < 2)
        std::memcpy(out, seg, 8 * sizeof(float));
      else
        ReverseRecord(seg, out);
    }
    // Counts 2, 1, 3, 1 give the table 1, 3, 4, 7, 8.
    starts[c + 1] = first + n;
  }
  float* region = recs + 8 * m;
  SRF_TRIM_REGION(recs, starts, &kRegionGap, region, status);
  if (*status != 0) {
    *status = 1;
    return;
  }
  const int32_t* block = reinterpret_cast<const int32_t*>(region);
  int32_t built = 0;
  if (selector == 1)
    GEO_BUILD_SIMPLY_TRIMMED(company, parent, block, xform, matrix, blob, &built);
  else
    GEO_BUILD_SIMPLY_TRIMMED_B(company, parent, block, xform, matrix, area, blob, &built);
  if (built != 0) {
    *status = 1;
    return;
  }
  TRIM_SRF_EDGE_SAMPLE(blob, &kSmoothCosine, status);
  // Roughness is forgiven when the parent's own boundary fails the same limit. When it is not,
  // status 1 is returned although the blob has been written.
  if (*status == 1) {
    int32_t parentRough = 0;
    TRIM_SRF_EDGE_SAMPLE(parent, &kSmoothCosine, &parentRough);
    if (parentRough == 1) *status = 0;
  }
}

} // namespace

extern "C" {

void SRF_BUILD_SUBSURFACE(const int32_t* edgeCount, const int32_t* parent, const int32_t* perEdge, const float* segs,
                          const int32_t* company, const int32_t* xform, const float* matrix, int32_t* blob,
                          int32_t* status) {
  SubSurface(1, edgeCount, parent, perEdge, segs, company, xform, matrix, nullptr, blob, status);
}

void SRF_BUILD_SUBSURFACE_X(const int32_t* edgeCount, const int32_t* parent, const int32_t* perEdge,
                            const float* segs, const int32_t* company, const int32_t* xform, const float* matrix,
                            const float* area, int32_t* blob, int32_t* status) {
  SubSurface(2, edgeCount, parent, perEdge, segs, company, xform, matrix, area, blob, status);
}

void UV_REGION_CHECK(const int32_t*, const int32_t* perEdge, const float* segs, float* uLo, float* uHi, float* vLo,
                     float* vHi, int32_t* rectangle) {
  *uLo = 1;
  *uHi = 0;
  *vLo = 1;
  *vHi = 0;
  *rectangle = 0;
  const float* seg = segs;
  for (int32_t c = 0; c < 4; ++c) {
    const int32_t n = perEdge[c];
    if (n < 1) return;
    // The union of the edge's boxes, from its first one: an edge along
    // u = 1.005 has no extent in u.
    float umin = seg[8], umax = seg[9], vmin = seg[10], vmax = seg[11];
    for (int32_t k = 1; k < n; ++k) {
      const float* r = seg + 12 * k;
      umin = std::min(umin, r[8]);
      umax = std::max(umax, r[9]);
      vmin = std::min(vmin, r[10]);
      vmax = std::max(vmax, r[11]);
    }
    // An edge with an extent in both directions is not parallel to an axis, so the region is no
    // rectangle.
    if (umax - umin > 1e-5f && vmax - vmin > 1e-5f) return;
    const float* last = seg + 12 * (n - 1);
    // For an edge along an axis the start of its first segment and the end of its last are enough
    // to widen the bounds.
    const float ends[2][2] = {{seg[0], seg[4]}, {last[1], last[5]}};
    for (const auto& p : ends) {
      *uLo = std::min(*uLo, p[0]);
      *uHi = std::max(*uHi, p[0]);
      *vLo = std::min(*vLo, p[1]);
      *vHi = std::max(*vHi, p[1]);
    }
    seg += 12 * n;
  }
  *rectangle = *uHi <= 1.01f && *vHi <= 1.01f && *uLo >= -0.01f && *vLo >= -0.01f ? 1 : 0;
}

void SRF_TRIM_REGION(const float* recs, const int32_t* starts, const float* tol, float* block, int32_t* status) {
  Region(1, nullptr, recs, starts, tol, block, status);
}

void SRF_TRIM_REGION_B(const float* recs, const int32_t* starts, const float* tol, float* block, int32_t* status) {
  Region(2, nullptr, recs, starts, tol, block, status);
}

void SRF_TRIM_REGION_A(const float* params, const float* recs, const int32_t* starts, const float* tol, float* block,
                       int32_t* status) {
  // The only one of the three that reads params, whose entry 0 is a leading one that no record
  // uses.
  Region(3, params, recs, starts, tol, block, status);
}

void TRIM_REGION_EDGES(const float* recs, const int32_t* starts, const float* tol, float* corners, int32_t* status) {
  float s[4][2], e[4][2];
  *status = 1;
  for (int32_t c = 0; c < 4; ++c) {
    if (starts[c + 1] <= starts[c]) return; // an edge without segments
    Start(recs + 8 * (starts[c] - 1), s[c]);
    // The side's last record is number starts[c + 1] - 1 counting from one, hence the 2 taken off
    // here.
    End(recs + 8 * (starts[c + 1] - 2), e[c]);
  }
  // With the last two sides stored backwards, side 0 ends where 1 starts, sides 1 and 2 share
  // their end, side 3 ends where 2 starts, and sides 0 and 3 share their start.
  if (Gap(e[0], s[1]) > *tol || Gap(e[1], e[2]) > *tol || Gap(s[2], e[3]) > *tol || Gap(s[0], s[3]) > *tol) return;
  *status = 0;
  // The corners in loop order, written only once all four joints are within tolerance.
  const float* K[4] = {s[0], e[0], e[2], s[2]};
  for (int32_t k = 0; k < 4; ++k) {
    corners[2 * k] = K[k][0];
    corners[2 * k + 1] = K[k][1];
  }
}

void TRIM_SRF_EDGE_SAMPLE(const int32_t* surface, const float* limit, int32_t* flag) {
  float u = 0, v = 0;
  *flag = EdgeSample(surface, *limit, &u, &v);
}

void TRIM_SRF_EDGE_SAMPLE_X(const int32_t* surface, const float* limit, float* u, float* v, int32_t* flag) {
  *u = 0;
  *v = 0;
  *flag = EdgeSample(surface, *limit, u, v);
}

void TRIM_SEGMENTS_UV_BOX(const int32_t* n, float* t, const float* recs, const int32_t* surface, float* segs,
                          float* box, int32_t* status) {
  const float a = BlobReal(surface, 18), b = BlobReal(surface, 19);
  const float c = BlobReal(surface, 20), d = BlobReal(surface, 21);
  const float du = b - a, dv = d - c;
  // An empty range cannot be scaled to the unit square, and the divisions below need both widths.
  if (du == 0 || dv == 0) {
    *status = 1;
    return;
  }
  *status = 0;
  for (int32_t k = 1; k <= *n; ++k) {
    float h = t[k] - t[k - 1];
    // The parameter has wrapped past 1: from 0.9 to 0.1, the 0.9 becomes -0.1 and h is 0.2. The
    // change stays in the caller's array.
    if (h < 0) {
      t[k - 1] -= 1;
      h = t[k] - t[k - 1];
    }
    const float* r = recs + 8 * (k - 1);
    float* s = segs + 12 * (k - 1);
    s[0] = (r[0] - a) / du;
    s[1] = (r[1] - a) / du;
    // Tangents are scaled by h as well, since the segment is rewritten over a parameter from 0 to
    // 1; positions only shift and scale.
    s[2] = h * r[2] / du;
    s[3] = h * r[3] / du;
    s[4] = (r[4] - c) / dv;
    s[5] = (r[5] - c) / dv;
    s[6] = h * r[6] / dv;
    s[7] = h * r[7] / dv;
    s[8] = s[9] = s[10] = s[11] = 0;
  }
  TRIM_LOOP_UV_BOX_2(n, segs, box);
}

} // extern "C"
