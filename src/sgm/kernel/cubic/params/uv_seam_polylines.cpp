// (u, v) polylines of curves mapped onto a surface: thinning with the
// points on a collapsed edge given a usable parameter and splits at seam
// crossings, and the single split where a polyline meets an edge line.
#include <cmath>
#include <cstring>

#include "sgm/builders/pool_words.h"
#include "sgm/db/blob_queries.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

// Distance from 0 or 1 within which a point counts as lying on a collapsed edge.
constexpr float kEdgeTol = 0.001f;
constexpr float kHighEdge = 1.0f - kEdgeTol;
constexpr float kLineTol = 0.0001f;
constexpr float kSeamJump = 0.75f;
// The most points one chord may advance, which also bounds the repeated checks of the points
// between.
constexpr int32_t kMaxChord = 20;

// Leading points on a collapsed edge take the other parameter of the first
// point off it, unless that point is the last one.
void MoveLeadingEdgePoints(int32_t n, float* points, int32_t c, bool high) {
  auto P = [points](int32_t i) { return points + 3 * (i - 1); };
  int32_t k = 1;
  while (k <= n && (high ? P(k)[c] > kHighEdge : P(k)[c] < kEdgeTol)) ++k;
  // Either every point is on the edge or only the last one is off it; the points then stay as they
  // are.
  if (k >= n) return;
  const int32_t o = 1 - c;
  for (int32_t i = 1; i < k; ++i)
    if (std::fabs(P(i)[o] - P(k)[o]) >= kEdgeTol) P(i)[o] = P(k)[o];
}

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// Inserts a zero record at 1-based position pos of a list of n records.
float* InsertRecord(float* list, int32_t n, int32_t pos) {
  // Offsets count words, three per record. The list needs room for n + 1 records, as those from
  // pos on move up by one.
  SgmBlobInsertWords(reinterpret_cast<int32_t*>(list), 3 * n, 3 * (pos - 1), 3);
  return list + 3 * (pos - 1);
}

} // namespace

