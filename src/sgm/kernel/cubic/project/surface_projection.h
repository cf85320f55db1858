#pragma once
// The surface point projection's body and its per-call state: the three
// choices that tell its entries apart, the tolerances, the best point seen
// and the iteration that moves (u, v) to the foot of P. Nothing here is kept
// between calls.
#include <cstdint>

namespace srf_projection {

enum class StartSearch { Own, Grid };
enum class ToleranceSet { Fixed, Caller, Scaled };

struct Options {
  StartSearch search;
  ToleranceSet tolerances;
  bool fullResult;
};

// tL: degenerate derivative and normal lengths; tD: acceptance distance;
// tF: derivative floor of the iteration; scaled: formed from the surface's
// size, which also scales the iteration's parameter tolerances.
struct Tolerances {
  double tL, tD, tF;
  bool scaled;
};

// g the geometric tolerance, caller the caller's length tolerance, area the
// surface's (negative when not available), p the point.
Tolerances FormTolerances(ToleranceSet set, float g, double caller, float area, const double* p);

// The point nearest to P seen so far; it takes only strictly closer points.
struct Best {
  double dist = 1e10;
  double u = 0, v = 0;
  double r[12] = {};
  void Offer(double d, double pu, double pv, const double* res);
};

struct State {
  const double* p = nullptr;
  const int32_t* blob = nullptr;
  double u = 0, v = 0;
  double r[12] = {}; // S, N, Pu, Pv at the last evaluated parameters
  Best best;
  bool closedU = false, closedV = false, noClamp = false;
  double m = 0.1; // step limit
  bool searched = false, restarted = false;
  Tolerances tol{};
};

enum class Outcome { Close, Converged, Flat, Stalled, Exhausted };

// What the fall-back needs of the last iteration of a run.
struct RunEnd {
  int32_t edge = 0;
  double dist = 0;
  double ue = 0, ve = 0;         // the last evaluated parameters
  double uAfter = 0, vAfter = 0; // the parameters after the last step
};

// S, N, Pu, Pv at (u, v), the substitute result when the evaluation fails.
void Evaluate(const int32_t* blob, double u, double v, double* r);

// One run from s.u, s.v and s.r. On Close and Flat (u, v) is the iterate
// that ended it, on Converged the parameters at the top of the last
// iteration; s.r belongs to the last evaluation.
Outcome Iterate(State& s, RunEnd& end);

// The step limit applied to su, then sv (growing with no-clamp set).
void LimitSteps(State& s, double& su, double& sv);
// u += su, v += sv with wrapping across the seam of a closed direction and
// clamping to the unit square (neither with no-clamp set).
void StepParameters(const State& s, double su, double sv, double& u, double& v);

// The body of the ten double-precision entries; tol is read by the caller-
// tolerance set only, grid by the grid search only.
void Project(const Options& o, const double* p, const int32_t* blob, const int64_t* grid, double* u, double* v,
             double tol, double* res);

} // namespace srf_projection
