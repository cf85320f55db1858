/*
 * Keeps tags, CAD models, hard geometry and use counts in step when geometry records are deleted
 * or released. Most loops ask an index for the first remaining association and remove it before
 * asking again, so every pass has to shrink that index or the loop would not end. The hooks can
 * set each other off: destroying a tag may delete its model, and a model's hook deletes the
 * entities under its tags. A failure returned midway leaves the earlier steps done.
 */
#include "db/geometry/geometry_triggers.h"

#include <vector>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/curve_plot_rows.h"
#include "db/geometry/geometry_class_ops.h"
#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/geometry/hard_geom_index.h"
#include "db/geometry/model_rows.h"
#include "db/util/store_status.h"
#include "sgm/db/geometry_store.h"

namespace {

using namespace geomrec;

// Class numbers run one below the entity kinds used by the tag functions: a curve is class 1 but
// kind 2.
constexpr int32_t kCurveClass = 1;
constexpr int32_t kSurfaceClass = 2;
constexpr int32_t kHardGeomClass = 22;

bool noGeometryLeft()
{
    const DbTableClass* classes = dbTableClasses();
    // Classes 0 to 3 are points, curves, surfaces and solids; one record in any of them is enough
    // to keep the CAD models.
    for (int32_t c = 0; c <= 3; ++c) {
        if (classes[c].recordCount != 0) {
            return false;
        }
    }
    return true;
}

// Destroys every hard-geometry record attached to (class, id).
int32_t destroyAttachedHardGeom(int32_t ownerClass, int32_t id)
{
    for (;;) {
        int32_t hardGeomId = 0;
        // Each pass asks for the first pair again, so the pair just handled must be gone by then,
        // whichever branch below removes it.
        const int32_t st = mDbFindHardGeomEntityId(ownerClass, id, &hardGeomId);
        if (st == kDbNotFound) {
            return 0;
        }
        if (st != 0) {
            return st;
        }
        DbPersistentPtr p{};
        if (mDbLookupHardGeomKeyId(hardGeomId, &p) != 0) {
            // No record behind the pair: drop the pair so that the loop ends.
            if (const int32_t del = mDbDeleteHardGeomEntityId(ownerClass, id, hardGeomId); del != 0) {
                return del;
            }
            continue;
        }
        if (const int32_t d = dbDestroyRecord(kHardGeomClass, &p); d != 0) {
            return d;
        }
        // Gone with the record's trigger when mirrored; dropped here when not.
        mDbDeleteHardGeomEntityId(ownerClass, id, hardGeomId);
    }
}

} // namespace

int32_t dbDeleteCascade(int32_t kind, int32_t id)
{
    // The last model read is kept, so consecutive tags of one model need a single lookup.
    int32_t modelId = -1;
    void* model = nullptr;
    for (;;) {
        int32_t tagId = 0;
        int32_t st = mDbFindEntityModelTag(kind, id, &tagId);
        if (st == kDbNotFound) {
            break;
        }
        if (st != 0) {
            return st;
        }
        // The association goes before the tag is read, so the loop still advances when the tag
        // turns out to be missing.
        if ((st = mDbDeleteEntityTagAssoc(kind, id, tagId)) != 0) {
            return st;
        }
        void* tag = nullptr;
        st = mDbGetTagReadKeyId(tagId, &tag);
        if (st == kDbNotFound) {
            continue;  // the tag went before its entity (hidden-entity purge)
        }
        if (st != 0) {
            return st;
        }
        // The null test forces a new read after a tag was destroyed, even when the next tag names
        // the same model id.
        if (word(tag, kTagModel) != modelId || model == nullptr) {
            modelId = word(tag, kTagModel);
            if ((st = mDbGetModelReadKeyId(modelId, &model)) != 0) {
                return st;
            }
        }
        int32_t entityKind = 0;
        int32_t entityId = 0;
        // A nonzero kModelTagsKept word is what allows an emptied tag to be destroyed; with 0 the
        // tag stays. The entity search follows the removal above, so it finds only other users of
        // the tag.
        if (word(model, kModelTagsKept) != 0 && mDbFindModelTagEntity(tagId, &entityKind, &entityId) == kDbNotFound) {
            DbPersistentPtr p{};
            if ((st = mDbLookupTagKeyId(tagId, &p)) != 0) {
                return st;
            }
            if ((st = dbDestroyRecord(geom::kCadModelTag.classNumber, &p)) != 0) {
                return st;
            }
            // The tag's trigger may have taken the model with it.
            model = nullptr;
        }
    }
    // Also reached by an entity that never had a tag, since the loop then ends at its first
    // lookup.
    return noGeometryLeft() ? DbDeleteAllCadModels() : 0;
}

int32_t dbCurveDeleteCascade(int32_t, void* record)
{
    const int32_t id = word(record, kId);
    // This 2 is the entity kind of a curve, not its class number. The plot rows are removed only
    // once the tag cascade has succeeded.
    if (const int32_t st = dbDeleteCascade(2, id); st != 0) {
        return st;
    }
    return dbRemoveCurvePlotRows(id);
}

