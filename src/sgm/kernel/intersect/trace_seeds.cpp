// The seeds of an intersection trace: duplicates and seeds on collapsed
// edges removed, the next seed to trace, the step length from the seeds'
// spread, and one branch traced from a seed in both senses.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/builders.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/intersect/curve_tracing.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/kernel/intersect/tracing_steps.h"
#include "sgm/kernel/intersect/tracing_words.h"

namespace {

constexpr int32_t kMostDistinct = 50;

// Compared exactly, which fits coordinates that SeamCopies has set to 0 or 1; 0.9999 does not
// count.
bool OnBorder(float x) { return x == 0.0f || x == 1.0f; }
bool Inside(float x) { return x > 0.0001f && x < 0.9999f; }

double Dist(const float* a, const float* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// What decides between a new seed and the kept seed it may duplicate.
enum class Verdict { kDistinct, kDrop, kReplace };

// Duplicate removal written once over the seed width: a new seed is
// compared with the kept ones in order; near in every slot (within window,
// or across a closed seam) is a candidate; a seam crossing is never a
// duplicate; decide() settles the first close candidate.
void Dedup(int width, const int32_t* closed, float window, int32_t* n, float* seeds, int32_t* tangency,
           const std::function<Verdict(const float* kept, const float* fresh)>& decide) {
  if (*n < 1) return;
  std::vector<float> kept(seeds, seeds + width);
  std::vector<int32_t> flags(1, tangency[0]);
  for (int32_t j = 1; j < *n; ++j) {
    const float* fresh = seeds + width * j;
    Verdict verdict = Verdict::kDistinct;
    size_t at = 0;
    // Stops at the first kept seed for which decide says drop or replace; a candidate that is near
    // in parameters but distinct in space lets the search go on.
    for (size_t i = 0; i < flags.size() && verdict == Verdict::kDistinct; ++i) {
      const float* k = kept.data() + width * i;
      bool match = true, acrossSeam = false;
      for (int slot = 0; slot < width && match; ++slot) {
        const float d = std::fabs(fresh[slot] - k[slot]);
        if (d <= window) continue;
        // Values such as 0 and 1 in a closed slot are the same place seen from two sides. The pair
        // is then skipped below without asking decide, which preserves the twins that SeamCopies
        // made.
        if (closed[slot] && d > 0.99f)
          acrossSeam = true;
        else
          match = false;
      }
      if (!match || acrossSeam) continue;
      verdict = decide(k, fresh);
      at = i;
    }
    if (verdict == Verdict::kReplace) {
      for (int slot = 0; slot < width; ++slot) kept[width * at + slot] = fresh[slot];
      flags[at] = tangency[j];
    } else if (verdict == Verdict::kDistinct && flags.size() < static_cast<size_t>(kMostDistinct)) {
      // With 50 seeds kept, further distinct ones are left out, so the result fits the table in
      // Trace.
      kept.insert(kept.end(), fresh, fresh + width);
      flags.push_back(tangency[j]);
    }
  }
  *n = static_cast<int32_t>(flags.size());
  // Written back only now, because the loop still reads its fresh seeds from this array.
  for (size_t i = 0; i < kept.size(); ++i) seeds[i] = kept[i];
  for (size_t i = 0; i < flags.size(); ++i) tangency[i] = flags[i];
}

// Removes the seeds whose slot lies within gap of a collapsed edge.
void DropNearEdges(int width, int32_t* n, float* seeds, int32_t* tangency, const std::function<bool(const float*)>& near) {
  // Closes the gaps in place: m never passes j, so no seed is overwritten before it has been read.
  int32_t m = 0;
  for (int32_t j = 0; j < *n; ++j) {
    const float* s = seeds + width * j;
    if (near(s)) continue;
    for (int slot = 0; slot < width; ++slot) seeds[width * m + slot] = s[slot];
    tangency[m++] = tangency[j];
  }
  *n = m;
}

// True when x lies within gap of a collapsed edge of flags (at 0, at 1).
bool NearCollapsed(float x, int32_t at0, int32_t at1, float gap) {
  return (at0 && std::fabs(x) <= gap) || (at1 && std::fabs(x - 1.0f) <= gap);
}

// The next seed: the first free one away from the collapsed edges, else the
// last free one near them. atEdge(seed) tells the latter.
int32_t NextSeed(int width, int32_t n, const float* seeds, const int32_t* used, const int32_t* tangency,
                 const std::function<bool(const float*)>& atEdge) {
  // Indices count from 1, and 0 means that nothing is free. Tangential seeds are passed over here;
  // Trace joins them into a contact curve at the end.
  int32_t fallback = 0;
  for (int32_t j = 1; j <= n; ++j) {
    if (used[j - 1] || tangency[j - 1]) continue;
    if (!atEdge(seeds + width * (j - 1))) return j;
    fallback = j;
  }
  return fallback;
}

// Seeds within 0.003 of a collapsed edge are put off to the end; in Trace those within 0.001 have
// already been removed by SSI_SEEDS_DROP_COLLAPSED.
bool SsiAtEdge(const float* s) {
  const SgmTracingWords& w = SgmTracingWordsGet();
  const int32_t dir[2] = {w.SSI_COLLAPSED_DIR_1, w.SSI_COLLAPSED_DIR_2};
  const int32_t at0[2] = {w.SSI_COLLAPSED_AT0_1, w.SSI_COLLAPSED_AT0_2};
  const int32_t at1[2] = {w.SSI_COLLAPSED_AT1_1, w.SSI_COLLAPSED_AT1_2};
  for (int p = 0; p < 2; ++p) {
    if (dir[p] != 1 && dir[p] != 2) continue;
    // dir is 1 for u and 2 for v: on surface 2 with dir = 2 this reads slot 3, its v.
    const float x = s[2 * p + dir[p] - 1];
    if ((at0[p] && x <= 0.003f) || (at1[p] && x >= 0.997f)) return true;
  }
  return false;
}

bool SpiAtEdge(const float* s) {
  const SgmTracingWords& w = SgmTracingWordsGet();
  if (w.SPI_COLLAPSED_DIR != 1 && w.SPI_COLLAPSED_DIR != 2) return false;
  const float x = s[w.SPI_COLLAPSED_DIR - 1];
  return (w.SPI_COLLAPSED_AT0 && x <= 0.003f) || (w.SPI_COLLAPSED_AT1 && x >= 0.997f);
}

// Step length from the largest distance between the seeds' points.
void SpreadStep(const int32_t* surface, int32_t n, const float* seeds, int width, int offset, float* work,
                float* step) {
  const float gtol = GeoToleranceOrDefault(0);
  // A single seed has no spread, so ten times the geometric tolerance serves as step.
  if (n < 2) {
    *step = 10.0f * gtol;
    return;
  }
  for (int32_t j = 0; j < n; ++j) {
    work[3 * j] = work[3 * j + 1] = work[3 * j + 2] = 0.0f;
    SgmSurfacePointFloat(surface, seeds[width * j + offset], seeds[width * j + offset + 1], work + 3 * j);
  }
  // The step is two per cent of the widest distance: points 10 apart give 0.2, and the geometric
  // tolerance is the lower bound.
  double most = 0.0;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) most = std::max(most, Dist(work + 3 * i, work + 3 * j));
  *step = std::max(static_cast<float>(0.02 * most), gtol);
}

// Traces the branch through seed k: forward, reversed so that it ends at the
// seed, then backward after it. branch(k, sense, room, at, count, closed).
using BranchFn = std::function<void(int32_t*, float, int32_t, float*, int32_t*, int32_t*)>;
// The forward points s, a, b are turned to b, a, s, so that the backward points appended behind s
// make one continuous run. count is added to, not set, so the caller clears it first.
void FromSeed(int32_t k, const int32_t* capacity, const int32_t* width, float* out, int32_t* count,
              const BranchFn& branch, const std::function<bool()>& skipBackward) {
  int32_t forward = 0, closed = 0;
  branch(&k, 1.0f, *capacity, out, &forward, &closed);
  *count += forward;
  // A curve that came back to its seed is complete; tracing it backward would store it twice.
  if (closed) return;
  if (forward > 0) PTS_REVERSE_RECORDS(&forward, width, out);
  if (skipBackward()) return;
  int32_t backward = forward, closedBack = 0;
  branch(&k, -1.0f, *capacity - forward, out + static_cast<int64_t>(forward) * *width, &backward, &closedBack);
  *count += backward;
}

// The surface's box grown by 2.5 % of its extent on every side.
void GrownBox(const int32_t* surface, float box[6]) {
  SRF_BOUNDING_BOX(surface, box);
  for (int c = 0; c < 3; ++c) {
    // An extent from 0 to 4 becomes -0.1 to 4.1. A flat box does not grow in its flat direction.
    const float grow = 0.025f * (box[3 + c] - box[c]);
    box[c] -= grow, box[3 + c] += grow;
  }
}

// Closure in u and v: tested on the geometry for a simply trimmed surface,
// else the header words.
void Closure(const int32_t* surface, int32_t* u, int32_t* v) {
  if (surface[0] == 1008) {
    // The test works on a copy, surface[1] words long, so the caller's surface stays as it is.
    // Only the answer 1 counts as closed; every other value becomes 0.
    std::vector<int32_t> copy(surface, surface + surface[1]);
    SRF_CHECK_CLOSED(copy.data(), u, v);
    *u = *u == 1 ? 1 : 0, *v = *v == 1 ? 1 : 0;
    return;
  }
  *u = surface[22] == 1 ? 1 : 0;
  *v = surface[23] == 1 ? 1 : 0;
}

// The surface's sample grid, built once, and the collapsed-edge record
// copied from its first words.
int32_t Grid(const int32_t* surface, int64_t* grid, int32_t* dir, int32_t* at0, int32_t* at1) {
  // A handle that is already set is kept without a look at surface, and dir, at0 and at1 keep
  // their earlier values too. It therefore has to be 0 before another surface is traced.
  if (*grid != 0) return 0;
  int32_t status = 0;
  SRF_PARAM_GRID(surface, grid, &status);
  if (status != 0 || *grid == 0) return 1;
  // The first three words of the grid are read as integers: the collapsed direction and the flags
  // for its edges at 0 and at 1.
  const int32_t* words = reinterpret_cast<const int32_t*>(PoolFloats(*grid));
  *dir = words[0], *at0 = words[1], *at1 = words[2];
  return 0;
}

// Parameters along the straight chord between two (u, v) pairs on a
// surface, at most 401.
std::vector<float> ChordParams(const float* from, const float* to, const int32_t* surface, const int32_t* closedU,
                               const int32_t* closedV, const int32_t* noClamp) {
  float box[4] = {1e30f, -1e30f, 1e30f, -1e30f}, segment[12];
  TRIM_LINE_SEGMENT(&from[0], &from[1], &to[0], &to[1], box, segment);
  const float t0 = 0.0f, t1 = 1.0f, tol = 10.0f * SgmTracingWordsGet().TRACE_STEP_TOL;
  const int32_t most = 401;
  std::vector<float> params(most + 1, 0.0f);
  int32_t m = 0;
  CRV_TESS_RANGE_7(&t0, &t1, &tol, segment, surface, closedU, closedV, noClamp, &most, params.data(), &m);
  params.resize(std::max<int32_t>(m, 0));
  return params;
}

// The parameter step at sample i of a chord.
float ChordStep(const std::vector<float>& params, size_t i) {
  if (params.size() < 2) return 0.0f;
  // Parameters 0, 0.25 and 1 give the steps 0.25, 0.25 and 0.75; the first sample has nothing
  // before it and borrows the step that follows.
  return i == 0 ? params[1] - params[0] : params[i] - params[i - 1];
}

// The chord of tangential seeds: on which parameter plane (0 or 1, -1 none)
// it runs and its two end seeds (from 1).
struct Chord {
  int plane = -1;
  int32_t first = 0, last = 0;
};
Chord TangentChord(int planes, int32_t n, const float* seeds) {
  const int width = 2 * planes;
  float lo[4] = {1e30f, 1e30f, 1e30f, 1e30f}, hi[4] = {-1e30f, -1e30f, -1e30f, -1e30f};
  for (int32_t j = 0; j < n; ++j)
    for (int i = 0; i < width; ++i)
      lo[i] = std::min(lo[i], seeds[width * j + i]), hi[i] = std::max(hi[i], seeds[width * j + i]);
  Chord c;
  // A plane qualifies when the seeds span at most 0.1 in one of its directions, that is, when they
  // lie almost along an iso-line; plane 0 is tried first.
  for (int p = 0; p < planes && c.plane < 0; ++p)
    if (std::min(hi[2 * p] - lo[2 * p], hi[2 * p + 1] - lo[2 * p + 1]) <= 0.1f) c.plane = p;
  // Without seeds the spans are negative and would qualify, hence the second test.
  if (c.plane < 0 || n < 1) return {};
  const int u = 2 * c.plane;
  // The ends are taken along the wider direction. Seeds (0.1, 0.5), (0.5, 0.52) and (0.9, 0.51)
  // span 0.8 by 0.02, so the first and the third are the ends.
  const int slot = hi[u] - lo[u] > hi[u + 1] - lo[u + 1] ? u : u + 1;
  float least = 1e30f, most = -1e30f;
  for (int32_t j = 1; j <= n; ++j) {
    const float x = seeds[width * (j - 1) + slot];
    if (x <= least) least = x, c.first = j;
    if (x >= most) most = x, c.last = j;
  }
  return c;
}

} // namespace

