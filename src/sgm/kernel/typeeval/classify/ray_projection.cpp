// The projection of a point onto a surface along a direction: the first
// crossing ahead of the point. The unit square is cut into cells, each
// bounded by a sphere about its 3 x 3 sample points; the cells the ray
// meets are taken in the order the ray enters their spheres. A cell that is
// curved, or that the ray meets at a grazing angle, could hold two
// crossings or lead Newton astray: it is split in four. Once a cell is
// flat and the ray steep across it, the ray crosses it at most once, and
// Newton from the ray's meeting with the cell's plane, held to the cell,
// finds that crossing. The search stops when the next cell is entered only
// beyond the best crossing found.
#include <algorithm>
#include <cmath>
#include <deque>
#include <queue>
#include <vector>

#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"

namespace {

constexpr int32_t kGridCells = 8;         // the first cells a side
constexpr int32_t kMaxDepth = 14;         // splits of a first cell
constexpr int32_t kMaxEvaluations = 40000; // beyond it no cell is split
constexpr int32_t kIterations = 30;
// The largest slope of a cell over its own plane for Newton to be trusted.
constexpr double kFlatSlope = 0.5;

struct Ray {
  double p[3];
  double d[3];
  double dd; // |d|^2
};

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// Solves the 3 x 3 system with columns a, b, c for rhs; false when singular.
bool Solve(const double* a, const double* b, const double* c, const double* rhs, double* x) {
  const double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) +
                     c[0] * (a[1] * b[2] - a[2] * b[1]);
  const double scale = std::sqrt(Dot(a, a) * Dot(b, b) * Dot(c, c));
  if (!(std::fabs(det) > 1e-14 * scale)) return false;
  x[0] = (rhs[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (rhs[1] * c[2] - rhs[2] * c[1]) +
          c[0] * (rhs[1] * b[2] - rhs[2] * b[1])) / det;
  x[1] = (a[0] * (rhs[1] * c[2] - rhs[2] * c[1]) - rhs[0] * (a[1] * c[2] - a[2] * c[1]) +
          c[0] * (a[1] * rhs[2] - a[2] * rhs[1])) / det;
  x[2] = (a[0] * (b[1] * rhs[2] - b[2] * rhs[1]) - b[0] * (a[1] * rhs[2] - a[2] * rhs[1]) +
          rhs[0] * (a[1] * b[2] - a[2] * b[1])) / det;
  return true;
}

// Newton on F(u, v, t) = S(u, v) - p - t d from (u, v, t), held to the box
// [u0, u1] x [v0, v1]; true when F vanishes within tol with t >= 0.
bool Newton(const int32_t* surface, const Ray& r, double tol, const double* box, double* u, double* v, double* t,
            double* s, int32_t* evaluations) {
  double R[kSurfaceEvalDoubles];
  for (int32_t k = 0; k < kIterations; ++k) {
    int32_t st = 0;
    SgmEvalSurfaceD(surface, *u, *v, 1, R, &st);
    ++*evaluations;
    if (st == 1) return false;
    const double F[3] = {R[kSrfP] - r.p[0] - *t * r.d[0], R[kSrfP + 1] - r.p[1] - *t * r.d[1],
                         R[kSrfP + 2] - r.p[2] - *t * r.d[2]};
    if (std::sqrt(Dot(F, F)) <= tol) {
      std::copy(R + kSrfP, R + kSrfP + 3, s);
      return *t >= -tol / std::sqrt(r.dd);
    }
    const double minusD[3] = {-r.d[0], -r.d[1], -r.d[2]};
    const double rhs[3] = {-F[0], -F[1], -F[2]};
    double step[3];
    if (!Solve(R + kSrfPu, R + kSrfPv, minusD, rhs, step)) return false;
    const double nu = std::clamp(*u + step[0], box[0], box[1]), nv = std::clamp(*v + step[1], box[2], box[3]);
    // Held at the box's edge and going nowhere: no crossing in the box.
    if (nu == *u && nv == *v && (nu != *u + step[0] || nv != *v + step[1])) return false;
    *u = nu;
    *v = nv;
    *t += step[2];
  }
  return false;
}

// A cell: its corner (u0, v0) and sides, its 3 x 3 sample points (u fastest,
// with their evaluation statuses), and where the ray enters its sphere.
struct Cell {
  double u0, v0, du, dv;
  double P[9][3];
  bool ok[9];
  int32_t depth;
  double enter = 0;
};

struct Later {
  bool operator()(const Cell* a, const Cell* b) const { return a->enter > b->enter; }
};

class Search {
public:
  Search(const int32_t* surface, const Ray& r) : surface_(surface), r_(r) {}

