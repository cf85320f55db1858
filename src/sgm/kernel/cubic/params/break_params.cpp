// Break parameters: where a CompositeCurve's members join or change
// definition, and a surface's own break lines in u and v (knots, patch
// boundaries, joints of composite rails), normalised to [0, 1].
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/db/blob_queries.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/db/grid_network.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Gathers the parameters at which a composite curve or a surface changes definition.
// PTS_PARAM_SPLIT walks a composite's members and lets MemberValues map each one's own values into
// its interval. SRF_SPLIT_PARAMS works on a pool copy of the surface, opens one wrapper to reach
// the base, collects raw lists with SurfaceBreaks, then scales and reduces them. The two meet at
// composite rails, whose members may lead back into SRF_SPLIT_PARAMS through CRV_SPLIT_PARAMS. A
// surface that yields no lists gets 0 and 1 in both directions.
constexpr float kReduceTol = 0.0001f;
constexpr int32_t kMemberCapacity = 401;
constexpr float kMemberTol = 0.1f;

// Word 5 holds the tail's position counted from 1, hence the - 1.
const int32_t* Tail(const int32_t* blob) { return blob + blob[5] - 1; }

// Maps the m values onto [a, a + e]: relative to their own first and last
// value when `relative`, else as parameters of [0, 1].
void MapOnto(float* v, int32_t m, float a, float e, bool relative) {
  if (m <= 0) return;
  const float first = relative ? v[0] : 0.0f, last = relative ? v[m - 1] : 1.0f;
  const float span = last - first;
  // A list whose ends coincide collapses to a instead of dividing by zero. Relative values 2, 3, 6
  // with a = 0.5 and e = 0.4 become 0.5, 0.6, 0.9.
  for (int32_t i = 0; i < m; ++i) v[i] = span != 0.0f ? a + e * (v[i] - first) / span : a;
}

// word counts from 1 within the tail; a count of zero or less copies nothing.
int32_t Copy(const int32_t* tail, int32_t word, int32_t count, float* out) {
  if (count <= 0) return 0;
  std::memcpy(out, tail + word - 1, sizeof(float) * static_cast<size_t>(count));
  return count;
}

// The values one member of a composite writes at out; -1 for a nested
// composite, which ends the list.
int32_t MemberValues(const int32_t* member, float a, float e, float* out) {
  const int32_t type = member[0];
  const int32_t* t = Tail(member);
  const float zero = 0.0f, one = 1.0f, tol = kMemberTol;
  const int32_t cap = kMemberCapacity;
  int32_t o = 0;
  switch (type) {
  case 105: return -1;
  case 101:
  case 103:
    o = Copy(t, 2, t[0] + 1, out);
    MapOnto(out, o, a, e, true);
    return o;
  case 102: {
    const int32_t knots = t[0] + t[1];
    if (knots <= 0) return 0;
    const float lo = BlobReal(member, 18), hi = BlobReal(member, 19);
    GEO_PARAMS_IN_RANGE(&knots, BlobReals(t, 4), &lo, &hi, &o, out);
    MapOnto(out, o, a, e, true);
    return o;
  }
  case 106:
  case 111:
    out[0] = a;
    out[1] = a + e;
    return 2;
  case 108:
    o = Copy(t, 3, t[1], out);
    // These values count as parameters of [0, 1] already, so a list that begins at 0.2 keeps its
    // distance from a.
    MapOnto(out, o, a, e, false);
    return o;
  case 109:
    o = Copy(t, 4, t[1] + 1, out);
    MapOnto(out, o, a, e, true);
    return o;
  case 110:
    CRV_SPLIT_PARAMS(member, &tol, &cap, out, &o);
    MapOnto(out, o, a, e, false);
    return o;
  case 114: {
    const int32_t n = t[0];
    if (n < 1) return 0;
    const float step = 1.0f / static_cast<float>(n);
    // Both ends are included: n = 2 with a = 0.5 and e = 0.2 gives 0.5, 0.6, 0.7.
    for (int32_t k = 0; k <= n; ++k) out[k] = a + e * (static_cast<float>(k) * step);
    return n + 1;
  }
  case 116:
    o = Copy(t, 4, t[1], out);
    MapOnto(out, o, a, e, false);
    return o;
  default: break;
  }
  if (type == 117 || type < 101) {
    o = Copy(t, 3, t[0] + 1, out);
    MapOnto(out, o, a, e, true);
    return o;
  }
  // The remaining types have no break list read from their tail; the whole member is tessellated
  // to tolerance 0.1 instead.
  CRV_TESS_RANGE_4(&zero, &one, &tol, member, &cap, out, &o);
  MapOnto(out, o, a, e, false);
  return o;
}