extern "C" {

// Builds the contact curve as a straight chord between two end seeds in the parameter plane of one
// surface and projects each sample onto the other. The normals are nearly parallel along such a
// contact, so their cross product could not give a direction to follow.
void SSI_TANGENT_CURVE_FROM_SEEDS(const int32_t* surface1, const int32_t* surface2, const int32_t* n,
                                  const float* seeds, int32_t* used, const int32_t* capacity, const int32_t* form,
                                  const int32_t* width, float* out, int32_t* count) {
  *count = 0;
  const Chord c = TangentChord(2, *n, seeds);
  if (c.plane < 0) return;
  used[c.first - 1] = 1;
  const SgmTracingWords& w = SgmTracingWordsGet();
  const float* a = seeds + 4 * (c.first - 1);
  const float* b = seeds + 4 * (c.last - 1);
  // on and off are the first slots of the chord's pair and of the other pair in a seed: 0 and 2
  // for plane 0, 2 and 0 for plane 1.
  const int on = 2 * c.plane, off = 2 - on;
  const int32_t* chordSurface = c.plane == 0 ? surface1 : surface2;
  const int32_t* other = c.plane == 0 ? surface2 : surface1;
  // The grid belongs to the surface that is projected onto, while the closure flags below are
  // those of the surface with the chord.
  const int64_t grid = c.plane == 0 ? w.SSI_GRID_2 : w.SSI_GRID_1;
  const int32_t closedU = c.plane == 0 ? w.SSI_CLOSED_U1 : w.SSI_CLOSED_U2;
  const int32_t closedV = c.plane == 0 ? w.SSI_CLOSED_V1 : w.SSI_CLOSED_V2;
  const int32_t noClamp = c.plane == 0 ? w.SSI_NO_CLAMP_1 : w.SSI_NO_CLAMP_2;
  const std::vector<float> params = ChordParams(a + on, b + on, chordSurface, &closedU, &closedV, &noClamp);
  // Start values for the projection, carried from sample to sample, so that each search begins at
  // the last foot.
  float fa = a[off], fb = a[off + 1];
  int32_t overflow = 0;
  for (size_t i = 0; i < params.size() && !overflow; ++i) {
    const float t = params[i];
    const float u = a[on] + t * (b[on] - a[on]), v = a[on + 1] + t * (b[on + 1] - a[on + 1]);
    float Ec[21] = {}, Eo[21] = {}, res[12] = {};
    const int32_t level = 1;
    int32_t st = 0;
    SgmEvalSurfaceFloat(chordSurface, &u, &v, &level, Ec, &st);
    SRF_PROJECT_POINT_R_2(Ec, other, &grid, &fa, &fb, res);
    SgmEvalSurfaceFloat(other, &fa, &fb, &level, Eo, &st);
    // With the two points more than 0.05 apart, the projection is repeated with -1, -1 in place of
    // the last foot.
    if (Dist(Ec, Eo) > 0.05) {
      fa = fb = -1.0f;
      SRF_PROJECT_POINT_R_2(Ec, other, &grid, &fa, &fb, res);
      SgmEvalSurfaceFloat(other, &fa, &fb, &level, Eo, &st);
    }
    const float dt = ChordStep(params, i);
    float point[8];
    // Seed slots 0 and 2 map to point words 0 and 4, since a point keeps two rates behind each
    // pair.
    point[on / 2 * 4] = u, point[on / 2 * 4 + 1] = v;
    point[off / 2 * 4] = fa, point[off / 2 * 4 + 1] = fb;
    for (int p = 0; p < 2; ++p) {
      // These rates are the chord's change in parameters over one sample step, not per unit of
      // length.
      point[4 * p + 2] = dt * (b[2 * p] - a[2 * p]);
      point[4 * p + 3] = dt * (b[2 * p + 1] - a[2 * p + 1]);
    }
    const float* E1 = c.plane == 0 ? Ec : Eo;
    const float* E2 = c.plane == 0 ? Eo : Ec;
    SSI_TRACE_POINT_STORE(E1, E2, point, out, capacity, form, width, count, &overflow);
  }
  if (*count < 2) *count = 0;
}

void SPI_TANGENT_CURVE_FROM_SEEDS(const float* plane, const int32_t* surface, const int32_t* n, const float* seeds,
                                  int32_t* used, const int32_t* capacity, const int32_t* form,
                                  const int32_t* width, float* out, int32_t* count) {
  *count = 0;
  const Chord c = TangentChord(1, *n, seeds);
  if (c.plane < 0) return;
  used[c.first - 1] = 1;
  const SgmTracingWords& w = SgmTracingWordsGet();
  const float* a = seeds + 2 * (c.first - 1);
  const float* b = seeds + 2 * (c.last - 1);
  const std::vector<float> params = ChordParams(a, b, surface, &w.SPI_CLOSED_U, &w.SPI_CLOSED_V, &w.SPI_NO_CLAMP);
  int32_t overflow = 0;
  for (size_t i = 0; i < params.size() && !overflow; ++i) {
    const float t = params[i];
    float point[4] = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), 0, 0};
    const float dt = ChordStep(params, i);
    point[2] = dt * (b[0] - a[0]), point[3] = dt * (b[1] - a[1]);
    float E[21] = {};
    const int32_t level = 1;
    int32_t st = 0;
    SgmEvalSurfaceFloat(surface, &point[0], &point[1], &level, E, &st);
    // plane holds a normal and an offset, and the foot lies on it only if the normal has unit
    // length. Plane (0, 0, 1, 2) and point (1, 1, 5) give offset 3 and foot (1, 1, 2).
    const float offset = plane[0] * E[0] + plane[1] * E[1] + plane[2] * E[2] - plane[3];
    const float foot[3] = {E[0] - offset * plane[0], E[1] - offset * plane[1], E[2] - offset * plane[2]};
    SPI_TRACE_POINT_STORE(E, foot, point, out, capacity, form, width, count, &overflow);
  }
  if (*count < 2) *count = 0;
}

