// A traced curve cut to the inside of a trimmed operand: each point is
// classified against the face's trimming loops, chords that cross a loop get
// the crossing inserted as a new point, and piece ends move onto nearby
// samples of the face's edges when those lie on the other operand too. One
// body serves the surface/surface, surface/plane and cutting-curve members.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/project/face_orientation.h"
#include "sgm/kernel/intersect/tracing_words.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "utilities/memory/word_pool.h"

namespace {

enum class Member { Surface, Plane, Cut };

constexpr int32_t kOnLoop = -10;
constexpr float kOnCollapsed = 0.001f;
constexpr float kNearCollapsed = 0.05f;
constexpr float kOffBoundary = 0.001f;
constexpr float kChordSampleTol = 1e-4f;
constexpr float kStartSkip = 1e-5f;

struct UV {
  float u = 0, v = 0;
};

bool Outside(int32_t r) { return r < kOnLoop; }

float Dist3(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class Clip {
public:
  Clip(Member member, const int32_t* other, const float* plane, const int32_t* face, int32_t* n, int32_t N,
       float* points, float* tangents, int32_t mode, int32_t* np, int32_t* pieces, int32_t side, int32_t room)
      : member_(member), other_(other), plane_(plane), face_(face), n_(n), N_(N), P_(points), T_(tangents),
        mode_(mode), np_(np), pieces_(pieces), room_(room) {
    const SgmTracingWords& w = SgmTracingWordsGet();
    if (member == Member::Surface && side == 1) {
      dir_ = w.SSI_COLLAPSED_DIR_1, at0_ = w.SSI_COLLAPSED_AT0_1, at1_ = w.SSI_COLLAPSED_AT1_1;
      closedU_ = w.SSI_CLOSED_U1, closedV_ = w.SSI_CLOSED_V1;
    } else if (member == Member::Surface) {
      dir_ = w.SSI_COLLAPSED_DIR_2, at0_ = w.SSI_COLLAPSED_AT0_2, at1_ = w.SSI_COLLAPSED_AT1_2;
      closedU_ = w.SSI_CLOSED_U2, closedV_ = w.SSI_CLOSED_V2;
    } else {
      dir_ = w.SPI_COLLAPSED_DIR, at0_ = w.SPI_COLLAPSED_AT0, at1_ = w.SPI_COLLAPSED_AT1;
      if (member == Member::Plane) closedU_ = w.SPI_CLOSED_U, closedV_ = w.SPI_CLOSED_V;
    }
    if (dir_ != 1 && dir_ != 2) dir_ = 0;
  }
  ~Clip() { MEM_FREE_WORDS(&grid_); }

  void Run();

private:
  // ---- Records, parameters and the face ----
  float* Rec(int32_t i) const { return P_ + 3 * int64_t(i - 1); }
  float* Tan(int32_t i) const { return T_ + 3 * int64_t(i - 1); }
  float W(UV p) const { return dir_ == 1 ? p.u : p.v; }
  float Other(UV p) const { return dir_ == 1 ? p.v : p.u; }
  bool OnCollapsedEdge(UV p) const { return dir_ != 0 && ((at0_ && W(p) == 0.0f) || (at1_ && W(p) == 1.0f)); }
  // Within lim of a collapsed edge (inclusive or strict).
  bool NearCollapsed(UV p, float lim, bool inclusive) const {
    if (dir_ == 0) return false;
    const float w = W(p);
    return inclusive ? (at0_ && w <= lim) || (at1_ && w >= 1.0f - lim) : (at0_ && w < lim) || (at1_ && w > 1.0f - lim);
  }
  UV Project(const float* xyz, UV start) const {
    float u = start.u, v = start.v, r[12];
    if (grid_ != 0)
      SRF_PROJECT_POINT_R_2(xyz, face_, &grid_, &u, &v, r);
    else
      SRF_PROJECT_POINT_R(xyz, face_, &u, &v, r);
    return {u, v};
  }
  UV ParamsOf(int32_t i, UV start) const {
    if (mode_ == 0) return {Rec(i)[0], Rec(i)[1]};
    return Project(Rec(i), start);
  }
  void FacePoint(UV p, float* xyz) const {
    xyz[0] = xyz[1] = xyz[2] = 0;
    SgmSurfacePointFloat(face_, p.u, p.v, xyz);
  }
  void Point3(int32_t i, UV p, float* xyz) const {
    if (mode_ == 1)
      std::copy(Rec(i), Rec(i) + 3, xyz);
    else
      FacePoint(p, xyz);
  }
  int32_t Inside(UV p) const {
    int32_t r = 0;
    TRIM_UV_INSIDE(face_, &p.u, &p.v, &r);
    return r;
  }
  struct Near {
    UV at;
    int32_t loop = 0;
  };
  Near Boundary(UV p) const {
    Near b;
    float t = 0;
    int32_t segment = 0;
    SRF_NEAREST_BOUNDARY_R(face_, &p.u, &p.v, &b.at.u, &b.at.v, &t, &b.loop, &segment);
    return b;
  }
  // Crossing parameters of the chord a-b with the loops, the ends taken in
  // the orientation of the loops.
  // A chord over the seam of a closed direction runs the short way: its
  // crossings on both sides of the seam.
  std::vector<float> Crossings(UV a, UV b) const {
    if (i_ == noInsertAt_) return {};
    const UV c = Unwrapped(a, b);
    std::vector<float> s = ChordCrossings(a, c);
    const UV shift{b.u - c.u, b.v - c.v};
    if (shift.u == 0.0f && shift.v == 0.0f) return s;
    const std::vector<float> more = ChordCrossings({a.u + shift.u, a.v + shift.v}, b);
    s.insert(s.end(), more.begin(), more.end());
    int32_t count = static_cast<int32_t>(s.size());
    if (count > 1) PARAMS_SORT_UNIQUE(s.data(), &count);
    s.resize(static_cast<size_t>(count));
    return s;
  }
  // b moved by a period where the chord from a crosses a closed seam.
  UV Unwrapped(UV a, UV b) const {
    if (closedU_ && b.u - a.u > 0.5f) b.u -= 1.0f;
    if (closedU_ && a.u - b.u > 0.5f) b.u += 1.0f;
    if (closedV_ && b.v - a.v > 0.5f) b.v -= 1.0f;
    if (closedV_ && a.v - b.v > 0.5f) b.v += 1.0f;
    return b;
  }
  // The chord from a towards (unwrapped) b at t, back in the unit square.
  UV ChordAt(UV a, UV b, float t) const {
    const UV c = Unwrapped(a, b);
    UV x{a.u + t * (c.u - a.u), a.v + t * (c.v - a.v)};
    auto wrap = [](float y) { return y < 0.0f ? y + 1.0f : y > 1.0f ? y - 1.0f : y; };
    if (closedU_) x.u = wrap(x.u);
    if (closedV_) x.v = wrap(x.v);
    return x;
  }
  std::vector<float> ChordCrossings(UV a, UV b) const {
    double pa[2], pb[2];
    FaceToParent(face_[4], a.u, a.v, &pa[0], &pa[1]);
    FaceToParent(face_[4], b.u, b.v, &pb[0], &pb[1]);
    const float fa[2] = {float(pa[0]), float(pa[1])}, fb[2] = {float(pb[0]), float(pb[1])};
    std::vector<float> s(static_cast<size_t>(segments_) + 1);
    int32_t count = 0;
    TRIM_LINE_CROSSINGS(fa, fb, face_, &count, s.data());
    s.resize(static_cast<size_t>(count));
    return s;
  }
  // Writes (u, v) or the face point there into record i.
  void SetRecord(int32_t i, UV p) const {
    if (mode_ == 0) {
      Rec(i)[0] = p.u;
      Rec(i)[1] = p.v;
    } else {
      FacePoint(p, Rec(i));
    }
  }
  void BlendTangent(float* out, const float* a, const float* b, float s) const {
    for (int k = 0; k < 3; ++k) out[k] = a[k] + s * (b[k] - a[k]);
    if (mode_ == 0) out[2] = 0;
  }

  // ---- Pieces ----
  void Open(int32_t i) {
    ++*np_;
    pieces_[2 * (*np_ - 1)] = i;
    pieces_[2 * (*np_ - 1) + 1] = i;
    inside_ = true;
  }
  void End(int32_t i) {
    pieces_[2 * (*np_ - 1) + 1] = i;
    inside_ = false;
  }
  void Drop() {
    *np_ = std::max(0, *np_ - 1);
    inside_ = false;
  }
  int32_t OpenFirst() const { return pieces_[2 * (*np_ - 1)]; }

  // ---- Edge samples ----
  bool OnOther(const float* xyz) const;
  int32_t TakeNearer(int32_t i, const float* prev3, const float* cur3, const float* sample3, UV sample);
  bool SampleAtExitOrEntry(int32_t i, bool exit, int32_t* index);
  int32_t SampleOnBoundary(int32_t i);
  bool SampleOnChord(int32_t i);

  void Start();
  void Reverse();
  void Classify(int32_t i);
  void CrossingTest(int32_t i);
  // The crossings' pass over the chord from point i - 1 to point i; the
  // number of points inserted.
  int32_t Insert(int32_t i, const std::vector<float>& s);
  // Ends the open piece by the test of b: at outside when b is outside, at
  // onLoop when it is on a loop.
  void EndByTest(UV b, int32_t outside, int32_t onLoop);
  void Finish();
  void Walk();

  Member member_;
  const int32_t* other_;
  const float* plane_;
  const int32_t* face_;
  int32_t* n_;
  int32_t N_;
  float* P_;
  float* T_;
  int32_t mode_;
  int32_t* np_;
  int32_t* pieces_;
  int32_t room_;

  int32_t dir_ = 0, at0_ = 0, at1_ = 0;
  int32_t closedU_ = 0, closedV_ = 0;
  int64_t grid_ = 0;
  float tol_ = kDefaultGeoTolerance;
  float epsU_ = 0, epsV_ = 0;
  int32_t segments_ = 0;
  int32_t inserted_ = 0;
  bool inside_ = false;
  UV prev_, cur_;
  int32_t i_ = 0;           // the point being classified
  int32_t inserted = 0;     // points inserted for it
  int32_t noInsertAt_ = 0;  // a point whose chord is walked again
  int32_t lastInside_ = 0;
  Near curNear_;
  int32_t handled_ = 0;  // the point whose chord crossing was handled already
  int32_t insideMisses_ = 0;
  // Surface/plane member: the face's edge samples and their used flags.
  float* rows_ = nullptr;
  int32_t* used_ = nullptr;
  int32_t rowCount_ = 0;
};

bool Clip::OnOther(const float* xyz) const {
  if (member_ == Member::Cut) return true;
  if (member_ == Member::Plane)
    return std::fabs(plane_[0] * xyz[0] + plane_[1] * xyz[1] + plane_[2] * xyz[2] - plane_[3]) <= tol_;
  float u = -1, v = -1, q[3];
  SRF_PROJECT_POINT_R_9(xyz, other_, &u, &v, q);
  return Dist3(q, xyz) <= tol_;
}

// Replaces the nearer of points i - 1 and i by the sample; its index.
int32_t Clip::TakeNearer(int32_t i, const float* prev3, const float* cur3, const float* sample3, UV sample) {
  const float dp = Dist3(prev3, sample3), dc = Dist3(cur3, sample3);
  const bool takeCur = mode_ == 0 ? dc <= dp : dc < dp;
  const int32_t k = takeCur ? i : i - 1;
  if (mode_ == 0) {
    Rec(k)[0] = sample.u;
    Rec(k)[1] = sample.v;
  } else {
    std::copy(sample3, sample3 + 3, Rec(k));
  }
  (takeCur ? cur_ : prev_) = sample;
  return k;
}

bool Clip::SampleAtExitOrEntry(int32_t i, bool exit, int32_t* index) {
  float c3[3], p3[3], s3[3];
  Point3(i, cur_, c3);
  Point3(i - 1, prev_, p3);
  UV s;
  float dist = 0;
  const float within = 2 * tol_;
  if (member_ == Member::Plane) {
    int32_t st = 1;
    if (exit) {
      SPI_NEAREST_UNUSED_POINT(c3, &within, &rowCount_, rows_, used_, &s.u, &s.v, &dist, &st);
      if (st != 0) dist = within + 1000;
    } else if (rowCount_ > 0) {
      PT_NEAREST_UV(&rowCount_, c3, rows_, &tol_, &s.u, &s.v, &dist, &st);
    } else {
      dist = within + 1000;
    }
  } else {
    int32_t st = 2;
    FACE_NEAREST_EDGE_SAMPLE(face_, c3, &within, &s.u, &s.v, &dist, &st);
    if (st == 2) return false;
  }
  if (dist > within) return false;
  FacePoint(s, s3);
  if (!OnOther(s3)) return false;
  if (member_ == Member::Plane && !exit) {
    // An entry always starts at point i.
    SetRecord(i, s);
    cur_ = s;
    *index = i;
    return true;
  }
  *index = TakeNearer(i, p3, c3, s3, s);
  return true;
}

// Step on a loop: the candidate index where a piece would open.
int32_t Clip::SampleOnBoundary(int32_t i) {
  float c3[3], p3[3], s3[3];
  Point3(i, cur_, c3);
  Point3(i - 1, prev_, p3);
  const float chord = Dist3(c3, p3), within = 2 * tol_;
  UV s;
  float dist = 0;
  if (member_ == Member::Plane) {
    int32_t st = 1;
    SPI_NEAREST_UNUSED_POINT(c3, &within, &rowCount_, rows_, used_, &s.u, &s.v, &dist, &st);
    if (st != 0) return i;
  } else {
    int32_t st = 2;
    FACE_NEAREST_EDGE_SAMPLE(face_, c3, &within, &s.u, &s.v, &dist, &st);
    if (st == 2) return i;
  }
  const bool close = member_ == Member::Cut ? std::fabs(dist - chord) <= tol_ : dist - chord <= tol_;
  if (!close) return i;
  FacePoint(s, s3);
  if (!OnOther(s3)) return i;
  if (member_ == Member::Plane && mode_ == 1) {
    // Only a record within the tolerance (squared) of the sample moves; of
    // two, point i.
    const float dp = Dist3(p3, s3), dc = Dist3(c3, s3);
    const bool prevOk = dp * dp <= tol_, curOk = dc * dc <= tol_;
    if (!prevOk && !curOk) return i;
    const int32_t pick = curOk ? i : i - 1;
    std::copy(s3, s3 + 3, Rec(pick));
    (pick == i ? cur_ : prev_) = s;
    return pick;
  }
  return TakeNearer(i, p3, c3, s3, s);
}

// Surface/plane member: an edge sample on the chord moves the nearer end of
// the chord onto it.
bool Clip::SampleOnChord(int32_t i) {
  if (rowCount_ <= 0) return false;
  const float a[2] = {prev_.u, prev_.v}, b[2] = {cur_.u, cur_.v};
  const int32_t order = 0;
  UV s;
  float t = 0;
  int32_t st = 1;
  SPI_NEAREST_POINT_ON_CHORD(a, b, &rowCount_, rows_, used_, &kChordSampleTol, &order, &s.u, &s.v, &t, &st);
  if (st != 0 || (inside_ && i == 2)) return false;
  const int32_t k = t < 0.5f ? i - 1 : i;
  float blended[3];
  BlendTangent(blended, Tan(i - 1), Tan(i), t);
  SetRecord(k, s);
  std::copy(blended, blended + 3, Tan(k));
  (k == i ? cur_ : prev_) = s;
  const int32_t r = Inside(cur_);
  lastInside_ = r;
  if (inside_ && Outside(r))
    End(k);
  else if (!inside_ && !Outside(r))
    Open(k);
  handled_ = k;
  return true;
}

void Clip::Reverse() {
  if (dir_ == 0 || *n_ < 1) return;
  const UV p = ParamsOf(1, {-1, -1});
  const float w = W(p);
  if (!((at0_ && w <= kOnCollapsed) || (at1_ && std::fabs(1 - w) <= kOnCollapsed))) return;
  const int32_t width = 3;
  PTS_REVERSE_RECORDS(n_, &width, P_);
  PTS_REVERSE_RECORDS(n_, &width, T_);
  const int32_t words = mode_ == 1 ? 3 : 2;
  for (int32_t i = 1; i <= *n_; ++i)
    for (int32_t k = 0; k < words; ++k) Tan(i)[k] = -Tan(i)[k];
}

void Clip::Start() {
  UV test = cur_;
  if (NearCollapsed(cur_, kOnCollapsed, true) && *n_ >= 2) {
    const UV next = ParamsOf(2, cur_);
    test = {cur_.u + 0.01f * (next.u - cur_.u), cur_.v + 0.01f * (next.v - cur_.v)};
  }
  lastInside_ = Inside(test);
  // A first point inside or on a loop opens the first piece.
  if (!Outside(lastInside_)) {
    Open(1);
    handled_ = 1;
  }
}

void Clip::Classify(int32_t i) {
  const Near before = Boundary(prev_);
  curNear_ = Boundary(cur_);
  if (before.loop != curNear_.loop) {
    CrossingTest(i);
    return;
  }
  const int32_t r = Inside(cur_);
  lastInside_ = r;
  int32_t index = 0;
  // A piece end moved onto an edge sample is a crossing handled there.
  if (Outside(r) && inside_) {
    if (SampleAtExitOrEntry(i, true, &index)) {
      End(index);
      handled_ = index;
      return;
    }
  } else if (r == 0 && !inside_) {
    if (SampleAtExitOrEntry(i, false, &index)) {
      Open(index);
      handled_ = index;
      return;
    }
  } else if (r == kOnLoop) {
    const int32_t candidate = SampleOnBoundary(i);
    if (inside_) return;
    const std::vector<float> s = Crossings(prev_, cur_);
    if (s.size() >= 2) {
      Insert(i, s);
      return;
    }
    if (member_ == Member::Plane && s.size() == 1) {
      const UV x = ChordAt(prev_, cur_, s[0]);
      float blended[3];
      BlendTangent(blended, Tan(i - 1), Tan(i), s[0]);
      SetRecord(candidate, x);
      Tan(candidate)[0] = blended[0];
      Tan(candidate)[1] = blended[1];
      (candidate == i ? cur_ : prev_) = x;
    }
    Open(candidate);
    handled_ = candidate;
    return;
  }
  CrossingTest(i);
}

void Clip::CrossingTest(int32_t i) {
  const std::vector<float> s = Crossings(prev_, cur_);
  if (!s.empty()) {
    Insert(i, s);
    return;
  }
  if (NearCollapsed(cur_, kNearCollapsed, false)) return;
  if (!inside_ && !Outside(lastInside_)) {
    if (lastInside_ == kOnLoop) {
      Open(i);
    } else if (member_ != Member::Plane || ++insideMisses_ >= 2) {
      Open(i - 1);
    }
  } else if (inside_ && Outside(lastInside_)) {
    const float du = cur_.u - curNear_.at.u, dv = cur_.v - curNear_.at.v;
    if (std::sqrt(du * du + dv * dv) > kOffBoundary) End(i - 1);
  }
}

void Clip::EndByTest(UV b, int32_t outside, int32_t onLoop) {
  lastInside_ = Inside(b);
  const int32_t at = Outside(lastInside_) ? outside : lastInside_ == kOnLoop ? onLoop : 0;
  if (at == 0) return;
  End(at);
  handled_ = at;
}

int32_t Clip::Insert(int32_t i, const std::vector<float>& s) {
  const UV a = prev_, b = cur_;
  float ta[3], tb[3];
  std::copy(Tan(i - 1), Tan(i - 1) + 3, ta);
  std::copy(Tan(i), Tan(i) + 3, tb);
  const UV c = Unwrapped(a, b);
  const float du = c.u - a.u, dv = c.v - a.v, length = std::sqrt(du * du + dv * dv);
  int32_t k = 0;
  UV last = a;
  for (size_t j = 0; j < s.size(); ++j) {
    const float t = s[j];
    const bool lastCrossing = j + 1 == s.size();
    if (member_ == Member::Plane ? t * length <= kStartSkip : t <= kStartSkip && handled_ == i - 1) continue;
    const UV x = ChordAt(a, b, t);
    const bool atPrev = std::fabs(x.u - a.u) <= epsU_ && std::fabs(x.v - a.v) <= epsV_;
    const bool atCur = std::fabs(x.u - b.u) <= epsU_ && std::fabs(x.v - b.v) <= epsV_;
    const int32_t curIndex = i + k;
    // A crossing at an end of the chord: the chord's end opens the piece,
    // or cur's test decides where it ends.
    if (atPrev || atCur) {
      const int32_t end = atPrev ? i - 1 : curIndex;
      if (!inside_) {
        Open(end);
        handled_ = end;
      } else if (!atPrev || OpenFirst() != i - 1) {
        EndByTest(b, atPrev ? i - 1 : curIndex - 1, curIndex);
      }
      continue;
    }
    const float otherEps = dir_ == 1 ? epsV_ : epsU_;
    if (NearCollapsed(x, kNearCollapsed, false) && std::fabs(Other(x) - Other(a)) <= otherEps) continue;
    if (room_ >= 0 && inserted_ >= room_) {
      // No room for another point: the piece ends before the crossing.
      if (inside_) End(curIndex - 1);
      break;
    }
    // The new record goes in front of point i.
    const int32_t at = 3 * (curIndex - 1);
    const int32_t lastWord = 3 * (1 + N_ + inserted_) - 1;
    SgmBlobInsertWords(reinterpret_cast<int32_t*>(P_), lastWord, at, 3);
    SgmBlobInsertWords(reinterpret_cast<int32_t*>(T_), lastWord, at, 3);
    if (mode_ == 0) {
      Rec(curIndex)[0] = x.u;
      Rec(curIndex)[1] = x.v;
      Rec(curIndex)[2] = 0;
    } else {
      FacePoint(x, Rec(curIndex));
    }
    BlendTangent(Tan(curIndex), ta, tb, t);
    ++*n_;
    ++k;
    ++inserted_;
    last = x;
    if (!inside_) {
      Open(curIndex);
    } else if (!lastCrossing) {
      // Leaving: the next crossing comes back in.
      End(curIndex);
    } else {
      lastInside_ = Inside(b);
      if (Outside(lastInside_)) End(curIndex);
    }
    handled_ = curIndex;
  }
  if (k > 0) {
    handled_ = i + k;
    if (member_ == Member::Plane) prev_ = last;
  }
  inserted += k;
  return k;
}

void Clip::Finish() {
  if (inside_) End(*n_);
  if (*n_ == 2 && *np_ == 1) {
    const UV a = ParamsOf(1, {-1, -1}), b = ParamsOf(2, a);
    const UV mid{0.5f * (a.u + b.u), 0.5f * (a.v + b.v)};
    if (Outside(Inside(mid))) *np_ = 0;
  }
}

void Clip::Walk() {
  bool resumed = false;
  for (i_ = 1; i_ <= *n_;) {
    const int32_t i = i_;
    const UV start = i == 1 || OnCollapsedEdge(prev_) ? UV{-1, -1} : prev_;
    cur_ = ParamsOf(i, start);
    if (i == 1) {
      Start();
      prev_ = cur_;
      ++i_;
      continue;
    }
    if (member_ == Member::Plane && NearCollapsed(cur_, kOnCollapsed, true)) {
      // The curve has reached a pole: it ends there.
      if (inside_) {
        UV p = cur_;
        (dir_ == 1 ? p.u : p.v) = at0_ && W(p) <= kOnCollapsed ? 0.0f : 1.0f;
        SetRecord(i, p);
        End(i);
      }
      return;
    }
    if (resumed) {
      resumed = false;
      if (inside_ && Outside(Inside(prev_))) Drop();
    }
    if (member_ == Member::Plane && SampleOnChord(i)) {
      prev_ = cur_;
      ++i_;
      continue;
    }
    inserted = 0;
    Classify(i);
    const int32_t k = inserted;
    if (k == 0) {
      prev_ = cur_;
      ++i_;
      continue;
    }
    const int32_t old = i + k;
    if (old == *n_) {
      // The last point: a piece left open there goes when the point is out.
      if (inside_ && Outside(Inside(cur_))) Drop();
      break;
    }
    resumed = true;
    if (member_ == Member::Plane) {
      // Again from the last crossing to the old point, without insertions.
      noInsertAt_ = old;
      i_ = old;
    } else {
      prev_ = cur_;
      i_ = old + 1;
    }
  }
  Finish();
}

void Clip::Run() {
  *np_ = 0;
  if (*n_ < 1) return;
  int32_t st = 0;
  SRF_PARAM_GRID(face_, &grid_, &st);
  if (st != 0) grid_ = 0;
  tol_ = GeoToleranceOrDefault(1);
  int32_t index = 0;
  if (SgmBlobGetLoopDataIndex(face_, &index) != 0 || index < 1) {
    // Nothing trims the curve.
    Open(1);
    End(*n_);
    return;
  }
  const int32_t* loops = face_ + index - 1;
  const float* box = reinterpret_cast<const float*>(loops + 2);
  epsU_ = 1e-5f * (box[1] - box[0]);
  epsV_ = 1e-5f * (box[3] - box[2]);
  for (int32_t k = 0, w = 6; k < loops[0]; ++k) {
    segments_ += loops[w];
    w += 1 + 12 * loops[w];
  }
  if (member_ != Member::Plane) {
    Reverse();
    Walk();
    return;
  }
  // One table of edge samples serves the whole call.
  int32_t edges = 0;
  FACE_EDGE_COUNT(face_, &edges);
  const PoolWords table(6 * int64_t(std::max(edges, 0)) + 100);
  if (!table) {
    Open(1);
    End(*n_);
    return;
  }
  rows_ = table.words();
  FACE_EDGE_SAMPLES(face_, &rowCount_, rows_);
  used_ = table.ints() + 5 * std::max(edges, 0);
  std::fill(used_, used_ + std::max(rowCount_, 0), 0);
  Reverse();
  Walk();
}

} // namespace

void SgmCurveClipInRoom(const int32_t* other, const float* plane, const int32_t* face, int32_t* n, int32_t N,
                        float* points, float* tangents, int32_t mode, int32_t* np, int32_t* pieces, int32_t side,
                        int32_t room) {
  const Member member = other != nullptr ? Member::Surface : plane != nullptr ? Member::Plane : Member::Cut;
  Clip(member, other, plane, face, n, N, points, tangents, mode, np, pieces, side, room).Run();
}

extern "C" {

void SSI_CURVE_CLIP(const int32_t* other, const int32_t* face, int32_t* n, const int32_t* N, float* points,
                    float* tangents, const int32_t* mode, int32_t* np, int32_t* pieces, const int32_t* side) {
  SgmCurveClipInRoom(other, nullptr, face, n, *N, points, tangents, *mode, np, pieces, *side, -1);
}

void SPI_CURVE_CLIP(const float* plane, const int32_t* face, int32_t* n, const int32_t* N, float* points,
                    float* tangents, const int32_t* mode, int32_t* np, int32_t* pieces) {
  SgmCurveClipInRoom(nullptr, plane, face, n, *N, points, tangents, *mode, np, pieces, 0, -1);
}

void TRIMSRF_CURVE_CLIP(const int32_t* face, int32_t* n, const int32_t* N, float* points, float* tangents,
                        const int32_t* mode, int32_t* np, int32_t* pieces) {
  SgmCurveClipInRoom(nullptr, nullptr, face, n, *N, points, tangents, *mode, np, pieces, 0, -1);
}

} // extern "C"