void Fallback(float* list, int32_t* nu, int32_t* nv) {
  const float unit[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  std::copy(unit, unit + 4, list);
  *nu = *nv = 2;
}

// A composite rail's breaks into out, or false when the rail's need is
// beyond room (values).
bool CompositeBreaks(const int32_t* curve, int32_t room, std::vector<float>& out) {
  int32_t need = 0;
  CRV_COMPOSITE_WORK_SIZE(Tail(curve), &need);
  if (need + 2 > room) return false;
  // Each member may overwrite one value more than its own count reports.
  out.assign(static_cast<size_t>(need) + Tail(curve)[0] + 2, 0.0f);
  int32_t n = 0;
  PTS_PARAM_SPLIT(Tail(curve), &n, out.data());
  out.resize(static_cast<size_t>(std::max(n, 0)));
  return true;
}

void Normalise(float* v, int32_t n, float lo, float hi) {
  // A range of 1e-8 or less leaves the values untouched, which avoids dividing by almost nothing.
  // Otherwise lo = 2 and hi = 6 turn 3 into 0.25.
  if (!(hi - lo > 1e-8f)) return;
  for (int32_t i = 0; i < n; ++i) v[i] = std::clamp((v[i] - lo) / (hi - lo), 0.0f, 1.0f);
}

// The break lists of the effective surface s into u and v; false for the
// fallback.
bool SurfaceBreaks(const int32_t* s, int32_t cap, std::vector<float>& u, std::vector<float>& v) {
  const int32_t* t = Tail(s);
  auto fromTail = [&](int32_t word, int32_t nu, int32_t nv) {
    if (nu < 0 || nv < 0 || nu + nv > cap) return false;
    const float* p = BlobReals(t, word - 1);
    u.assign(p, p + nu);
    v.assign(p + nu, p + nu + nv);
    return true;
  };
  switch (s[0]) {
  case 1020: {
    const int32_t a = t[0], b = t[1];
    // a intervals have a + 1 bounds and b have b + 1, so a = 4 and b = 2 need 8 places.
    if (a < 1 || b < 1 || a + b + 2 > cap) return false;
    const float su = 1.0f / static_cast<float>(a), sv = 1.0f / static_cast<float>(b);
    for (int32_t j = 0; j <= a; ++j) u.push_back(static_cast<float>(j) * su);
    for (int32_t j = 0; j <= b; ++j) v.push_back(static_cast<float>(j) * sv);
    return true;
  }
  case 1001: {
    const int32_t c1 = t[0], c2 = t[1], ku = t[0] + t[2], kv = t[1] + t[3];
    if (c1 + c2 > cap || ku <= 0 || kv <= 0) return false;
    std::vector<float> ou(static_cast<size_t>(ku) + 1), ov(static_cast<size_t>(kv) + 1);
    int32_t mu = 0, mv = 0;
    const float ulo = BlobReal(s, 18), uhi = BlobReal(s, 19), vlo = BlobReal(s, 20), vhi = BlobReal(s, 21);
    GEO_PARAMS_IN_RANGE(&ku, BlobReals(t, 5), &ulo, &uhi, &mu, ou.data());
    GEO_PARAMS_IN_RANGE(&kv, BlobReals(t, 5 + ku), &vlo, &vhi, &mv, ov.data());
    // How many knots lie in the range is known only now, so the result's capacity test has to wait
    // until here.
    if (mu + mv > cap) return false;
    u.assign(ou.begin(), ou.begin() + mu);
    v.assign(ov.begin(), ov.begin() + mv);
    return true;
  }
  case 1003: {
    if (t[0] == 5) {
      std::vector<float> values(static_cast<size_t>(cap));
      int32_t nu = 0, nv = 0;
      SgmGridGetData(s, cap, &nu, &nv, values.data());
      if (nu < 0 || nv < 0 || nu + nv > cap) return false;
      u.assign(values.begin(), values.begin() + nu);
      v.assign(values.begin() + nu, values.begin() + nu + nv);
      return true;
    }
    if (!fromTail(4, t[1], t[2])) return false;
    // Divides by the last value and forces the first to 0 without subtracting it: 1, 2, 4 becomes
    // 0, 0.5, 1. A list ending at about 0 is left alone.
    for (std::vector<float>* l : {&u, &v}) {
      if (l->empty() || std::fabs(l->back()) < 1e-20f) continue;
      const float last = l->back();
      (*l)[0] = 0.0f;
      for (size_t i = 1; i < l->size(); ++i) (*l)[i] /= last;
    }
    return true;
  }
  case 1022: return fromTail(6, t[2], t[3]);
  case 1005: {
    const int32_t* rail = nullptr;
    if (t[0] != 0) {
      rail = t + 1;
    } else {
      // With k = 2 and j = 3 the first rail starts at t + 20.
      const int32_t k = t[1], j = t[5 * k - 2];
      rail = t + 5 * k + 5 * j - 5;
    }
    const int32_t* second = rail + rail[1];
    for (const int32_t* r : {rail, second}) {
      // A rail that is not a composite contributes just its ends.
      std::vector<float> b = {0.0f, 1.0f};
      if (r[0] == 105 && !CompositeBreaks(r, cap - static_cast<int32_t>(u.size()), b)) return false;
      u.insert(u.end(), b.begin(), b.end());
    }
    int32_t n = static_cast<int32_t>(u.size());
    const float tol = kReduceTol;
    // The rails' lists were appended one after the other, so their common ends occur twice until
    // this merge.
    PARAMS_SORT_UNIQUE_C(&tol, u.data(), &n);
    u.resize(static_cast<size_t>(n));
    v = {0.0f, 1.0f};
    return true;
  }
  case 1026: {
    const int32_t* curve = t + 8;
    if (curve[0] != 105 || !CompositeBreaks(curve, cap, u)) return false;
    v = {0.0f, 1.0f};
    return true;
  }
  default: return false;
  }
}

} // namespace

