// The unique curve ids of a pick list: a forward walk over the evaluated
// list, taking the ids of curve items and asking about missing curves.
#include "elements/mesh/mesh_utilities.h"

#include "feak7/elements.h"
#include "feak7/picklist.h"
#include "utilities/app/interrupt_poll.h"
#include "utilities/output/message_display.h"
#include "utilities/util/array_ops.h"

#include <cstring>

namespace {

constexpr int32_t kOtherKind = 14000010;
constexpr int32_t kListEnded = 14000015;
constexpr int32_t kMissingCurve = 13000097;
constexpr int32_t kCurveFlags = 8;
constexpr int32_t kEvalById = 4;
constexpr int32_t kAttrId = 1;
constexpr int32_t kAttrLabel = 2;
constexpr int32_t kQuestion = 773;

void report(const int32_t* reportFlag, const char* text, int32_t textLength, const char* callee, const char* own,
            int32_t status)
{
    LP_REPORT_CALL_FAILURE(reportFlag, text, callee, own, &status, textLength, static_cast<int32_t>(strlen(callee)),
                           static_cast<int32_t>(strlen(own)));
}

int32_t readInteger(const int32_t* handle, int32_t attribute, int32_t* value)
{
    const int32_t want = LP_WANT_INTEGER;
    const int32_t size = 4;
    int32_t length = 0;
    return LP_SUBLIST_ATTRIBUTE_GET(handle, &attribute, &want, &size, value, &length);
}

struct AskMessage {
    int32_t kind, number, base;
};
constexpr AskMessage kAskMessages[] = {{1, 2001020, 2000000},   {2, 2001017, 2000000},   {3, 2001018, 2000000},
                                       {4, 2001019, 2000000},   {117, 1000008, 1000000}, {118, 1000006, 1000000},
                                       {119, 1000004, 1000000}, {120, 1000002, 1000000}, {135, 1000010, 1000000}};

} // namespace

