// Adaptive stepping along iso-parameter lines: one step-acceptance test
// shared by the refit's ten-line parameter choice and the single-line walk,
// with the constants that tell them apart; and the sampled area estimate.
#include "sgm/db/iso_stepping.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/vector_routines.h"
#include "sgm/kernel/fit/fit_kernel.h"

namespace {

// Cosines and radius ratios above this count as straight, which ends the trials at once.
constexpr double kAlmostOne = 0.999999999;
constexpr double kSmallestStep = 1e-4;

// What tells the two walks apart.
struct StepRules {
  bool refit;           // the ten-line parameter choice
  double t;             // working tolerance
  double maxStep, minStep, reset;
  int32_t trialLimit;   // accepted on this trial
  double radiusCap, measureFloor;
};

// A tolerance of 0.01 works as t = 0.0063, and one of zero still gives 1e-5, so the trials have a
// positive height to aim for.
StepRules RefitRules(double tolerance) {
  const double t = std::max(0.63 * std::fabs(tolerance), 1e-5);
  return {true, t, 0.34, 0.025, 0.34, 5, 1000052, 4.47214e-05};
}

// The longest step follows the tolerance: 0.01 gives t = 0.009 and a top step of 0.18, while very
// small or large tolerances end at 0.05 or 0.34.
StepRules WalkRules(double tolerance) {
  const double t = std::max(0.9 * std::fabs(tolerance), 1e-6);
  const double top = std::clamp(20 * t, 0.05, 0.34);
  return {false, t, top, 0.0051, top, 4, 1000055, 4.4721e-05};
}

// One evaluation along a walk: point, unit normal, unit walk tangent and the
// tangent's length before normalising.
struct Sample {
  double P[3] = {}, N[3] = {}, T[3] = {}, Pu[3] = {}, Pv[3] = {};
  double speed = 0;
};

// A surface walked along u (walkU) or v, the other parameter fixed per line.
struct Walker {
  const int32_t* surface;
  bool walkU;
  int32_t evaluate(double walk, double cross, Sample& s) const {
    double r[kSurfaceEvalDoubles] = {};
    const double u = walkU ? walk : cross, v = walkU ? cross : walk;
    const int32_t st = SrfNormalAtDbl(surface, u, v, 1, r);
    // Status 2 is accepted like 0 and its vectors are used; any other status goes back to the
    // caller with the sample untouched.
    if (st != 0 && st != 2) return st == 0 ? 1 : st;
    std::copy(r + kSrfP, r + kSrfP + 3, s.P);
    std::copy(r + kSrfN, r + kSrfN + 3, s.N);
    std::copy(r + kSrfPu, r + kSrfPu + 3, s.Pu);
    std::copy(r + kSrfPv, r + kSrfPv + 3, s.Pv);
    std::copy(r + (walkU ? kSrfPu : kSrfPv), r + (walkU ? kSrfPu : kSrfPv) + 3, s.T);
    s.speed = MathVecLengthDbl(s.T);
    MathVecNormalizeDbl(s.N);
    MathVecNormalizeDbl(s.T);
    return 0;
  }
};

// The outcome of one trial series.
struct Trial {
  // chord and lastChord differ when the single-line walk replaces chord by the longest chord the
  // tolerance allows, which suits the prediction but is not a measured length.
  Sample s;
  double pos = 0;
  double step = 0;
  double m = 0;
  double chord = 0;      // the chord the next step is predicted from
  double lastChord = 0;  // the measured chord
  bool reachedEnd = false;
  bool walkEnds = false; // the chord vanished (single-line walk)
};

// Trials from (p0, s0) along the walk with the given step until one is
// accepted; a trial at or past end is clamped to it. 0, or the status of a
// failed evaluation.
int32_t RunTrials(const StepRules& rules, const Walker& w, double cross, double p0, const Sample& s0, double step,
                  double end, Trial& out) {
  const double t = rules.t;
  int32_t trials = 0;
  bool sharpSeen = false;
  for (;;) {
    // Each trial starts again from p0 and only the step shrinks, so s0 stays the reference for all
    // of them.
    out.pos = p0 + step;
    out.reachedEnd = out.pos >= end;
    if (out.reachedEnd) {
      out.pos = end;
      // The step is shortened with the position so that out.step is the distance really covered:
      // from 0.9 with step 0.34 and end 1 it becomes 0.1.
      step = end - p0;
    }
    out.step = step;
    if (const int32_t st = w.evaluate(out.pos, cross, out.s); st != 0) return st;
    double d[3];
    for (int k = 0; k < 3; ++k) d[k] = out.s.P[k] - s0.P[k];
    double Q = MathVecLengthDbl(d);
    // Q is divided by below. The refit raises a vanishing chord to 2t and goes on, whereas the
    // single-line walk takes it as the end of the walk.
    if (rules.refit) {
      Q = std::max(Q, 2 * t);
    } else if (Q < 1e-10) {
      out.m = 0;
      out.chord = out.lastChord = 1e-10;
      out.walkEnds = true;
      return 0;
    }
    out.lastChord = out.chord = Q;
    const double U = sgmDot(s0.T, out.s.T);
    const double dn = sgmDot(d, s0.N);
    double square = std::fabs(Q * Q - dn * dn);
    if (!rules.refit) square = std::max(square, 1e-10);
    // S is the cosine between the chord and the tangent plane at s0, G the one between the chord
    // and the start tangent. On a circular arc the chord leaves the tangent by half the angle the
    // tangents turn, so both are doubled to be comparable with U: for a 60 degree arc G = 0.866
    // and W = 0.5, equal to U.
    const double S = std::sqrt(square) / Q, V = 2 * S * S - 1;
    const double G = sgmDot(d, s0.T) / Q, W = 2 * G * G - 1;
    auto negative = [&](double cosine) { return rules.refit ? 0.49 : 1 - cosine; };
    bool atOnce = false, sharp = false;
    double m = 0;
    enum { kPlane, kChord, kTurn } bend;
    // The smallest of the three cosines, that is the strongest bend, picks the measure. A V of
    // 0.01 or less leaves the choice to W and U, and there a W of 0.01 or less leaves it to U.
    // With U = 0.9, V = 0.8 and W = 0.85 the plane decides.
    if (U > V && V > 0.01)
      bend = V < W ? kPlane : kChord;
    else
      bend = W < U && W > 0.01 ? kChord : kTurn;
    if (bend == kPlane) {
      m = std::fabs(dn) / Q;
      atOnce = V >= kAlmostOne;
      sharp = S <= 0.5;
    } else if (bend == kChord) {
      atOnce = W >= kAlmostOne;
      m = atOnce ? 0 : G < 0 ? negative(G) : std::sqrt(std::fabs(1 - G * G));
      sharp = !atOnce && G < 0.7;
    } else {
      atOnce = U >= kAlmostOne;
      m = atOnce ? 0 : U < 0 ? negative(U) : std::sqrt(std::fabs(1 - U) / 2);
      sharp = !atOnce && U < 0.7;
    }
    out.m = m;
    if (atOnce) return 0;
    // The first sharp trial replaces its measure by 0.49 and restarts the trial count, giving the
    // shortened step a full series. Later sharp trials keep their own measure, so this happens
    // once per call.
    if (sharp && !sharpSeen) {
      sharpSeen = true;
      out.m = m = 0.49;
      trials = 0;
    }
    ++trials;
    // These cases accept the step without a radius test; m <= 0 must be caught here because the
    // next line divides by it.
    if (trials >= rules.trialLimit || step <= kSmallestStep || (rules.refit && Q < 10 * t) || m <= 0) return 0;
    // m stands for the sine of half the turned angle, so half the chord over m is the radius of
    // the arc: chord 1 and m = 0.5 give R = 1.
    const double R = (Q / 2) / m;
    // R * (1 - sqrt(1 - m * m)) is the height of the arc over its chord. For R = 1 and m = 0.5 it
    // is 0.134, taken at nine tenths as 0.12, and the step stands if that is within t.
    if (R > rules.radiusCap || 0.9 * R * (1 - std::sqrt(std::fabs(1 - m * m))) <= t || (R - t) / R > kAlmostOne)
      return 0;
    // Solves the same arc for the chord whose height is just t. With R = 1 and t = 0.01, X is 0.99
    // and the allowed chord 0.28; a measured chord of 1 then cuts the step to 28 percent.
    const double X = (R - t) / R;
    const double allowed = 2 * R * std::sqrt(std::max(0.0, 1 - X * X));
    const double z = allowed / Q;
    if (z > 0.99) {
      if (!rules.refit) out.chord = allowed;
      return 0;
    }
    step = std::max(std::fabs(z * step), kSmallestStep);
  }
}

// The step after an accepted step s with measure m over chord Q.
double PredictStep(const StepRules& rules, double s, double m, double Q) {
  if (m <= rules.measureFloor || std::fabs(Q / (2 * m)) > rules.radiusCap) return rules.reset;
  const double R = std::fabs(Q / (2 * m)), t = rules.t;
  const double X = (R - t) / R;
  // X is negative when the radius is smaller than the tolerance; the refit then allows the whole
  // diameter as chord.
  const double root = rules.refit ? (X < 0 ? 1 : std::sqrt(std::max(0.0, 1 - X * X)))
                                  : std::sqrt(std::max(1 - X * X, 1e-20));
  double next = std::clamp(2 * R * root / Q, 0.67, 2.0) * s;
  next = std::min({next, 2 * s, rules.maxStep});
  return std::max(next, rules.minStep);
}

constexpr int32_t kLines = 10, kRunLength = 200, kMostAdvances = 9998;

// One watched line of the parameter choice.
struct Line {
  // points and tangents hold three numbers per sample, in step with the run parameters; append and
  // keepLastTwo must therefore run on all lines whenever runParams changes.
  double cross = 0;
  Sample at;
  Trial trial;
  std::vector<double> points, tangents;
  void append(const Sample& s) {
    points.insert(points.end(), s.P, s.P + 3);
    tangents.insert(tangents.end(), s.T, s.T + 3);
  }
  void keepLastTwo() {
    points.erase(points.begin(), points.end() - 6);
    tangents.erase(tangents.begin(), tangents.end() - 6);
  }
};

// The twist check of a walk that kept only its ends: the cross derivatives at
// the middle of the two extreme lines turn by more than acos(0.9).
bool CrossDerivativesTurn(const int32_t* surface, bool walkU) {
  // A failed evaluation or a derivative of almost no length counts as no turn, because no angle
  // can be taken from it.
  double a[kSurfaceEvalDoubles] = {}, b[kSurfaceEvalDoubles] = {};
  const int32_t sa = walkU ? SrfNormalAtDbl(surface, 0.5, 0, 1, a) : SrfNormalAtDbl(surface, 0, 0.5, 1, a);
  const int32_t sb = walkU ? SrfNormalAtDbl(surface, 0.5, 1, 1, b) : SrfNormalAtDbl(surface, 1, 0.5, 1, b);
  if ((sa != 0 && sa != 2) || (sb != 0 && sb != 2)) return false;
  const double* x = a + (walkU ? kSrfPv : kSrfPu);
  const double* y = b + (walkU ? kSrfPv : kSrfPu);
  const double lx = MathVecLengthDbl(x), ly = MathVecLengthDbl(y);
  return lx > 1e-8 && ly > 1e-8 && sgmDot(x, y) / (lx * ly) <= 0.9;
}

} // namespace