extern "C" {

// The joints stand in tail[1] to tail[members + 1], followed by the members' positions. Each later
// member starts writing on the last value of the one before, normally their common joint, so k
// advances by o - 1. Members giving 3 and 4 values leave k at 2, then 5, and n at 3, then 6.
void PTS_PARAM_SPLIT(const int32_t* tail, int32_t* n, float* list) {
  const int32_t members = tail[0];
  *n = 0;
  int32_t k = 0;
  bool first = true;
  for (int32_t i = 1; i <= members; ++i) {
    const float a = BlobReal(tail, i), e = BlobReal(tail, i + 1) - a;
    const int32_t* member = tail + tail[members + 1 + i] - 1;
    const int32_t o = MemberValues(member, a, e, list + k);
    // A nested composite stops the walk, but the values gathered before it are still sorted and
    // returned.
    if (o < 0) break;
    if (o == 0) continue;
    *n += first ? o : o - 1;
    k += o - 1;
    first = false;
  }
  PARAMS_SORT_UNIQUE(list, n);
}

// Writes the u values and directly after them the v values. A nonzero aux hands the caller the
// pool copy of a type 1008 surface, to be released with MEM_FREE_WORDS as CRV_SPLIT_PARAMS does;
// every fallback leaves aux at 0.
void SRF_SPLIT_PARAMS(const int32_t* surface, const int32_t* cap, float* list, int32_t* nu, int32_t* nv,
                      int64_t* aux) {
  *aux = 0;
  // The fallback writes four values, so list needs that much room even when cap is smaller.
  if (surface == nullptr || surface[0] < 1001 || surface[0] > 1050 || *cap < 4) {
    Fallback(list, nu, nv);
    return;
  }
  const bool reference = surface[0] == 1031;
  const int32_t length = reference ? SgmBlobResolvedLength(surface) : surface[1];
  int64_t index = 0;
  const int32_t words = length + 100, noClear = 0;
  if (length <= 0 || MEM_ALLOC_WORDS(&words, &noClear, &index) != 0) {
    Fallback(list, nu, nv);
    return;
  }
  int32_t* w = reinterpret_cast<int32_t*>(static_cast<char*>(mempoolbase()) + (index - 1) * 4);
  bool copied = true;
  if (reference)
    copied = SgmBlobCopyResolved(surface, words, w) == 0;
  else
    std::memcpy(w, surface, sizeof(int32_t) * static_cast<size_t>(length));
  const int32_t* s = w;
  bool keep = false;
  if (copied && s[0] == 1002) {
    // This position counts from 1, while type 1008 below stores a plain offset. A base that is
    // itself 1002 or 1008 ends in the fallback.
    s = Tail(w) + Tail(w)[1] - 1;
  } else if (copied && s[0] == 1008) {
    s = Tail(w) + Tail(w)[0];
    keep = true;
  }
  std::vector<float> u, v;
  if (!copied || !SurfaceBreaks(s, *cap, u, v)) {
    MEM_FREE_WORDS(&index);
    Fallback(list, nu, nv);
    return;
  }
  const float tol = kReduceTol;
  int32_t mu = static_cast<int32_t>(u.size()), mv = static_cast<int32_t>(v.size());
  // Scaling comes before the reduction so that the tolerance is measured on [0, 1] and ends made
  // equal by clamping are merged.
  Normalise(u.data(), mu, BlobReal(s, 18), BlobReal(s, 19));
  PARAMS_SORT_UNIQUE_C(&tol, u.data(), &mu);
  Normalise(v.data(), mv, BlobReal(s, 20), BlobReal(s, 21));
  PARAMS_SORT_UNIQUE_C(&tol, v.data(), &mv);
  std::copy(u.begin(), u.begin() + mu, list);
  std::copy(v.begin(), v.begin() + mv, list + mu);
  *nu = mu;
  *nv = mv;
  if (keep)
    *aux = index;
  else
    MEM_FREE_WORDS(&index);
}

} // extern "C"
