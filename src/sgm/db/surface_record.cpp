/*
 * Builds a surface record through the class's allocate, construct and deallocate operations. make
 * allocates the record, fills in its counts and mid point and stores the blob; blob and entries
 * then give write addresses into it, and construct hands it to the store, after which the
 * destructor no longer frees it. checkLabel, adopt and addCurveRefs work without a record in the
 * making: they settle a wanted label, reuse a stored surface, or enter a surface with its edge
 * curves.
 */
#include "sgm/db/surface_record.h"

#include <cstring>

#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/util/table_class.h"
#include "sgm/db/degenerate_checks.h"
#include "sgm/db/entity_modify.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/point_writer.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/surface_writer.h"
#include "sgm/db/write_policy.h"

namespace {
using namespace geomrec;
constexpr int32_t kSurfaceClass = 2;
} // namespace

SgmNewSurface::~SgmNewSurface()
{
    if (owned_) {
        dbClassOps(kSurfaceClass)->deallocate(kSurfaceClass, &p_);
    }
}

int32_t SgmNewSurface::make(const int32_t* blob, int32_t label, int32_t edges)
{
    const DbClassOps* ops = dbClassOps(kSurfaceClass);
    // This first allocate, with 0 words, makes the record; the second one below gives the same p_
    // its room for the blob.
    if (const int32_t st = ops->allocate(kSurfaceClass, 0, &p_); st != 0) {
        return st;
    }
    // From here on an early return leaves the record to the destructor.
    owned_ = true;
    void* a = nullptr;
    if (const int32_t st = dbAddressForWrite(p_, &a); st != 0) {
        return st;
    }
    setWord(a, kLabel, label);
    setWord(a, kSurfaceEdgeCount, edges);
    setWord(a, kSurfaceSolidCount, 0);
    // The mid point is evaluated on the caller's blob, so a surface that cannot be evaluated fails
    // before room for its stored copy is allocated.
    float mid[3];
    if (!SgmSurfacePointFloat(blob, 0.5f, 0.5f, mid)) {
        return kSgmSurfaceNotEvaluable;
    }
    int32_t st = 0;
    if ((st = dbAddressForWrite(p_, &a)) != 0) {
        return st;
    }
    std::memcpy(static_cast<uint8_t*>(a) + kBlobWords, mid, 3 * sizeof(float));
    if ((st = ops->allocate(kSurfaceClass, SgmStoredBlobWords(blob), &p_)) != 0) {
        return st;
    }
    int32_t* stored = nullptr;
    if ((st = this->blob(&stored)) != 0) {
        return st;
    }
    SgmCopyStoredBlob(blob, stored);
    return 0;
}

int32_t SgmNewSurface::blob(int32_t** stored)
{
    void* a = nullptr;
    void* b = nullptr;
    if (const int32_t st = dbAddressForWrite(p_, &a); st != 0) {
        return st;
    }
    // stored is set even when this step fails, so the status must be tested before it is used.
    const int32_t st = dbAddressForWrite(pointerAt(a, kSurfaceBlob), &b);
    *stored = static_cast<int32_t*>(b);
    return st;
}

int32_t SgmNewSurface::entries(int32_t** list)
{
    void* a = nullptr;
    void* l = nullptr;
    if (const int32_t st = dbAddressForWrite(p_, &a); st != 0) {
        return st;
    }
    const int32_t st = dbAddressForWrite(pointerAt(a, kSurfaceEdges), &l);
    *list = static_cast<int32_t*>(l);
    return st;
}

int32_t SgmNewSurface::checkLabel(int32_t label, int32_t* createAll, int32_t* refuseAll)
{
    // A label of 0 or less asks for no particular label, so there is nothing to check or delete.
    if (label <= 0) {
        return 0;
    }
    const int32_t check = SgmDbEntityExistsOk(3, label, createAll, refuseAll);
    if (check == kSgmReplaceLabelled) {
        return mDbDeleteSurfaceByLabel(label);
    }
    return check;
}

int32_t SgmNewSurface::construct(int32_t* id, int32_t* label)
{
    if (const int32_t st = dbClassOps(kSurfaceClass)->construct(kSurfaceClass, &p_); st != 0) {
        return st;
    }
    // Ownership ends as soon as construct succeeds, even if the read below fails.
    owned_ = false;
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(p_, &a); st != 0) {
        return st;
    }
    *id = word(a, kId);
    *label = word(a, kLabel);
    return 0;
}

int32_t SgmNewSurface::adopt(int32_t foundId, int32_t label, int32_t group, int32_t* given)
{
    if (label == 0) {
        if (const int32_t st = SgmDbNextSurfaceLabel(&label); st != 0) {
            return st;
        }
    }
    if (const int32_t st = SgmDbModifySurface(kSgmModifyLabel, foundId, label, nullptr, 0, nullptr, nullptr, nullptr);
        st != 0) {
        return st;
    }
    const int32_t reference[3] = {3, foundId, 1};
    *given = label;
    return SgmDbAddEntityToGroup(reference, group);
}

int32_t SgmNewSurface::addCurveRefs(int32_t id, const int32_t* entries, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        // An entry is three words with the curve's id first. A failure stops the loop and leaves
        // the references already added in place.
        if (const int32_t st = mDbAddCurveRef(entries[3 * i], id); st != 0) {
            return st;
        }
    }
    return 0;
}