// Steps ten lines across the surface together and puts out a parameter only where one curve
// segment no longer fits the samples gathered since the last one. The position moves by the
// smallest usable step any line accepted, so the most curved line sets the pace. A full params
// array ends the walk early with status 0; a failed evaluation returns its own status.
extern "C" int32_t SurfaceRefitIsoParams(int32_t, const int32_t* surface, int32_t direction, double tolerance,
                                         double angle, const double* range, int32_t maxCount, double* params,
                                         int32_t* count) {
  *count = 0;
  if (direction != 1 && direction != 2) return 3;
  const StepRules rules = RefitRules(tolerance);
  const Walker w{surface, direction == 1};
  const double start = range[0], end = range[1];
  const double cosLimit = std::cos(angle * std::numbers::pi / 180);
  auto put = [&](double p) {
    if (*count >= maxCount) return false;
    params[(*count)++] = p;
    return true;
  };

  std::vector<Line> lines(kLines);
  for (int32_t j = 0; j < kLines; ++j) {
    Line& l = lines[j];
    l.cross = j / 9.0;
    int32_t tries = 0;
    for (;;) {
      if (const int32_t st = w.evaluate(start, l.cross, l.at); st != 0) return st;
      if (l.at.speed > 1e-8) break;
      if (++tries >= 10) {
        *count = 0;
        put(0);
        put(1);
        return 0;
      }
      l.cross += j <= 2 ? 0.01 : -0.01;
    }
    l.append(l.at);
  }
  put(start);
  std::vector<double> runParams{start};

  double pos = start, step = rules.maxStep;
  bool reached = false;
  for (int32_t advance = 0; advance < kMostAdvances && !reached; ++advance) {
    for (Line& l : lines) {
      if (const int32_t st = RunTrials(rules, w, l.cross, pos, l.at, step, end, l.trial); st != 0) return st;
      // The step accepted on one line is the first trial on the next, so it can shrink but not
      // grow across the ten lines.
      step = l.trial.step;
    }
    int32_t chosen = -1;
    double best = 1.0001;
    if (lines[0].trial.step > kSmallestStep && lines[0].trial.step < 1.0001) {
      chosen = 0;
      best = lines[0].trial.step;
    }
    for (int32_t j = 1; j < kLines; ++j)
      if (lines[j].trial.step > kSmallestStep && lines[j].trial.step < best) {
        best = lines[j].trial.step;
        chosen = j;
      }
    const bool none = chosen < 0;
    if (none) chosen = 2;
    const Trial& pick = lines[chosen].trial;
    pos = pick.pos;
    reached = pick.reachedEnd;
    // The trials ended at different positions, so all lines are evaluated again at the common one
    // before being stored.
    for (Line& l : lines) {
      if (const int32_t st = w.evaluate(pos, l.cross, l.at); st != 0) return st;
      l.append(l.at);
    }
    runParams.push_back(pos);

    const int32_t n = static_cast<int32_t>(runParams.size());
    bool failed = false;
    // Two samples are just the ends of a segment; from the third on there are inner samples to
    // compare with it.
    if (n >= 3)
      for (Line& l : lines) {
        double largest = 0, smallest = 1;
        int32_t far = 0, turn = 0;
        SgmRefitCurveSegment(5, l.points.data(), l.tangents.data(), n, &largest, &far, &smallest, &turn, nullptr,
                             nullptr, nullptr);
        if (largest > rules.t / 2 || smallest < cosLimit) {
          failed = true;
          break;
        }
      }
    // The segment still fitted up to the sample before the last, so that parameter goes out and
    // the new run starts from it. If 0, 0.1, 0.2, 0.3 fails, 0.2 goes out and the run becomes 0.2,
    // 0.3. A run of 200 samples is closed even when it fits.
    if (n >= kRunLength || failed) {
      if (!put(runParams[n - 2])) return 0;
      for (Line& l : lines) l.keepLastTwo();
      runParams.erase(runParams.begin(), runParams.end() - 2);
    }
    if (!reached) step = none ? kSmallestStep : PredictStep(rules, pick.step, pick.m, pick.chord);
  }
  // The walk always closes at the range end, also when it ran out of advances.
  if (!put(end)) return 0;

  // A surface can twist between straight lines without any line showing it, so a walk that kept
  // just its ends gets inner parameters, provided the caller has room for five.
  if (*count == 2 && maxCount >= 5 && CrossDerivativesTurn(surface, w.walkU)) {
    const double widened[5] = {0, 0.25, 0.5, 0.75, 1};
    std::copy(widened, widened + 5, params);
    *count = 5;
  }
  return 0;
}