// Fills the shared tracing words that the seed handling and the stepping routines read, so it has
// to run before them. status 1 means boxes that do not meet or a grid that could not be built; in
// the first case the closure and grid words are left as they were.
void SSI_TRACE_SETUP(const int32_t* surface1, const int32_t* surface2, int32_t* status) {
  SgmTracingWords& w = SgmTracingWordsGet();
  float b1[6], b2[6];
  GrownBox(surface1, b1);
  GrownBox(surface2, b2);
  w.TRACE_SEED_DIST = 10.0f * GeoToleranceOrDefault(0);
  *status = 1;
  for (int c = 0; c < 3; ++c)
    if (b1[c] > b2[3 + c] || b2[c] > b1[3 + c]) return;
  *status = 0;
  Closure(surface1, &w.SSI_CLOSED_U1, &w.SSI_CLOSED_V1);
  w.SSI_NO_CLAMP_1 = surface1[24] == 1 ? 1 : 0;
  Closure(surface2, &w.SSI_CLOSED_U2, &w.SSI_CLOSED_V2);
  w.SSI_NO_CLAMP_2 = surface2[24] == 1 ? 1 : 0;
  const int32_t g1 = Grid(surface1, &w.SSI_GRID_1, &w.SSI_COLLAPSED_DIR_1, &w.SSI_COLLAPSED_AT0_1,
                          &w.SSI_COLLAPSED_AT1_1);
  const int32_t g2 = Grid(surface2, &w.SSI_GRID_2, &w.SSI_COLLAPSED_DIR_2, &w.SSI_COLLAPSED_AT0_2,
                          &w.SSI_COLLAPSED_AT1_2);
  if (g1 != 0 || g2 != 0) *status = 1;
}