extern "C" {

// Moves the handle one item on. endFlag becomes 1 both at the list's end and on a failure, and
// status tells the two apart: 0 at the end, the service's code on a failure. With endFlag already
// set nothing is touched, so an earlier status stands.
void APP_MOVE_PTR(const int32_t* handle, const char* text, const int32_t* reportFlag, int32_t* endFlag,
                  int32_t* status, int32_t textLength)
{
    if (*endFlag != 0) return;
    const int32_t st = LP_SUBLIST_NEXT(handle);
    *status = 0;
    if (st == 0) return;
    *endFlag = 1;
    if (st == kListEnded) return;
    *status = st;
    report(reportFlag, text, textLength, "LP_SUBLIST_NEXT", "APP_MOVE_PTR", st);
}

// Gives the id at the handle and then steps past it, so the last id comes back together with
// endFlag 1 and a caller must use the id before it acts on the flag. A result of 0 stands for no
// id, and status says whether the list ended or a call failed.
int32_t APP_NEXT_ID(const int32_t* handle, const int32_t* kindFlags, const char* text, const int32_t* reportFlag,
                    int32_t* endFlag, int32_t* status, int32_t textLength)
{
    while (*endFlag == 0) {
        int32_t typeFlag = 0;
        const int32_t st = LP_SUBLIST_TYPE(handle, kindFlags, &typeFlag);
        if (st == kOtherKind) {
            APP_MOVE_PTR(handle, text, reportFlag, endFlag, status, textLength);
            continue;
        }
        // This return and the one after the id read leave the handle on the failing item, so a
        // caller can ask about that item and must then step on by itself.
        if (st != 0) {
            *status = st;
            report(reportFlag, text, textLength, "LP_SUBLIST_TYPE", "APP_NEXT_ID", st);
            return 0;
        }
        int32_t id = 0;
        const int32_t read = readInteger(handle, kAttrId, &id);
        if (read != 0) {
            *status = read;
            report(reportFlag, text, textLength, "LP_SUBLIST_ATTRIBUTE_GET", "APP_NEXT_ID", read);
            return 0;
        }
        APP_MOVE_PTR(handle, text, reportFlag, endFlag, status, textLength);
        return id;
    }
    return 0;
}

// Returns 1 to stop the walk and 0 to go on. Answers 2 and 4 stop; answer 3 sets dontAsk, after
// which later missing items are passed over without a question. The label is read through the
// handle, which must still stand on the missing item.
int32_t FEM_U_ASK_MISSING(const int32_t* kind, const int32_t* handle, int32_t* dontAsk)
{
    if (*dontAsk != 0) return 0;
    int32_t label = 0;
    const int32_t st = readInteger(handle, kAttrLabel, &label);
    if (st != 0) {
        const int32_t zero = 0;
        msgtoformfc(st, 4, 14000000, &zero, nullptr, nullptr, 0);
        return 1;
    }
    AskMessage message{*kind, 0, 2000000};
    for (const AskMessage& m : kAskMessages)
        if (m.kind == *kind) message = m;
    const int32_t answer = msgtoformfc(message.number, kQuestion, message.base, &label, nullptr, nullptr, 0);
    if (answer == 2 || answer == 4) return 1;
    if (answer == 3) *dontAsk = 1;
    return 0;
}

// Keeps the first of equal ids, zeroes the later ones and leaves utlcompresszeros to close the
// gaps: 7, 3, 7, 5 becomes 7, 3, 0, 5 before that call. The list need not be sorted. Without a
// duplicate the call is skipped, so zeros that were already there stay.
void FEM_U_UNIQUE_IDS(int32_t* ids, int32_t* n)
{
    if (*n < 2) return;
    bool changed = false;
    for (int32_t k = 0; k + 1 < *n; ++k)
        for (int32_t j = k + 1; j < *n; ++j)
            if (ids[j] == ids[k] && ids[k] != 0) {
                ids[j] = 0;
                changed = true;
            }
    if (changed) utlcompresszeros(ids, n);
}

// The walk ends at the list's end rather than filling the remaining places
// with id 0, so the count is the number of distinct curves found.
int32_t FEM_U_EXTRACT_UNIQUE_CURVE_IDS(const char* text, int32_t* count, int32_t* ids, int32_t textLength)
{
    const int32_t mode = kEvalById;
    const int32_t reportOn = 1, reportOff = 0;
    const int32_t flags = kCurveFlags;
    int32_t handle = 0;
    if (APP_GET_HANDLE(text, &mode, &reportOn, &handle, textLength) != 0) {
        LP_EVAL_CLEANUP(&handle);
        return 1;
    }
    // count comes in as the room in ids and goes out as the number found. It also bounds the
    // passes, and repeats are removed only after the walk, so repeated and missing curves use up
    // passes too.
    const int32_t max = *count;
    int32_t found = 0, endFlag = 0, dontAsk = 0, status = 0;
    auto fail = [&] {
        *count = found;
        LP_EVAL_CLEANUP(&handle);
        return 1;
    };
    for (int32_t pass = 0; pass < max && found < max && endFlag == 0; ++pass) {
        if (APP_CHECK_CONTINUE() == 0) return fail();
        const int32_t id = APP_NEXT_ID(&handle, &flags, text, &reportOff, &endFlag, &status, textLength);
        if (status == 0) {
            if (id != 0) ids[found++] = id;
        } else if (status == kMissingCurve) {
            const int32_t kind = 2;
            if (FEM_U_ASK_MISSING(&kind, &handle, &dontAsk) == 1) return fail();
            // APP_NEXT_ID returned before stepping, so the walk has to step past the missing curve
            // here; otherwise the next pass would meet it again.
            const int32_t st = LP_SUBLIST_NEXT(&handle);
            status = 0;
            if (st != 0) {
                endFlag = 1;
                if (st != kListEnded) status = st;
            }
        } else {
            report(&reportOn, text, textLength, "APP_NEXT_ID", "FEM_U_EXTRACT_UNIQUE_CURVE_IDS", status);
            return fail();
        }
    }
    *count = found;
    FEM_U_UNIQUE_IDS(ids, count);
    LP_EVAL_CLEANUP(&handle);
    return 0;
}

int32_t fem_u_extract_unique_curve_ids(const char* text, int32_t* count, int32_t* ids, int32_t textLength)
{
    return FEM_U_EXTRACT_UNIQUE_CURVE_IDS(text, count, ids, textLength) == 1 ? 1 : 0;
}

} // extern "C"