extern "C" {

// Thins the polyline in place and returns its pieces as 1-based, inclusive pairs of first and last
// point. A seam crossing adds a point, so the result can be longer than the input: three points
// with one crossing can become four.
void UV_BOUNDARY_ADJUST(int32_t* n, const int32_t* edge, const int32_t* flags, const int32_t* closedU,
                        const int32_t* closedV, float* points, const float* tol, int32_t* pieceCount,
                        int32_t* pieces) {
  const int32_t count = *n;
  if (count <= 0) {
    *pieceCount = 0;
    return;
  }
  auto P = [points](int32_t i) { return points + 3 * (i - 1); };
  const int32_t e = *edge;
  if (e == 1 || e == 2) {
    const int32_t c = e - 1;
    // On a collapsed edge the other coordinate does not affect the surface point, so it can be
    // replaced freely. Only a run at the start of the list is treated.
    if (flags[0] != 0 && P(1)[c] <= kEdgeTol) MoveLeadingEdgePoints(count, points, c, false);
    if (flags[1] != 0 && P(1)[c] >= kHighEdge) MoveLeadingEdgePoints(count, points, c, true);
  }
  if (count <= 2) {
    *pieceCount = 1;
    pieces[0] = 1;
    pieces[1] = count;
    return;
  }
  PoolWords scratch(3 * int64_t{count});
  if (!scratch) {
    *pieceCount = 0;
    return;
  }
  float* S = scratch.words();
  // The output overwrites points and can run ahead of the reading position, so the input is read
  // from this copy.
  std::memcpy(S, points, sizeof(float) * 3 * static_cast<size_t>(count));
  auto W = [S](int32_t i) { return S + 3 * (i - 1); };
  auto onEdge = [&](float x) {
    return (flags[0] == 1 && x <= kEdgeTol) || (flags[1] == 1 && std::fabs(1.0f - x) <= kEdgeTol);
  };

  int32_t out = 1, piecesOut = 0;
  pieces[0] = 1;
  // Writes u and v only; the third float of the slot stays as it was.
  auto setOut = [&](int32_t k, float u, float v) {
    P(k)[0] = u;
    P(k)[1] = v;
  };
  int32_t a = 1;
  float ua = W(1)[0], va = W(1)[1];
  int32_t snap = -1; // coordinate to snap onto 0 or 1 at the next emission
  bool finished = false;
  // Each round starts at the anchor a, whose output position is (ua, va), and finds the farthest
  // point a chord can reach. a stays at or below count - 2 here, so a + 2 is a valid point.
  while (!finished) {
    int32_t emit = 0;
    for (int32_t r = 2; emit == 0; ++r) {
      if (r > kMaxChord) {
        // The chord to a + 20 has already passed its tests, and that point is not the last one.
        emit = a + kMaxChord;
        break;
      }
      const int32_t cand = a + r;
      for (int32_t m = a + 1; m < cand && emit == 0; ++m) {
        float& um = W(m)[0];
        float& vm = W(m)[1];
        // On a collapsed edge the free coordinate means nothing, so such a point neither breaks a
        // chord nor counts as a seam jump.
        if ((e == 1 && onEdge(um)) || (e == 2 && onEdge(vm))) continue;
        const int32_t closed[2] = {*closedU, *closedV};
        const float anchor[2] = {ua, va};
        float* wm = W(m);
        for (int32_t d = 0; d < 2 && emit == 0; ++d) {
          if (closed[d] != 1 || !(std::fabs(wm[d] - anchor[d]) > kSeamJump)) continue;
          // With the anchor at (0.95, 0.50) and the point at (0.02, 0.51), u jumps by 0.93 and
          // 0.01 is less than 0.03: the piece ends at (1, 0.51), and the next one starts at (0,
          // 0.51) once the emitted point is snapped.
          if (std::fabs(wm[1 - d] - anchor[1 - d]) < std::fabs(1.0f - wm[d] - anchor[d])) {
            float cross[2];
            cross[d] = anchor[d] >= 0.5f ? 1.0f : 0.0f;
            cross[1 - d] = wm[1 - d];
            setOut(++out, cross[0], cross[1]);
            pieces[2 * piecesOut + 1] = out;
            ++piecesOut;
            pieces[2 * piecesOut] = out + 1;
            snap = d;
            emit = cand - 1;
          } else {
            // Changes the copy, so later chord tests and the emission see the point on the
            // anchor's side.
            wm[d] = anchor[d];
          }
        }
        if (emit != 0) break;
        const float du = W(cand)[0] - ua, dv = W(cand)[1] - va;
        const float l2 = du * du + dv * dv;
        // A chord of almost no length has no direction to measure from, and dividing by l2 would
        // fail.
        if (l2 >= 1e-9f) {
          const float s = ((um - ua) * du + (vm - va) * dv) / l2;
          const float eu = um - (ua + s * du), ev = vm - (va + s * dv);
          // The chord to cand misses a point by more than tol, so the point before cand is kept
          // instead.
          if (std::sqrt(eu * eu + ev * ev) > *tol) emit = cand - 1;
        }
      }
      if (emit == 0 && cand == count) {
        finished = true;
        break;
      }
    }
    if (finished) break;
    a = emit;
    float uv[2] = {W(a)[0], W(a)[1]};
    if (snap >= 0) {
      // The point after a crossing goes to the nearer end of the closed direction and, snapped,
      // becomes the next anchor.
      uv[snap] = uv[snap] <= 0.5f ? 0.0f : 1.0f;
      snap = -1;
    }
    setOut(++out, uv[0], uv[1]);
    if (a == count - 1) break;
    ua = uv[0];
    va = uv[1];
  }
  // The last input point is kept unchanged and closes the last piece.
  setOut(out + 1, W(count)[0], W(count)[1]);
  *n = out + 1;
  pieces[2 * piecesOut + 1] = *n;
  *pieceCount = piecesOut + 1;
}

// Splits at the first point that lies on the line or is followed by a jump of 0.5 or more in the
// other coordinate. A split adds one record to points and to companion, so both need room for it.
void UV_SEAM_SPLIT(const int32_t* direction, const int32_t* side, int32_t* n, float* points, float* companion,
                   int32_t* pieceCount, int32_t* pieces) {
  const int32_t count = *n;
  const float S = *side == 1 ? 0.0f : 1.0f;
  const bool alongU = *direction == 1;
  const int32_t c = alongU ? 0 : 1, o = 1 - c;
  auto P = [points](int32_t i) { return points + 3 * (i - 1); };
  auto C = [companion](int32_t i) { return companion + 3 * (i - 1); };
  auto onLine = [&](int32_t j) { return std::fabs(P(j)[c] - S) <= kLineTol; };
  auto jump = [&](int32_t j) { return std::fabs(P(j)[o] - P(j + 1)[o]) >= 0.5f; };

  // The last point is not tested, since jump reads the point after j.
  int32_t j = alongU ? 2 : 1;
  while (j <= count - 1 && !onLine(j) && !jump(j)) ++j;
  *pieceCount = 1;
  pieces[0] = 1;
  pieces[1] = count;
  if (j > count - 1) return;

  int32_t firstEnd = j;
  if (!onLine(j)) {
    if (!alongU && j == 1) {
      firstEnd = 2;
      const float u1 = P(1)[0], v1 = P(1)[1];
      // Point 1 stays off the line: (0.9, 0.1), (0.2, 0.3) with S = 0 become (0.9, 0.1), (0.9, 0),
      // (0.2, 0). The first two companion records get the step in v to the line, here -0.1.
      float* q = InsertRecord(points, count, 2);
      q[0] = u1;
      q[1] = S;
      P(3)[1] = S;
      InsertRecord(companion, count, 2);
      for (int32_t i = 1; i <= 2; ++i) {
        C(i)[0] = 0.0f;
        C(i)[1] = S - v1;
        C(i)[2] = 0.0f;
      }
    } else {
      // Point j moves onto the line and ends the first piece; the new record starts the second on
      // the same line, with the other coordinate from beyond the jump.
      P(j)[c] = S;
      const float next = P(j + 1)[o];
      float* q = InsertRecord(points, count, j + 1);
      q[c] = S;
      q[o] = next;
      float* t = InsertRecord(companion, count, j + 1);
      std::memcpy(t, t + 3, sizeof(float) * 3);
    }
  } else {
    const float E = P(j)[o];
    P(j)[c] = S;
    float oj;
    if (j > 2) {
      // Continues the two points before in a straight line: 0.2 and 0.3 give 0.4.
      oj = 2.0f * P(j - 1)[o] - P(j - 2)[o];
      C(j)[0] = C(j - 1)[0];
      C(j)[1] = C(j - 1)[1];
    } else {
      const float o1 = P(j + 1)[o];
      // A list that ends one point after the line has nothing further.
      const bool has2 = j + 2 <= count;
      if (std::fabs(o1 - E) > 0.5f || !has2) {
        oj = o1;
      } else if (std::fabs(P(j + 2)[o] - E) > 0.5f) {
        oj = P(j + 2)[o];
        P(j + 1)[o] = oj;
      } else {
        // Without a jump ahead, the value is extended backwards from the two points that follow.
        oj = 2.0f * o1 - P(j + 2)[o];
      }
      C(j)[0] = C(j + 1)[0];
      C(j)[1] = C(j + 1)[1];
    }
    P(j)[o] = Clamp01(oj);
    // The new record keeps the original coordinate E and ends the first piece; the old point j,
    // now j + 1, starts the second with the computed one.
    float* q = InsertRecord(points, count, j);
    q[c] = S;
    q[o] = E;
    float* t = InsertRecord(companion, count, j);
    std::memcpy(t, t + 3, sizeof(float) * 3);
    // Away from the end of the list, the second piece starts with its next point's coordinate in
    // place of the extended one.
    if (j > 2 && j < count - 2) P(j + 1)[o] = P(j + 2)[o];
  }
  *n = count + 1;
  *pieceCount = 2;
  pieces[1] = firstEnd;
  pieces[2] = firstEnd + 1;
  pieces[3] = *n;
}

} // extern "C"