void SPI_TRACE_SETUP(const float* plane, const int32_t* surface, int32_t* status) {
  SgmTracingWords& w = SgmTracingWordsGet();
  float box[6];
  GrownBox(surface, box);
  const float gtol = GeoToleranceOrDefault(0);
  w.TRACE_SEED_DIST = 10.0f * gtol;
  *status = 1;
  // The plane meets the box when it crosses one of its twelve edges.
  bool meets = false;
  // Each axis has four parallel edges, picked by the two bits of corner, and the plane equation is
  // solved for the coordinate along them. Plane (0, 0, 1, 2) and a box from 0 to 4 give 2 on a z
  // edge, so they meet.
  for (int axis = 0; axis < 3 && !meets; ++axis) {
    // Edges parallel to the plane would divide by zero; if the plane cuts the box, edges along
    // another axis show it.
    if (std::fabs(plane[axis]) < 1e-20f) continue;
    const int p = (axis + 1) % 3, q = (axis + 2) % 3;
    for (int corner = 0; corner < 4 && !meets; ++corner) {
      const float yp = box[(corner & 1) ? 3 + p : p], yq = box[(corner & 2) ? 3 + q : q];
      const float x = (plane[3] - plane[p] * yp - plane[q] * yq) / plane[axis];
      meets = x >= box[axis] && x <= box[3 + axis];
    }
  }
  if (!meets) return;
  *status = 0;
  Closure(surface, &w.SPI_CLOSED_U, &w.SPI_CLOSED_V);
  const bool face = surface[0] == 1002 || surface[0] == 1030;
  // A face covers a range of its parent's parameters, so collapsed edges are sought on the parent
  // and then matched with that range. Without usable loop data the surface stands for itself.
  const int32_t* parent = surface;
  const float* faceBox = nullptr;
  int32_t index = 0;
  if (face && SgmBlobGetLoopDataIndex(surface, &index) == 0 && index >= 1) {
    const int32_t* loops = surface + index - 1;
    parent = surface + index + loops[1] - 2; // word index + X - 1, counted from 1
    faceBox = reinterpret_cast<const float*>(loops + 2);
  }
  int32_t dir = 0, flags[2] = {0, 0}, st = 0;
  SRF_DEGENERATE_EDGES(parent, &dir, flags, &st);
  if (st != 0) dir = 0, flags[0] = flags[1] = 0;
  if (faceBox && dir != 0) {
    // The range is stored as u low, u high, v low, v high. A face from 0.2 to 1 in the collapsed
    // direction does not reach the parent's edge at 0, so that flag is cleared and the one at 1
    // stays.
    const float lo = faceBox[dir == 1 ? 0 : 2], hi = faceBox[dir == 1 ? 1 : 3];
    if (lo > 0.0001f) flags[0] = 0;
    if (hi < 0.9999f) flags[1] = 0;
    if (!flags[0] && !flags[1]) dir = 0;
  }
  w.SPI_COLLAPSED_DIR = dir, w.SPI_COLLAPSED_AT0 = flags[0], w.SPI_COLLAPSED_AT1 = flags[1];
  w.SPI_COLLAPSED_ON_PLANE = w.SPI_AT0_ON_PLANE = w.SPI_AT1_ON_PLANE = 0;
  for (int e = 0; e < 2 && dir != 0; ++e) {
    if (!flags[e]) continue;
    // A collapsed edge is one point in space, so a single sample at its middle tells whether it
    // lies on the plane.
    const float at = static_cast<float>(e);
    float p[3] = {};
    if (!SgmSurfacePointFloat(surface, dir == 1 ? at : 0.5f, dir == 1 ? 0.5f : at, p)) continue;
    const float offset = plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] - plane[3];
    if (std::fabs(offset) <= gtol) {
      w.SPI_COLLAPSED_ON_PLANE = 1;
      (e == 0 ? w.SPI_AT0_ON_PLANE : w.SPI_AT1_ON_PLANE) = 1;
    }
  }
  w.SPI_NO_CLAMP = surface[24] == 1 ? 1 : 0;
}