  void run() {
    // The first cells from one grid of (2N + 1)^2 points.
    constexpr int32_t n = 2 * kGridCells + 1;
    std::vector<double> grid(3 * n * n);
    std::vector<char> ok(n * n);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        double* x = &grid[3 * (i + n * j)];
        ok[i + n * j] = evaluate(double(i) / (n - 1), double(j) / (n - 1), x);
        if (!ok[i + n * j]) continue;
        for (int c = 0; c < 3; ++c) {
          lo[c] = std::min(lo[c], x[c]);
          hi[c] = std::max(hi[c], x[c]);
        }
      }
    if (lo[0] > hi[0]) return;
    const double e[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    tol_ = 1e-7 * std::max(std::sqrt(Dot(e, e)), 1.0);
    const double side = 1.0 / kGridCells;
    for (int32_t cj = 0; cj < kGridCells; ++cj)
      for (int32_t ci = 0; ci < kGridCells; ++ci) {
        Cell* c = newCell(ci * side, cj * side, side, side, 0);
        for (int32_t b = 0; b < 3; ++b)
          for (int32_t a = 0; a < 3; ++a) {
            const int32_t g = (2 * ci + a) + n * (2 * cj + b);
            std::copy(&grid[3 * g], &grid[3 * g] + 3, c->P[a + 3 * b]);
            c->ok[a + 3 * b] = ok[g] != 0;
          }
        offer(c);
      }
    while (!queue_.empty()) {
      Cell* c = queue_.top();
      queue_.pop();
      if (found_ && c->enter > best_) break;
      visit(*c);
    }
  }

  bool found() const { return found_; }
  double u() const { return bu_; }
  double v() const { return bv_; }
  const double* hit() const { return bs_; }

private:
  bool evaluate(double u, double v, double* x) {
    double R[kSurfaceEvalDoubles];
    int32_t st = 0;
    SgmEvalSurfaceD(surface_, u, v, 0, R, &st);
    ++evaluations_;
    std::copy(R + kSrfP, R + kSrfP + 3, x);
    return st != 1;
  }

  Cell* newCell(double u0, double v0, double du, double dv, int32_t depth) {
    cells_.push_back(Cell{u0, v0, du, dv, {}, {}, depth});
    return &cells_.back();
  }

  // The cell's sphere, plane and slope; queued when the ray meets the sphere
  // ahead of the point.
  void offer(Cell* c) {
    double centre[3] = {0, 0, 0};
    int32_t valid = 0;
    for (int32_t k = 0; k < 9; ++k)
      if (c->ok[k]) {
        for (int i = 0; i < 3; ++i) centre[i] += c->P[k][i];
        ++valid;
      }
    if (valid == 0) return;
    for (int i = 0; i < 3; ++i) centre[i] /= valid;
    double radius2 = 0;
    for (int32_t k = 0; k < 9; ++k)
      if (c->ok[k]) {
        const double w[3] = {c->P[k][0] - centre[0], c->P[k][1] - centre[1], c->P[k][2] - centre[2]};
        radius2 = std::max(radius2, Dot(w, w));
      }
    const double radius = std::sqrt(radius2);
    // Heights over the plane of the corner diagonals: their spread bounds
    // both the bulge between the samples and the slope over the plane.
    double spread = 2 * radius;
    plane(*c, centre, &spread);
    const double rr = radius + 0.5 * spread + tol_;
    const double w[3] = {centre[0] - r_.p[0], centre[1] - r_.p[1], centre[2] - r_.p[2]};
    const double tc = Dot(w, r_.d) / r_.dd;
    const double miss2 = Dot(w, w) - tc * tc * r_.dd;
    if (miss2 > rr * rr) return;
    const double half = std::sqrt(std::max(0.0, rr * rr - miss2) / r_.dd);
    if (tc + half < 0) return;
    c->enter = std::max(0.0, tc - half);
    queue_.push(c);
  }

  // The unit normal of the cell's plane through centre (zero where the
  // diagonals give none), and the spread of the samples' heights over it.
  void plane(const Cell& c, const double* centre, double* spread) const {
    if (!(c.ok[0] && c.ok[2] && c.ok[6] && c.ok[8])) return;
    const double a[3] = {c.P[8][0] - c.P[0][0], c.P[8][1] - c.P[0][1], c.P[8][2] - c.P[0][2]};
    const double b[3] = {c.P[6][0] - c.P[2][0], c.P[6][1] - c.P[2][1], c.P[6][2] - c.P[2][2]};
    double n[3];
    Cross(a, b, n);
    const double len = std::sqrt(Dot(n, n));
    if (!(len > 0)) return;
    double lo = 1e300, hi = -1e300;
    for (int32_t k = 0; k < 9; ++k)
      if (c.ok[k]) {
        const double w[3] = {c.P[k][0] - centre[0], c.P[k][1] - centre[1], c.P[k][2] - centre[2]};
        const double h = Dot(w, n) / len;
        lo = std::min(lo, h);
        hi = std::max(hi, h);
      }
    *spread = hi - lo;
  }

