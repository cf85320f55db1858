/*
 * Stores a curve blob as a new record, or hands the request to a curve already stored. The record
 * is allocated and filled first, its end points are then found or made, and only with their ids
 * known can a duplicate be searched for; constructing the record and linking it to its points,
 * model tag and group come last. Until construction, NewRecord gives the allocation back on an
 * early exit; afterwards a failed link deletes the curve through the store. Word 1 of the blob,
 * its length in words, sets the sizes.
 */
#include "sgm/db/curve_writer.h"

#include <cstring>

#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"
#include "db/graphics/groups.h"
#include "db/util/persistent_segment.h"
#include "db/util/table_class.h"
#include "sgm/db/boundary_curves.h"
#include "sgm/db/degenerate_checks.h"
#include "sgm/db/entity_modify.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/point_writer.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/write_policy.h"
#include "sgm/utilities/blob_words.h"

namespace {

using namespace geomrec;

// The record table's class number. Calls that take an entity kind use 2 for a curve, so the two
// must not be mixed up.
constexpr int32_t kCurveClass = 1;
constexpr int32_t kParametricCubic = 111;
constexpr const char* kTraceNullBlob = "%s %d: ((*status=( 38000000 + 3 ))) = %d\n";
constexpr const char* kTraceNoPoint = "%s %d: ((*status=( 38000000 + 450 ))) = %d\n";
constexpr const char* kTraceStep = "%s %d: (*status) = %d\n";

#define CURVE_TRACE(format, st) SgmDbTrace((format), __FILE__, __LINE__, (st))

// Holds the unfinished record by its persistent pointer and deallocates it on destruction while
// owned is true. Addresses are resolved anew on each call rather than kept across allocations.
class NewRecord {
public:
    DbPersistentPtr p{};
    bool owned = true;
    ~NewRecord()
    {
        if (owned) {
            dbClassOps(kCurveClass)->deallocate(kCurveClass, &p);
        }
    }
    int32_t write(void** a) { return dbAddressForWrite(p, a); }
    int32_t blob(int32_t** b)
    {
        void* a = nullptr;
        void* w = nullptr;
        if (const int32_t st = dbAddressForWrite(p, &a); st != 0) {
            return st;
        }
        if (const int32_t st = dbAddressForWrite(pointerAt(a, kCurveBlob), &w); st != 0) {
            return st;
        }
        *b = static_cast<int32_t*>(w);
        return 0;
    }
};

// label counts only when status is 0 or kSgmDuplicateDeclined; SgmDbWriteCurve ignores it
// otherwise.
struct Outcome {
    int32_t status = 0;
    int32_t label = 0;
};

Outcome write(int32_t* blob, float tolerance, int32_t wanted, int32_t* existsCreateAll, int32_t* existsRefuseAll,
              int32_t* dupCreateAll, int32_t* dupSkipAll)
{
    Outcome r;
    const DbClassOps* ops = dbClassOps(kCurveClass);
    NewRecord rec;
    void* a = nullptr;
    if ((r.status = ops->allocate(kCurveClass, 0, &rec.p)) != 0) {
        // Nothing was allocated, so the destructor must not give anything back.
        rec.owned = false;
        CURVE_TRACE(kTraceStep, r.status);
        return r;
    }
    if ((r.status = rec.write(&a)) != 0) {
        CURVE_TRACE(kTraceStep, r.status);
        return r;
    }
    setWord(a, kLabel, wanted);
    setWord(a, kCurvePointCount, 2);
    setWord(a, kCurveSurfaceCount, 0);
    float mid[3];
    if (!SgmCurvePointFloat(blob, 0.5f, mid)) {
        r.status = kSgmCurveNotEvaluable;
        CURVE_TRACE(kTraceNoPoint, r.status);
        return r;
    }
    int32_t* stored = nullptr;
    if ((r.status = rec.write(&a)) != 0) {
        CURVE_TRACE(kTraceStep, r.status);
        return r;
    }
    std::memcpy(static_cast<uint8_t*>(a) + kBlobWords, mid, sizeof mid);
    // The second allocation, on the same pointer, makes room for blob[1] words of blob; the first
    // was asked for none.
    if ((r.status = ops->allocate(kCurveClass, blob[1], &rec.p)) != 0 || (r.status = rec.blob(&stored)) != 0) {
        CURVE_TRACE(kTraceStep, r.status);
        return r;
    }
    std::memcpy(stored, blob, 4 * static_cast<size_t>(blob[1]));
    SgmDbApplyWriteTransform(2, stored);

    if (wanted > 0) {
        const int32_t check = SgmDbEntityExistsOk(2, wanted, existsCreateAll, existsRefuseAll);
        if (check == kSgmReplaceLabelled) {
            if ((r.status = mDbDeleteCurveByLabel(wanted)) != 0) {
                CURVE_TRACE(kTraceStep, r.status);
                return r;
            }
        } else if (check == kSgmRefuseLabelled) {
            // A refusal is returned without a trace, unlike the other failures of this check.
            r.status = check;
            return r;
        } else if (check != 0) {
            r.status = check;
            CURVE_TRACE(kTraceStep, r.status);
            return r;
        }
    }

    float ends[6];
    if (!SgmCurvePointFloat(blob, 0, ends) || !SgmCurvePointFloat(blob, 1, ends + 3)) {
        r.status = kSgmCurveNotEvaluable;
        CURVE_TRACE(kTraceNoPoint, r.status);
        return r;
    }
    int32_t vertices[2] = {};
    int32_t reused = 0;
    for (int32_t k = 0; k < 2; ++k) {
        int32_t pointLabel = 0, reuse = 0;
        int32_t flags[4] = {};
        AsmDbWriteGrid(ends + 3 * k, tolerance, 1, &pointLabel, &flags[0], &flags[1], &flags[2], &flags[3], blob[2],
                       &reuse, &vertices[k], &r.status);
        if (r.status != 0) {
            CURVE_TRACE(kTraceStep, r.status);
            return r;
        }
        reused += reuse == 2 ? 1 : 0;
    }
    void* list = nullptr;
    if ((r.status = rec.write(&a)) != 0 || (r.status = dbAddressForWrite(pointerAt(a, kCurvePoints), &list)) != 0 ||
        (r.status = rec.blob(&stored)) != 0) {
        CURVE_TRACE(kTraceStep, r.status);
        return r;
    }
    setWord(list, 0, vertices[0]);
    setWord(list, 4, vertices[1]);

    float measure = 0;
    int32_t degenerate = 0;
    if ((r.status = SgmDbCheckDegenerate(2, tolerance, stored, ends, 2, vertices, nullptr, &measure, &degenerate)) !=
        0) {
        CURVE_TRACE(kTraceStep, r.status);
        return r;
    }
    // Word 20 caches the curve's length; the value in the stored blob is handed back to the
    // caller's blob.
    blob[20] = stored[20];

    int32_t found = 0;
    const void* match = nullptr;
    // A duplicate shares its end points, so the search runs if both were already stored. A closed
    // curve also qualifies with one: the first write may create point 41 and the second find it,
    // giving reused 1 with equal vertices.
    if (reused == 2 || (reused == 1 && vertices[0] == vertices[1])) {
        int32_t sense = 0;
        const int32_t st = SgmDbFindDuplicateCurve(vertices, tolerance, degenerate, blob, &match, &found, &sense);
        if (st != 0 && st != geom::kCurve.notFound) {
            r.status = st;
            return r;
        }
    }
    const int32_t kind = blob[0] == kParametricCubic ? -2 : 2;
    const int32_t foundId = found != 0 ? word(match, kId) : 0;
    const int32_t foundLabel = found != 0 ? word(match, kLabel) : 0;
    // An answer of 0 declines the new curve: the caller gets the label of the one found, and the
    // new record is released on return.
    if (found != 0 && SgmDbDuplicateGeometry(kind, foundLabel, dupCreateAll, dupSkipAll) == 0) {
        r.status = kSgmDuplicateDeclined;
        r.label = foundLabel;
        return r;
    }

    int32_t group = 0;
    if ((r.status = DbGetCurrentGroupId(&group)) != 0) {
        CURVE_TRACE(kTraceStep, r.status);
        return r;
    }
    if (found != 0 && wanted >= 0 && foundLabel < 0) {
        // A curve no user label names yet takes this one instead of a second copy.
        int32_t label = wanted;
        // A wanted label of 0 asks for the next free one. The new record is dropped on return,
        // since owned is still true.
        if (label == 0 && (r.status = SgmDbNextCurveLabel(&label)) != 0) {
            CURVE_TRACE(kTraceStep, r.status);
            return r;
        }
        const int32_t reference[3] = {2, foundId, 1};
        if ((r.status = SgmDbModifyCrv(kSgmModifyLabel, foundId, label, nullptr, 0, 0)) != 0 ||
            (r.status = SgmDbAddEntityToGroup(reference, group)) != 0) {
            CURVE_TRACE(kTraceStep, r.status);
            return r;
        }
        r.label = label;
        return r;
    }

    if ((r.status = ops->construct(kCurveClass, &rec.p)) != 0) {
        CURVE_TRACE(kTraceStep, r.status);
        return r;
    }
    // From here the record belongs to the table, so the destructor must leave it alone; a later
    // failure in linking is undone by deleting the curve by id.
    rec.owned = false;
    if ((r.status = dbAddressForRead(rec.p, &a)) != 0) {
        CURVE_TRACE(kTraceStep, r.status);
        return r;
    }
    const int32_t id = word(a, kId);
    r.label = word(a, kLabel);
    const int32_t reference[3] = {2, id, 1};
    if ((r.status = EdsPsCreateTagForBlob(0, 2, id)) != 0 || (r.status = mDbAddPointRef(vertices[0], id)) != 0 ||
        (r.status = mDbAddPointRef(vertices[1], id)) != 0 ||
        (r.status = SgmDbTrackStatus(0, __FILE__, __LINE__)) != 0 ||
        (r.status = SgmDbAddEntityToGroup(reference, group)) != 0) {
        CURVE_TRACE(kTraceStep, r.status);
        mDbDeleteCurveWithAssoc(id);
        return r;
    }
    if (degenerate != 0) {
        // The warning's status becomes the result, yet the curve remains stored.
        r.status = SgmDbWarnDegenerate(kind, 1, r.label);
    }
    return r;
}

} // namespace

void SgmDbWriteCurve(int32_t* blob, float tolerance, int32_t* label, int32_t* existsCreateAll,
                     int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll, int32_t* status)
{
    if (blob == nullptr) {
        *status = kSgmBadArgument;
        CURVE_TRACE(kTraceNullBlob, *status);
        return;
    }
    const Outcome r = write(blob, tolerance, *label, existsCreateAll, existsRefuseAll, dupCreateAll, dupSkipAll);
    *status = r.status;
    // On other failures the caller's label keeps its value.
    if (r.status == 0 || r.status == kSgmDuplicateDeclined) {
        *label = r.label;
    }
}