namespace {

// The walk's stored samples until they are written out.
struct WalkRecord {
  double P[3], T[3], param, u, v;
};

// The cross product over the length of ab gives the distance to the endless line; when a and b
// coincide it is the distance to a.
double DistanceToLine(const double* p, const double* a, const double* b) {
  double ab[3], ap[3], c[3];
  for (int k = 0; k < 3; ++k) {
    ab[k] = b[k] - a[k];
    ap[k] = p[k] - a[k];
  }
  const double l = MathVecLengthDbl(ab);
  if (l < 1e-20) return MathVecLengthDbl(ap);
  sgmCross(ab, ap, c);
  return MathVecLengthDbl(c) / l;
}

template <typename Real>
void WriteWalk(int32_t mode, const std::vector<WalkRecord>& rec, Real* out1, Real* out2) {
  // out2 is written in mode 1, with tangents, and in mode 4, with parameters; in modes 0, 2 and 3
  // it is not touched.
  for (size_t i = 0; i < rec.size(); ++i) {
    const WalkRecord& r = rec[i];
    switch (mode) {
    case 0:
    case 1:
    case 4:
      for (int k = 0; k < 3; ++k) out1[3 * i + k] = static_cast<Real>(r.P[k]);
      if (mode == 1)
        for (int k = 0; k < 3; ++k) out2[3 * i + k] = static_cast<Real>(r.T[k]);
      if (mode == 4) out2[i] = static_cast<Real>(r.param);
      break;
    case 2: out1[i] = static_cast<Real>(r.param); break;
    case 3:
      out1[2 * i] = static_cast<Real>(r.u);
      out1[2 * i + 1] = static_cast<Real>(r.v);
      break;
    }
  }
}

} // namespace