  void visit(const Cell& c) {
    double centre[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    bool flat = false;
    if (std::all_of(c.ok, c.ok + 9, [](bool b) { return b; })) {
      for (int32_t k = 0; k < 9; ++k)
        for (int i = 0; i < 3; ++i) centre[i] += c.P[k][i] / 9;
      const double a[3] = {c.P[8][0] - c.P[0][0], c.P[8][1] - c.P[0][1], c.P[8][2] - c.P[0][2]};
      const double b[3] = {c.P[6][0] - c.P[2][0], c.P[6][1] - c.P[2][1], c.P[6][2] - c.P[2][2]};
      Cross(a, b, n);
      const double len = std::sqrt(Dot(n, n)), size = std::sqrt(std::max(Dot(a, a), Dot(b, b)));
      double spread = 0;
      plane(c, centre, &spread);
      if (len > 0 && size > 0) {
        for (int i = 0; i < 3; ++i) n[i] /= len;
        // The slope of a parabolic cap is four times its height over its
        // half width; the ray must be steeper over the plane than that.
        const double slope = 8 * spread / size;
        const double sine = std::fabs(Dot(n, r_.d)) / std::sqrt(r_.dd);
        flat = slope < kFlatSlope && sine > slope / std::sqrt(1 + slope * slope);
      }
    }
    const bool canSplit = c.depth < kMaxDepth && evaluations_ < kMaxEvaluations;
    if (!flat && canSplit) return split(c);
    // Newton from the ray's meeting with the cell's plane, or from the
    // foot of the cell's middle sample.
    double u = c.u0 + 0.5 * c.du, v = c.v0 + 0.5 * c.dv, t = 0;
    const double dn = Dot(n, r_.d);
    const double* m = c.P[4];
    if (flat && dn != 0) {
      const double w[3] = {centre[0] - r_.p[0], centre[1] - r_.p[1], centre[2] - r_.p[2]};
      t = Dot(w, n) / dn;
    } else {
      const double w[3] = {m[0] - r_.p[0], m[1] - r_.p[1], m[2] - r_.p[2]};
      t = Dot(w, r_.d) / r_.dd;
    }
    t = std::max(t, 0.0);
    const double box[4] = {std::max(0.0, c.u0 - 0.25 * c.du), std::min(1.0, c.u0 + 1.25 * c.du),
                           std::max(0.0, c.v0 - 0.25 * c.dv), std::min(1.0, c.v0 + 1.25 * c.dv)};
    double s[3];
    if (Newton(surface_, r_, tol_, box, &u, &v, &t, s, &evaluations_)) {
      if (!found_ || t < best_) {
        found_ = true;
        best_ = t;
        bu_ = u;
        bv_ = v;
        std::copy(s, s + 3, bs_);
      }
      // A crossing in the margin says nothing of the cell's own.
      const bool inside = u >= c.u0 - 1e-9 && u <= c.u0 + c.du + 1e-9 && v >= c.v0 - 1e-9 && v <= c.v0 + c.dv + 1e-9;
      if (inside || !canSplit) return;
      return split(c);
    }
    if (canSplit) split(c);
  }

  // The four quarters, from a 5 x 5 grid of which the cell's own samples
  // are every other point.
  void split(const Cell& c) {
    double P[25][3];
    bool ok[25];
    for (int32_t j = 0; j < 5; ++j)
      for (int32_t i = 0; i < 5; ++i) {
        const int32_t g = i + 5 * j;
        if (i % 2 == 0 && j % 2 == 0) {
          std::copy(c.P[i / 2 + 3 * (j / 2)], c.P[i / 2 + 3 * (j / 2)] + 3, P[g]);
          ok[g] = c.ok[i / 2 + 3 * (j / 2)];
        } else {
          ok[g] = evaluate(c.u0 + 0.25 * i * c.du, c.v0 + 0.25 * j * c.dv, P[g]);
        }
      }
    const double hu = 0.5 * c.du, hv = 0.5 * c.dv;
    for (int32_t qj = 0; qj < 2; ++qj)
      for (int32_t qi = 0; qi < 2; ++qi) {
        Cell* q = newCell(c.u0 + qi * hu, c.v0 + qj * hv, hu, hv, c.depth + 1);
        for (int32_t b = 0; b < 3; ++b)
          for (int32_t a = 0; a < 3; ++a) {
            const int32_t g = (2 * qi + a) + 5 * (2 * qj + b);
            std::copy(P[g], P[g] + 3, q->P[a + 3 * b]);
            q->ok[a + 3 * b] = ok[g];
          }
        offer(q);
      }
  }

  const int32_t* surface_;
  Ray r_;
  double tol_ = 1e-7;
  int32_t evaluations_ = 0;
  // A deque keeps the cells where the queue's pointers left them.
  std::deque<Cell> cells_;
  std::priority_queue<Cell*, std::vector<Cell*>, Later> queue_;
  bool found_ = false;
  double best_ = 0, bu_ = 0, bv_ = 0, bs_[3] = {};
};

}  // namespace

extern "C" void SRF_PROJECT_POINT_ALONG(const float* p, const float* d, const int32_t* surface, float* u, float* v,
                                        float* hit, int32_t* status) {
  *status = 1;
  Ray r{{p[0], p[1], p[2]}, {d[0], d[1], d[2]}, 0};
  r.dd = Dot(r.d, r.d);
  if (!(r.dd > 0)) return;
  Search search(surface, r);
  search.run();
  if (!search.found()) return;
  *u = static_cast<float>(search.u());
  *v = static_cast<float>(search.v());
  for (int c = 0; c < 3; ++c) hit[c] = static_cast<float>(search.hit()[c]);
  *status = 0;
}