float REAL_MACHINE_EPSILON() {
  // volatile forces each value back to float; wider registers could otherwise let the loop run on
  // and return a smaller number. In IEEE single precision 1 + 2^-24 rounds to 1, so the result is
  // 2^-23, about 1.19e-7.
  volatile float e = 1.0f;
  for (;;) {
    e = e / 2.0f;
    volatile float sum = 1.0f + e;
    if (!(sum > 1.0f)) break;
  }
  return 2.0f * e;
}

void SSI_SEEDS_DEDUP(int32_t* n, float* seeds, const int32_t* surface1, const int32_t* surface2,
                     int32_t* tangency) {
  const SgmTracingWords& w = SgmTracingWordsGet();
  const int32_t closed[4] = {w.SSI_CLOSED_U1, w.SSI_CLOSED_V1, w.SSI_CLOSED_U2, w.SSI_CLOSED_V2};
  const float within = w.TRACE_SEED_DIST;
  Dedup(4, closed, 0.1f, n, seeds, tangency, [&](const float* kept, const float* fresh) {
    float p1[3] = {}, p2[3] = {};
    SgmSurfacePointFloat(surface1, fresh[0], fresh[1], p1);
    SgmSurfacePointFloat(surface2, kept[2], kept[3], p2);
    if (Dist(p1, p2) > within) return Verdict::kDistinct;
    auto border = [](const float* s) {
      for (int i = 0; i < 4; ++i)
        if (OnBorder(s[i])) return true;
      return false;
    };
    // Of two close seeds the one on a border wins, and between two alike the earlier one stays.
    if (border(kept)) return Verdict::kDrop;
    return border(fresh) ? Verdict::kReplace : Verdict::kDrop;
  });
}

