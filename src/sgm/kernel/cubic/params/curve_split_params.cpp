// Sampling parameters of a CurveOnSurface: its own segment breaks, where it
// crosses the break lines of its surface, and the tessellation of each piece
// in between; and the same for an iso line along a side of a
// SimplyTrimmedSurface.
#include <algorithm>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kBreakCapacity = 1000;

void Fallback(float* list, int32_t* n) {
  list[0] = 0.0f;
  list[1] = 1.0f;
  *n = 2;
}

// The m + 1 breaks, then every parameter where a segment's u meets a u break
// or its v a v break, sorted and reduced.
std::vector<float> Crossings(const float* breaks, int32_t m, const float* segs, int32_t nu, int32_t nv,
                             const float* srfBreaks) {
  std::vector<float> w(breaks, breaks + m + 1);
  for (int32_t k = 1; k <= 2; ++k) {
    const float* values = k == 1 ? srfBreaks : srfBreaks + nu;
    for (int32_t b = 0; b < (k == 1 ? nu : nv); ++b)
      for (int32_t j = 1; j <= m; ++j) {
        int32_t count = 0;
        float other[4], params[4];
        HERMITE_CRV_SOLVE(segs + 8 * (j - 1), &k, &values[b], &count, other, params);
        for (int32_t r = 0; r < std::min(count, 4); ++r)
          w.push_back(breaks[j - 1] + params[r] * (breaks[j] - breaks[j - 1]));
      }
  }
  int32_t n = static_cast<int32_t>(w.size());
  PARAMS_SORT_UNIQUE(w.data(), &n);
  w.resize(static_cast<size_t>(n));
  return w;
}

// Runs `piece(t0, t1, capacity, out, count)` between consecutive values and
// gathers the results in list; false when they exceed cap.
template <typename Piece>
bool Gather(const std::vector<float>& w, int32_t cap, float* list, int32_t* n, Piece piece) {
  std::vector<float> buffer(static_cast<size_t>(std::max(cap, 1)));
  *n = 0;
  for (size_t i = 0; i + 1 < w.size(); ++i) {
    int32_t count = 0;
    piece(w[i], w[i + 1], cap, buffer.data(), &count);
    if (count < 0 || count > cap - *n) return false;
    std::copy(buffer.begin(), buffer.begin() + count, list + *n);
    *n += count;
  }
  PARAMS_SORT_UNIQUE(list, n);
  return *n >= 2;
}

} // namespace

extern "C" {

void CRV_SPLIT_PARAMS_TRIM_SIDE(const int32_t* fixed, const float* value, const float* tol, const int32_t* cap,
                                const int64_t* copy, const int32_t* nu, const int32_t* nv, const float* breaks,
                                float* /*work*/, int32_t* n, float* list) {
  int32_t side = 0;
  if (*fixed == 1 && *value == 0.0f) side = 1;
  if (*fixed == 2 && *value == 1.0f) side = 2;
  if (*fixed == 1 && *value == 1.0f) side = 3;
  if (*fixed == 2 && *value == 0.0f) side = 4;
  if (side == 0 || *copy == 0) {
    Fallback(list, n);
    return;
  }
  const int32_t* surface =
      reinterpret_cast<const int32_t*>(static_cast<const char*>(mempoolbase()) + (*copy - 1) * 4);
  const int32_t* s = surface + surface[5] - 1 + 1; // tail word 2
  for (int32_t k = 1; k < side; ++k) s += 9 * s[0] + 2;
  const int32_t segs = s[0];
  if (segs < 1) {
    Fallback(list, n);
    return;
  }
  const std::vector<float> w = Crossings(BlobReals(s, 1), segs, BlobReals(s, segs + 2), *nu, *nv, breaks);
  const bool ok = Gather(w, *cap, list, n, [&](float t0, float t1, int32_t c, float* out, int32_t* count) {
    SRF_TESS_ISO_3(fixed, value, &t0, &t1, tol, surface, &c, out, count);
  });
  if (!ok) Fallback(list, n);
}

void CRV_SPLIT_PARAMS(const int32_t* curve, const float* tol, const int32_t* cap, float* list, int32_t* n) {
  std::vector<float> breaks(kBreakCapacity);
  const int32_t* tail = curve + curve[5] - 1;
  const int32_t* surface = tail + tail[1] - 1;
  int32_t nu = 0, nv = 0;
  int64_t aux = 0;
  const int32_t breakCap = kBreakCapacity;
  SRF_SPLIT_PARAMS(surface, &breakCap, breaks.data(), &nu, &nv, &aux);
  bool ok = false;
  if (tail[0] == 2) {
    const int32_t m = tail[2];
    if (m >= 1) {
      const std::vector<float> w = Crossings(BlobReals(tail, 3), m, BlobReals(tail, m + 4), nu, nv, breaks.data());
      ok = Gather(w, *cap, list, n, [&](float t0, float t1, int32_t c, float* out, int32_t* count) {
        CRV_TESS_RANGE_4(&t0, &t1, tol, curve, &c, out, count);
      });
    }
  } else if (aux == 0) {
    const int32_t fixed = tail[2];
    const float value = BlobReal(tail, 3);
    const std::vector<float> w =
        fixed == 1 ? std::vector<float>(breaks.begin() + nu, breaks.begin() + nu + nv)
                   : std::vector<float>(breaks.begin(), breaks.begin() + nu);
    ok = Gather(w, *cap, list, n, [&](float t0, float t1, int32_t c, float* out, int32_t* count) {
      SRF_TESS_ISO_3(&fixed, &value, &t0, &t1, tol, surface, &c, out, count);
    });
  } else {
    const int32_t fixed = tail[2];
    const float value = BlobReal(tail, 3);
    CRV_SPLIT_PARAMS_TRIM_SIDE(&fixed, &value, tol, cap, &aux, &nu, &nv, breaks.data(), nullptr, n, list);
    ok = true;
  }
  if (!ok) Fallback(list, n);
  MEM_FREE_WORDS(&aux);
}

} // extern "C"