int32_t dbCadModelDeleteCascade(int32_t, void* record)
{
    const int32_t modelId = word(record, kId);
    for (;;) {
        int32_t tagId = 0;
        int32_t st = mDbFindModelTag(modelId, &tagId);
        if (st == kDbNotFound) {
            return 0;
        }
        if (st != 0) {
            return st;
        }
        for (;;) {
            int32_t kind = 0;
            int32_t id = 0;
            // The association just handled is removed at the end of each pass, so this finds the
            // tag's next entity until none is left.
            st = mDbFindModelTagEntity(tagId, &kind, &id);
            if (st == kDbNotFound) {
                break;
            }
            if (st != 0) {
                return st;
            }
            // The outcome of these deletions does not steer the loop; removing the association
            // below does. An unlisted kind loses only its association.
            switch (kind) {
            case 1: mDbDeletePoint(id); break;
            case 2: (void)mDbDeleteCurve(id); break;
            case 3: (void)mDbDeleteSurface(id); break;
            case 4: (void)mDbDeleteSolid(id); break;
            default: break;
            }
            // The entity's own trigger may have dropped the association already;
            // the entry this walk reads must go in any case.
            st = mDbDeleteEntityTagAssoc(kind, id, tagId);
            // The mirror key starts with the tag id, the order in which the search above reads. If
            // it is missing there too, nothing is left to remove and the status becomes 0.
            if (st == kDbNotFound) {
                const int32_t mirror[3] = {tagId, kind, id};
                st = dbIndexDelete(dbClassIndex(geom::kCadModelTag.classNumber, "model_tag_id_entity_id"), mirror);
                st = st == kDbNotFound ? 0 : st;
            }
            if (st != 0) {
                return st;
            }
        }
        // Once the tag has no entities its pair with the model goes, so the outer search moves on
        // to the next tag.
        if ((st = mDbDeleteModelTag(modelId, tagId)) != 0) {
            return st;
        }
    }
}

int32_t dbCadMdlTagDeleteCascade(int32_t, void* record)
{
    const int32_t modelId = word(record, kTagModel);
    int32_t tagId = 0;
    // Only whether the model still has a tag matters; the id found is not used. The model is
    // deleted when none remains.
    const int32_t st = mDbFindModelTag(modelId, &tagId);
    if (st == kDbNotFound) {
        return DbDeleteCadModelById(modelId);
    }
    return st;
}

int32_t dbHardGeomDeleteCascade(int32_t, void* record)
{
    const int32_t id = word(record, kId);
    for (;;) {
        int32_t a = 0;
        int32_t b = 0;
        // The search starts from the hard-geometry id, and the delete below takes the pair out of
        // both directions, which lets this search advance.
        int32_t st = mDbFindHardGeomIdEntity(id, &a, &b);
        if (st == kDbNotFound) {
            return 0;
        }
        if (st != 0) {
            return st;
        }
        if ((st = mDbDeleteHardGeomEntityId(a, b, id)) != 0) {
            return st;
        }
    }
}

int32_t dbGroupReferenceCheck(int32_t, void* record)
{
    constexpr int32_t kClass8Id = 88;
    // Passes on 0 when no group refers to the id and 13000005 when one does.
    return dbGroupsReferTo(word(record, kClass8Id));
}

int32_t dbCurveRelease(void* record)
{
    const int16_t count = half(record, kCurveUseCount);
    // Releasing a curve already at 0 succeeds without change, so the count does not drop below 0.
    if (count == 0) {
        return 0;
    }
    const int32_t id = word(record, kId);
    // With this flag, each release also releases the attached curves once, not just the last one.
    // If both counts are 3, one call leaves both at 2.
    if ((half(record, kCurveFlags) & 0x10) != 0) {
        // Collected first: the release below walks the same index.
        std::vector<int32_t> attached;
        int32_t cls = 0;
        int32_t attachedId = 0;
        uint8_t data[16];
        int32_t st = mDbGetFirstEntityHardGeom(kCurveClass, id, &cls, &attachedId, data);
        for (; st == 0; st = mDbGetNextEntityHardGeom(&cls, &attachedId, data)) {
            if (cls == kCurveClass) {
                attached.push_back(attachedId);
            }
        }
        // kDbNotFound is the normal end of the walk; any other status stops before a count has
        // changed.
        if (st != kDbNotFound) {
            return st;
        }
        for (const int32_t c : attached) {
            void* a = nullptr;
            if (const int32_t rd = mDbGetCurveWriteKeyId(c, &a); rd != 0) {
                return rd;
            }
            if (const int32_t rel = dbCurveRelease(a); rel != 0) {
                return rel;
            }
        }
    }
    // Read again instead of using count, so a change made to this record during the releases above
    // is not overwritten.
    const int16_t left = static_cast<int16_t>(half(record, kCurveUseCount) - 1);
    setHalf(record, kCurveUseCount, left);
    if (left != 0) {
        return 0;
    }
    // Bit 0 is cleared only when the last use goes: flags 0x13 become 0x12.
    setHalf(record, kCurveFlags, static_cast<int16_t>(half(record, kCurveFlags) & ~1));
    return destroyAttachedHardGeom(kCurveClass, id);
}

int32_t mDbReleaseCurveById(int32_t id)
{
    void* a = nullptr;
    if (const int32_t st = mDbGetCurveWriteKeyId(id, &a); st != 0) {
        return st;
    }
    return dbCurveRelease(a);
}

int32_t mDbReleaseSurface(int32_t id)
{
    void* a = nullptr;
    if (const int32_t st = mDbGetSurfaceWriteKeyId(id, &a); st != 0) {
        return st;
    }
    const int16_t count = half(a, kSurfaceUseCount);
    if (count == 0) {
        return 0;
    }
    setHalf(a, kSurfaceUseCount, static_cast<int16_t>(count - 1));
    // A count of 2 becomes 1 and stops here. A count of 1 becomes 0 and goes on to destroy the
    // hard geometry, unless flag 0x20 keeps it.
    if (count - 1 != 0 || (half(a, kSurfaceFlags) & 0x20) != 0) {
        return 0;
    }
    return destroyAttachedHardGeom(kSurfaceClass, id);
}