void SPI_SEEDS_DEDUP(int32_t* n, float* seeds, const int32_t* surface, int32_t* tangency) {
  const SgmTracingWords& w = SgmTracingWordsGet();
  const int32_t closed[2] = {w.SPI_CLOSED_U, w.SPI_CLOSED_V};
  // A twentieth of the seed distance, which is half a geometric tolerance with the value from
  // SPI_TRACE_SETUP.
  const float within = 0.05f * w.TRACE_SEED_DIST;
  Dedup(2, closed, 0.05f, n, seeds, tangency, [&](const float* kept, const float* fresh) {
    float p1[3] = {}, p2[3] = {};
    SgmSurfacePointFloat(surface, fresh[0], fresh[1], p1);
    SgmSurfacePointFloat(surface, kept[0], kept[1], p2);
    if (Dist(p1, p2) > within) return Verdict::kDistinct;
    auto inside = [](const float* s) { return Inside(s[0]) && Inside(s[1]); };
    // The border wins here too, but it reaches 0.0001 inwards from 0 and 1: a fresh seed replaces
    // a kept one only when it is on the border and the kept one is not.
    if (inside(fresh)) return Verdict::kDrop;
    return inside(kept) ? Verdict::kReplace : Verdict::kDrop;
  });
}

void SSI_SEEDS_DROP_COLLAPSED(int32_t* n, float* seeds, int32_t* tangency, const int32_t* dir1,
                              const int32_t* edges1, const int32_t* dir2, const int32_t* edges2) {
  const int32_t dir[2] = {*dir1, *dir2};
  const int32_t* edges[2] = {edges1, edges2};
  DropNearEdges(4, n, seeds, tangency, [&](const float* s) {
    for (int p = 0; p < 2; ++p)
      if ((dir[p] == 1 || dir[p] == 2) && NearCollapsed(s[2 * p + dir[p] - 1], edges[p][0], edges[p][1], 0.001f))
        return true;
    return false;
  });
}