// Walks one line, storing samples and dropping those that lie on a straight stretch, then writes
// them in the layout the mode asks for. Status 1 after the mode check means the walk did not
// finish, and count and the arrays then hold what was gathered so far.
extern "C" int32_t SgmSurfaceIsoStep(int32_t mode, int32_t precision, const int32_t* surface, int32_t direction,
                                     double fixed, double start, double end, double tolerance, int32_t maxCount,
                                     int32_t* count, void* out1, void* out2) {
  if (mode < 0 || mode > 4) return 1;
  const StepRules rules = WalkRules(tolerance);
  // Direction 1 walks along v here, whereas in SurfaceRefitIsoParams it walks along u.
  const Walker w{surface, direction != 1};
  std::vector<WalkRecord> rec;
  auto record = [&](const Sample& s, double pos) {
    WalkRecord r{};
    std::copy(s.P, s.P + 3, r.P);
    std::copy(s.T, s.T + 3, r.T);
    r.param = pos;
    r.u = w.walkU ? pos : fixed;
    r.v = w.walkU ? fixed : pos;
    return r;
  };
  auto finish = [&](int32_t status) {
    *count = static_cast<int32_t>(rec.size());
    if (precision == 1)
      WriteWalk(mode, rec, static_cast<float*>(out1), static_cast<float*>(out2));
    else
      WriteWalk(mode, rec, static_cast<double*>(out1), static_cast<double*>(out2));
    return status;
  };

  Sample at;
  if (w.evaluate(start, fixed, at) != 0) return finish(1);
  rec.push_back(record(at, start));
  if (maxCount <= 1) return finish(1);

  double pos = start, step = rules.maxStep, lastChord = 0;
  bool endSeen = false;
  for (;;) {
    if (pos + step >= end) {
      // A full-length step that would reach the end is halved once, so that a short range is not
      // judged from its two ends alone: with a top step of 0.34 and a range of 0.3 the first trial
      // is at 0.17.
      if (!endSeen && step == rules.maxStep) step /= 2;
      endSeen = true;
    }
    Trial trial;
    const int32_t st = RunTrials(rules, w, fixed, pos, at, step, end, trial);
    // An evaluation that fails where the step would have reached the end closes the walk normally
    // with the samples it has; anywhere else it makes the status 1.
    const bool finished = st == 0 ? trial.reachedEnd || trial.walkEnds : pos + step >= end;
    if (st != 0 && !finished) return finish(1);
    if (st == 0) {
      const WalkRecord next = record(trial.s, trial.pos);
      // If the last stored point lies within the tolerance of the line from its predecessor to the
      // new point, the new one replaces it, so a straight stretch keeps only its two ends.
      if (rec.size() >= 2 && DistanceToLine(rec.back().P, rec[rec.size() - 2].P, next.P) <= std::fabs(tolerance))
        rec.back() = next;
      else
        rec.push_back(next);
      lastChord = trial.lastChord;
      at = trial.s;
      pos = trial.pos;
    }
    if (finished) {
      if (lastChord < 1e-5 && rec.size() > 2) rec.pop_back();
      return finish(0);
    }
    step = PredictStep(rules, trial.step, trial.m, trial.chord);
    if (static_cast<int32_t>(rec.size()) >= maxCount) return finish(1);
  }
}

