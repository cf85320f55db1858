// The commands that store a NURBS curve through the points of a pick list,
// with the list check and the point gathering they share.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "feak7/picklist.h"
#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/curve_writer.h"
#include "sgm/db/totals_report.h"
#include "sgm/kernel/fit/point_fit_solve.h"
#include "sgm/kernel/tess/fit/curve_thru_points.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kCommandFailed = 38000472;
constexpr int32_t kTooManyPoints = 38000475;
constexpr int32_t kExistingCurve = 1000040;
constexpr int32_t kMostPoints = 1000;
constexpr int32_t kCompany = 52054;
constexpr int32_t kConvertPreference = 305;

// The text travels with an explicit length, so it needs no terminator; callers without an item to
// name pass one blank.
void show(int32_t code, int32_t base, const char* text, int32_t length) {
  const int32_t zero = 0;
  const float one = 1.0f;
  msgtoformfc(code, 4, base, &zero, &one, text, length);
}

void showGeometry(int32_t code) { show(code, 38000000, " ", 1); }

// Only trailing blanks are dropped, so "5  " of length 3 gives 1 and an all-blank text gives 0.
int32_t TrimmedLength(const char* text, int32_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// Blank, "#" and "0" leave the label to the store.
bool StoreChoosesLabel(const char* text, int32_t length) {
  // A leading blank counts as used, so " #" has length 2 and is read as a label list.
  const int32_t used = TrimmedLength(text, length);
  return used == 0 || (used == 1 && (text[0] == '#' || text[0] == '0'));
}

// The tiers go by item count alone: 99 items get 10000 words, 100 get 30000, 500 or more get
// 100000. The order is not considered here, which is why MakeCurve checks the room left for the
// blob.
int64_t WorkWords(int32_t items) {
  return items < 100 ? 10000 : items < 300 ? 30000 : items < 500 ? 60000 : 100000;
}

float Distance(const float* a, const float* b) {
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The texts are borrowed from the command's arguments and have to outlive the call.
struct Request {
  const char* labelText;
  int32_t labelLength;
  const char* pointText;
  int32_t pointLength;
  int32_t order, interpolate, mode, closed;
};

// Steps 1 to 9 of a command: -1 after a shown failure, 0 otherwise; made
// tells whether a curve was stored (its label in *label).
int32_t MakeCurve(const Request& q, int32_t* labelHandle, int32_t* label, bool* made) {
  *made = false;
  // One tolerance decides both whether a closed list already ends at its start and how the curve
  // is stored.
  const float tol = GeoToleranceOrDefault(1);
  auto fail = [](int32_t code) {
    showGeometry(code);
    return -1;
  };
  const int32_t reportOn = 1;
  *label = 0;
  if (!StoreChoosesLabel(q.labelText, q.labelLength)) {
    const int32_t byLabel = 3;
    // The handle goes straight to the caller's variable, so RunCommand can release it even when a
    // later step fails.
    if (APP_GET_HANDLE(q.labelText, &byLabel, &reportOn, labelHandle, q.labelLength) != 0) return fail(kCommandFailed);
    int32_t skip = 0, status = 0;
    ASM_U_LP_GET_ENTITY_LABEL(labelHandle, q.labelText, &skip, &reportOn, label, &status, q.labelLength);
    if (status != 0) return fail(kCommandFailed);
  }
  const int32_t pointKind = 1, pointSublist = 5;
  int32_t items = 0;
  // A refused list ends the command with 0 and made still false, so callers must test made, not
  // the result, before using the label.
  if (ASM_CHECK_LIST(&pointKind, &pointSublist, q.pointText, "Point", &items, q.pointLength, 5) == 1) return 0;
  const int32_t p = q.order;
  // A curve of order p needs at least p points: order 4 with 3 items fails here.
  if (p < 1 || items < p) return fail(kCommandFailed);
  if (items > kMostPoints) return fail(kTooManyPoints);

  // Points with room for the closing point and the wrap at both ends, their
  // knots, a spare word, then the blob.
  PoolWords work(WorkWords(items));
  if (!work) return fail(kCommandFailed);
  // Sized for the widest wrap, p - 1 points at each end. With 10 items and order 4 that is 10 + 1
  // + 6 = 17 points, or 51 words; 17 + 4 knots and the spare word put the blob at offset 73,
  // leaving it 9927 of the 10000 words.
  const int64_t roomPoints = int64_t(items) + 1 + 2 * int64_t(p - 1);
  float* points = work.words();
  float* knots = points + 3 * roomPoints;
  int32_t* blob = reinterpret_cast<int32_t*>(knots + roomPoints + p + 1);
  const int32_t convert = APP_GET_LOGICAL_PREF(&kConvertPreference);
  const int64_t blobRoom = WorkWords(items) - (reinterpret_cast<float*>(blob) - points);
  // Checked against the largest possible point count before anything is read, so every branch
  // below can build into blob.
  if (blobRoom < GeoNurbCurveWords(int32_t(roomPoints), p, 3, 0, convert)) return fail(kCommandFailed);

  int32_t n = items, read = 0, status = 0;
  // n goes in as the most points to read, which keeps the writes within the room, and may come
  // back smaller when the list ends early.
  ASM_GET_POINT_LIST(q.pointText, &n, points, &read, &status, q.pointLength);
  if (status != 0) return fail(kCommandFailed);
  n = read;

  const int32_t plain = 0, dims = 3, none = 0;
  const float lo = 0, hi = 1;
  if (q.closed != 0) {
    // The wrap expects the last point to repeat the first, so the first is appended unless the
    // list already closes within tol; 10 open points become 11.
    if (Distance(points + 3 * int64_t(n - 1), points) > tol) {
      std::memcpy(points + 3 * int64_t(n), points, 3 * sizeof(float));
      ++n;
    }
    // n now counts the wrapped points too: 11 points at order 4 become 17 when interpolating and
    // 13 when not. The solve and the build must use this n with these knots.
    ASM_FIT_SETUP_B(&n, &p, points, knots, &q.interpolate, &q.mode);
    if (q.interpolate != 0) {
      // A failed solve would leave the wrapped points as control points: a
      // curve that misses them.
      ASM_FIT_SOLVE(&n, &p, points, knots, &status);
      if (status != 0) return fail(kCommandFailed);
    }
    const int32_t periodic = 2, count = n + p, company = kCompany;
    GEO_BUILD_NURB_CURVE(&n, &p, &plain, &periodic, &count, &dims, points, nullptr, knots, &none, nullptr, &lo, &hi,
                         &company, &convert, blob, &status);
  } else if (q.interpolate == 0) {
    // Nothing on this path fills knots, so the knot count is passed as 0.
    const int32_t computed = 0, company = kCompany;
    GEO_BUILD_NURB_CURVE(&n, &p, &plain, &q.mode, &computed, &dims, points, nullptr, knots, &none, nullptr, &lo, &hi,
                         &company, &convert, blob, &status);
  } else {
    const int32_t open = 0;
    ASM_FIT_CURVE(&n, &p, &open, points, &q.mode, knots, blob, &status);
  }
  if (status != 0) return fail(kCommandFailed);

  int32_t flags[4] = {0, 0, 0, 0};
  SgmDbWriteCurve(blob, tol, label, &flags[0], &flags[1], &flags[2], &flags[3], &status);
  // Only a new curve or a coinciding stored one stands for the points.
  if (status != 0 && status != kExistingCurve) return fail(kCommandFailed);
  // The report's status is not looked at; the curve is already stored and the command still
  // succeeds.
  SgmUTotalReport(2, 0, nullptr, 1, label, 1, 0, &status);
  *made = true;
  return 0;
}

// The whole command, last of all releasing the label's list handle.
int32_t RunCommand(const Request& q, int32_t* label, bool* made) {
  // Zero marks that no handle was obtained, so a label left to the store skips the release. The
  // flush runs after failures too.
  int32_t labelHandle = 0;
  const int32_t result = MakeCurve(q, &labelHandle, label, made);
  if (labelHandle != 0) LpBltEvalCleanup(labelHandle);
  GEO_ASSOC_FLUSH();
  return result;
}

} // namespace

extern "C" {

int32_t ASM_CREATE_CURVE_THRU_POINTS(const char* labelText, const char* pointText, const int32_t* order,
                                     const int32_t* interpolate, const int32_t* mode, const int32_t* closed,
                                     void* variable, int32_t labelLength, int32_t pointLength) {
  int32_t label = 0;
  bool made = false;
  const int32_t result = RunCommand(
      {labelText, labelLength, pointText, pointLength, *order, *interpolate, *mode, *closed}, &label, &made);
  // When nothing was made the variable keeps its old value, even though the result may be 0.
  if (made) appintalistvstring("CURVE", 1, &label, variable);
  return result;
}

int32_t ASM_CREATE_CURVE_THRU_POINTS_2(const char* labelText, const char* pointText, const int32_t* order,
                                       const int32_t* interpolate, const int32_t* mode, const int32_t* closed,
                                       int32_t* label, int32_t labelLength, int32_t pointLength) {
  int32_t madeLabel = 0;
  bool made = false;
  const int32_t result = RunCommand(
      {labelText, labelLength, pointText, pointLength, *order, *interpolate, *mode, *closed}, &madeLabel, &made);
  // The label is collected in a local first, so the caller's value survives a failed or refused
  // command.
  if (made) *label = madeLabel;
  return result;
}

int32_t ASM_CHECK_LIST(const int32_t* kind, const int32_t* sublist, const char* text, const char* itemName,
                       int32_t* count, int32_t textLength, int32_t nameLength) {
  if (TrimmedLength(text, textLength) > 0) {
    const int32_t reportOn = 1;
    int32_t status = 0;
    // A failed count returns 1 with no message from this routine, and count is written only when
    // the result is 0.
    const int32_t items = APP_COUNT_LIST(sublist, text, &reportOn, &status, textLength);
    if (status != 0) return 1;
    if (items > 0) {
      *count = items;
      return 0;
    }
    show(1000053, 1000000, itemName, nameLength);
    return 1;
  }
  struct KindMessage {
    int32_t kind, message;
  };
  static constexpr KindMessage kBlankList[] = {{1, 1000055},  {3, 1000056},  {5, 1000057},  {7, 1000058}, {11, 1000059},
                                               {12, 1000060}, {13, 1000061}, {16, 1000072}};
  // Kept for a kind missing from the table, such as 2.
  int32_t message = 1000063;
  for (const KindMessage& m : kBlankList)
    if (m.kind == *kind) message = m.message;
  show(message, 1000000, " ", 1);
  return 1;
}

void ASM_GET_POINT_LIST(const char* text, int32_t* count, float* points, int32_t* read, int32_t* status,
                        int32_t textLength) {
  *status = 0;
  *read = 0;
  const int32_t reportOn = 1;
  // These carry the reader's state from one call to the next, so they are set once, before the
  // loop.
  int32_t first = 1, end = 0, done = 0, handle = 0;
  float point[12];
  for (int32_t i = 1; i <= *count && done == 0; ++i) {
    int32_t step = 0;
    ASM_U_LP_GET_POINTS(text, &reportOn, &first, &end, &handle, point, &step, textLength);
    if (step != 0) {
      *status = -1;
      break;
    }
    // Tested before the copy, so the call that reports the end adds no point.
    if (end != 0) break;
    std::memcpy(points + 3 * int64_t(*read), point, 3 * sizeof(float));
    ++*read;
    // Called after each stored point; done set here stops the loop before another read.
    ASM_U_LP_END_GEOMETRY_CREATION(&step, &handle, text, &reportOn, &done, textLength);
    if (step != 0) {
      *status = -1;
      break;
    }
  }
  *count = *read;
  // Fewer than two points is a failure even if every read succeeded. A read failing after two or
  // more points sets the status without a message here.
  if (*read < 2) {
    *status = -1;
    show(*read == 0 ? 1000303 : 1000301, 1000000, text, textLength);
  }
  // Reached on every path, including the breaks. A failed release replaces the status, so it fails
  // the command even when all points were read; a successful one leaves an earlier -1 in place.
  if (const int32_t released = SgmFitPickListCallsInUse().cleanup(handle); released != 0) *status = released;
}

} // extern "C"