void SPI_SEEDS_DROP_COLLAPSED(int32_t* n, float* seeds, int32_t* tangency, const int32_t* dir,
                              const int32_t* edges) {
  if (*dir == 0) return;
  const int slot = *dir == 1 ? 0 : 1;
  DropNearEdges(2, n, seeds, tangency,
                [&](const float* s) { return NearCollapsed(s[slot], edges[0], edges[1], 0.005f); });
}

void SSI_NEXT_SEED(const int32_t* n, const float* seeds, const int32_t* used, const int32_t* tangency,
                   int32_t* index) {
  *index = NextSeed(4, *n, seeds, used, tangency, SsiAtEdge);
}

void SPI_NEXT_SEED(const int32_t* n, const float* seeds, const int32_t* used, const int32_t* tangency,
                   int32_t* index) {
  *index = NextSeed(2, *n, seeds, used, tangency, SpiAtEdge);
}

void SSI_SEED_SPREAD_STEP(const int32_t* selector, const int32_t* surface, const int32_t* n, const float* seeds,
                          float* work, float* step) {
  // Seeds hold four words, and the pair of surface 2 begins at the third.
  SpreadStep(surface, *n, seeds, 4, *selector == 2 ? 2 : 0, work, step);
}

void SSI_SEED_SPREAD_STEP_2(const int32_t* surface, const int32_t* n, const float* seeds, float* work,
                            float* step) {
  SpreadStep(surface, *n, seeds, 2, 0, work, step);
}