// Estimates the area as mean length along u times mean width across it. Gives -1 for null, for a
// type outside the surface range and when a sample cannot be evaluated.
extern "C" double SgmSurfaceSampleGrid(const int32_t* surface) {
  if (surface == nullptr || surface[0] < 1001 || surface[0] > 1050) return -1;
  double r[kSurfaceEvalDoubles];
  auto eval = [&](double u, double v) {
    int32_t st = 0;
    SgmEvalSurfaceD(surface, u, v, 1, r, &st);
    return st != 1;
  };
  double sumU = 0, sumV = 0;
  for (double u : {1.0 / 3, 2.0 / 3})
    for (double v : {1.0 / 3, 2.0 / 3}) {
      if (!eval(u, v)) return -1;
      sumU += MathVecLengthDbl(r + kSrfPu);
      sumV += MathVecLengthDbl(r + kSrfPv);
    }
  const double larger = std::max(sumU, sumV), smaller = std::min(sumU, sumV);
  // The longer direction gets more samples: a ratio of 2 gives 6, made odd as 7, hence 7 by 3. A
  // ratio of 1 gives 3 by 3, which the lower bound below turns into 5 by 5. A vanishing smaller
  // sum is caught before the division.
  int32_t k = smaller < 1e-8 ? 3 : static_cast<int32_t>(3 * (larger / smaller));
  if (k % 2 == 0) ++k;
  k = std::min(k, 9);
  int32_t nu = sumU >= sumV ? k : 3, nv = sumU >= sumV ? 3 : k;
  if (nu * nv <= 15) nu = nv = 5;
  double meanLength = 0, meanWidth = 0;
  for (int32_t j = 0; j < nv; ++j)
    for (int32_t i = 0; i < nu; ++i) {
      // Samples run from 0.1 to 0.9 in both directions, which keeps them off the boundary, where a
      // surface may be degenerate.
      if (!eval(0.1 + i * 0.8 / (nu - 1), 0.1 + j * 0.8 / (nv - 1))) return -1;
      const double* Pu = r + kSrfPu;
      const double* Pv = r + kSrfPv;
      double n[3];
      sgmCross(Pu, Pv, n);
      const double lu = MathVecLengthDbl(Pu);
      meanLength += lu;
      // |Pv| sin(angle) = |Pu x Pv| / |Pu|
      meanWidth += lu > 1e-20 ? MathVecLengthDbl(n) / lu : 0;
    }
  const double samples = static_cast<double>(nu) * nv;
  return (meanWidth / samples) * (meanLength / samples);
}