void SSI_TRACE_FROM_SEED(const int32_t* surface1, const int32_t* surface2, const int32_t* n, float* seeds,
                         int32_t* used, int32_t* tangency, const int32_t* capacity, const int32_t* form,
                         const int32_t* width, float* out, int32_t* count) {
  *count = 0;
  int32_t k = 0;
  SSI_NEXT_SEED(n, seeds, used, tangency, &k);
  if (k == 0) return;
  used[k - 1] = 1;
  FromSeed(
      k, capacity, width, out, count,
      [&](int32_t* seed, float sense, int32_t room, float* at, int32_t* stored, int32_t* closed) {
        SSI_TRACE_BRANCH(surface1, surface2, n, seed, seeds, used, tangency, &sense, &room, form, width, at, stored,
                         closed);
      },
      [] { return false; });
}

void SPI_TRACE_FROM_SEED(const float* plane, const int32_t* surface, const int32_t* n, float* seeds, int32_t* used,
                         int32_t* tangency, const int32_t* capacity, const int32_t* form, const int32_t* width,
                         float* out, int32_t* count) {
  *count = 0;
  int32_t k = 0;
  SPI_NEXT_SEED(n, seeds, used, tangency, &k);
  if (k == 0) return;
  used[k - 1] = 1;
  FromSeed(
      k, capacity, width, out, count,
      [&](int32_t* seed, float sense, int32_t room, float* at, int32_t* stored, int32_t* closed) {
        SPI_TRACE_BRANCH(plane, surface, n, seed, seeds, used, tangency, &sense, &room, form, width, at, stored,
                         closed);
      },
      [&] {
        // The backward run is left out once the forward one has used up every seed on a surface
        // without collapsed edges.
        for (int32_t j = 0; j < *n; ++j)
          if (!used[j]) return false;
        return SgmTracingWordsGet().SPI_COLLAPSED_DIR == 0;
      });
}

} // extern "C"
