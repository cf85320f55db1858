/*
 * Deletes points, curves, surfaces and solids by unlabelling them and entering them in the
 * embedded associations; their records are not destroyed here. Deletion by label or with
 * associations first sets a marker, the entry (0, 0) referring to the entity. Plain deletion by id
 * sets none, so a labelled curve, surface or solid reached that way stays. Deletion runs down to
 * the parts: solid to surfaces, surface to curves, curve to points. The unlink functions take an
 * entity out of its parts' user lists. Deleting a CAD model deletes its entities, flushes, then
 * destroys the model record.
 */
#include "db/geometry/geometry_deletion.h"

#include <vector>

#include "db/fa/lbc/entity_cleanup.h"
#include "db/fem/element_table.h"
#include "db/fem/node_table.h"
#include "db/geometry/cad_model_index.h"
#include "db/geometry/embedded_assoc.h"
#include "db/geometry/entity_assoc_index.h"
#include "db/geometry/geometry_class_ops.h"
#include "db/geometry/geometry_groups.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"
#include "db/geometry/geometry_triggers.h"
#include "db/geometry/model_rows.h"
#include "pgm/kernel_session.h"
#include "db/util/int_list.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "sgm/db/geometry_store.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using namespace geomrec;

constexpr int32_t kMemApplication = 7;

// The result of kindTable is dereferenced as it comes, so kind must have a table. Kinds here are 0
// point, 1 curve, 2 surface and 3 solid; the mesh calls and the CAD tags count one higher.
const GeomTable& tableOf(int32_t kind)
{
    return *kindTable(kind);
}

// True when the first entity referring to (kind, id) is the deletion marker.
bool markedFirst(int32_t kind, int32_t id)
{
    // Starting at -1 keeps outputs that were never filled from passing for the marker (0, 0).
    int32_t k = -1;
    int32_t i = -1;
    return mDbFindEntityAssoc(kind, id, &k, &i) == 0 && k == 0 && i == 0;
}

void dropMarker(int32_t kind, int32_t id)
{
    mDbDeleteEntityAssoc(0, 0, kind, id);
}

// One deletion can reach an entity twice, such as a vertex shared by two edges of a surface, so an
// entry that is already there counts as success.
int32_t addChanged(int32_t kind, int32_t id)
{
    const int32_t st = DbEmbeddedAssocAdd(kind, id);
    return st == kDbDuplicateKey ? 0 : st;
}

// Reads the users of an entity upward, stopping at the first labelled one.
int32_t readUsers(int32_t kind, int32_t id, bool& labelled)
{
    labelled = false;
    std::vector<int32_t> users;
    if (const int32_t st = storedUsers(kind, id, users); st != 0) {
        return st;
    }
    // Users of a kind are of the next kind up. For a point on an unlabelled curve of a surface
    // labelled 5, the walk goes from curve to surface and reports labelled; a label of 0 counts as
    // well.
    for (const int32_t u : users) {
        void* a = nullptr;
        if (const int32_t st = geom::readKeyId(tableOf(kind + 1), u, &a); st != 0) {
            return st;
        }
        if (word(a, kLabel) >= 0) {
            labelled = true;
            return 0;
        }
        if (const int32_t st = readUsers(kind + 1, u, labelled); st != 0 || labelled) {
            return st;
        }
    }
    return 0;
}

// Unlabels the record behind pointer: its label entry becomes (-1, id).
int32_t unlabel(int32_t kind, const DbPersistentPtr* pointer, int32_t id, int32_t label, bool reenter)
{
    const GeomTable& t = tableOf(kind);
    // The index entry goes before the label in the record, so the two still agree when the index
    // call fails. A record already at -1 has its entry (-1, id) taken out and, with reenter, put
    // back.
    const int32_t st = geom::dropLabel(t, label, id);
    void* a = nullptr;
    if (const int32_t rd = dbAddressForWrite(*pointer, &a); rd != 0) {
        return rd;
    }
    if (st != 0) {
        return 0;  // the label stays when its entry could not be dropped
    }
    setWord(a, kLabel, -1);
    return reenter ? geom::insertLabel(t, -1, id, pointer) : 0;
}

// Curves, surfaces and solids.
int32_t deleteRecord(int32_t kind, const DbPersistentPtr* pointer)
{
    void* a = nullptr;
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    const int32_t id = word(a, kId);
    const int32_t label = word(a, kLabel);
    // A labelled entity goes only when marked. A curve with label 5 reached through its surface
    // carries no marker, so it is left unchanged and 0 is returned; one with label -1 carries on
    // without a marker.
    if (label >= 0) {
        if (!markedFirst(kind, id)) {
            return 0;
        }
        dropMarker(kind, id);
    }
    if (const int32_t st = unlabel(kind, pointer, id, label, true); st != 0) {
        return st;
    }
    if (const int32_t st = addChanged(kind, id); st != 0) {
        return st;
    }
    std::vector<int32_t> children;
    if (const int32_t st = storedParts(kind, id, children); st != 0) {
        return st;
    }
    // Parts go through the delete by id, which sets no marker, so a labelled curve or surface
    // survives the loss of its user. The status of a part's deletion is not passed on, and the
    // remaining parts are still handled.
    if (kind == 1) {
        for (const int32_t p : children) {
            mDbDeletePoint(p);
        }
    } else {
        int32_t elements = 0;
        // When elements lie on the surface or solid, its parts are released before they are
        // deleted. A count that fails is treated like a count of zero.
        if (DbFCountElemsForGeometry(kind + 1, id, &elements) == 0 && elements > 0) {
            for (const int32_t c : children) {
                if (kind == 2) {
                    void* curve = nullptr;
                    if (const int32_t st = mDbGetCurveWriteKeyId(c, &curve); st != 0) {
                        return st;
                    }
                    dbCurveRelease(curve);
                } else {
                    mDbReleaseSurface(c);
                }
            }
        }
        for (const int32_t c : children) {
            if (kind == 2) {
                mDbDeleteCurve(c);
            } else {
                mDbDeleteSurface(c);
            }
        }
    }
    // Needed for an entity that was marked but had no label: the labelled branch above, which also
    // drops the marker, was not taken for it.
    dropMarker(kind, id);
    bool labelled = false;
    if (const int32_t st = readUsers(kind, id, labelled); st != 0) {
        return st;
    }
    const int32_t st = geom::removeFromAllGroups(kind, id);
    // Surfaces and solids report a failed group removal; a curve returns 0 at this point in any
    // case.
    return kind == 1 ? 0 : st;
}

// Pairs a table kind with its record deletion, so that the three routes below (by label, with
// marker, by id) share one body for all four kinds.
struct Kind {
    int32_t kind;
    int32_t (*record)(const DbPersistentPtr*);
};
constexpr Kind kPointKind{0, mDbDeletePointRecord};
constexpr Kind kCurveKind{1, mDbDeleteCurveRecord};
constexpr Kind kSurfaceKind{2, mDbDeleteSurfaceRecord};
constexpr Kind kSolidKind{3, mDbDeleteSolidRecord};

int32_t deleteByLabel(const Kind& k, int32_t label)
{
    const GeomTable& t = tableOf(k.kind);
    void* a = nullptr;
    if (const int32_t st = geom::readByLabel(t, label, &a); st != 0) {
        return st;
    }
    const int32_t id = word(a, kId);
    // The marker must be set before the record function runs. Without it, a labelled curve,
    // surface or solid would be returned from untouched, with status 0.
    if (const int32_t st = DbEmbeddedAssocMarkEntity(k.kind, id); st != 0) {
        return st;
    }
    DbPersistentPtr p{};
    if (const int32_t st = geom::findLabel(t, label, &p); st != 0) {
        return st;
    }
    return k.record(&p);
}

int32_t deleteWithAssoc(const Kind& k, int32_t id)
{
    if (const int32_t st = DbEmbeddedAssocMarkEntity(k.kind, id); st != 0) {
        return st;
    }
    DbPersistentPtr p{};
    if (const int32_t st = geom::lookupKeyId(tableOf(k.kind), id, &p); st != 0) {
        return st;
    }
    return k.record(&p);
}

// Sets no marker, so the record function decides from the label, and for points also from flag and
// users, whether the entity may go.
int32_t deleteById(const Kind& k, int32_t id)
{
    DbPersistentPtr p{};
    if (const int32_t st = geom::lookupKeyId(tableOf(k.kind), id, &p); st != 0) {
        return st;
    }
    return k.record(&p);
}

// Takes the entity out of the user lists of its parts, then purges it; the
// status of the last removal is returned.
int32_t unlinkParts(int32_t kind, int32_t id, int32_t (*remove)(int32_t part, int32_t user))
{
    std::vector<int32_t> parts;
    if (const int32_t st = storedParts(kind, id, parts); st != 0) {
        return st;
    }
    int32_t last = 0;
    for (const int32_t p : parts) {
        last = remove(p, id);
    }
    // The purge runs whatever the removals returned, and only after the part list has been read
    // and worked through.
    DbEmbeddedEntityPurge(kind, id);
    return last;
}

// meshKind is the table kind plus one: 1 for a point, 4 for a solid. All four steps run regardless
// of each other's outcome, and the caller gets 0.
int32_t detachFromMesh(int32_t meshKind, int32_t id)
{
    mDbDetachElementsFromGeometry(meshKind, id);
    mDbDetachNodesFromGeometry(meshKind, id);
    DbRegionRemoveGeometry(meshKind, id);
    dbFieldsClearEntity(meshKind, id);
    return 0;
}

} // namespace

int32_t mDbDeletePointRecord(const DbPersistentPtr* pointer)
{
    void* a = nullptr;
    if (const int32_t st = dbAddressForWrite(*pointer, &a); st != 0) {
        return st;
    }
    const int32_t id = word(a, kId);
    const int32_t label = word(a, kLabel);
    const uint8_t flag = static_cast<const uint8_t*>(a)[kPointFlag];
    const bool marked = markedFirst(0, id);
    bool unlink = false;
    // A point with flag 1 and a positive label goes when marked or when no labelled entity stands
    // above it: label 5 on one unlabelled, otherwise unused curve is unlinked without a marker.
    // With any other flag the marker is required; unmarked, a labelled point is left alone and an
    // unlabelled one is only entered as changed.
    if (flag == 1 && label > 0) {
        bool inUse = false;
        if (const int32_t st = readUsers(0, id, inUse); st != 0) {
            return st;
        }
        if (marked) {
            dropMarker(0, id);
        }
        unlink = marked || !inUse;
    } else if (flag != 1) {
        if (marked) {
            dropMarker(0, id);
            unlink = true;
        } else if (label >= 0) {
            return 0;
        }
    }
    if (unlink) {
        // Group removal comes before the label is touched, so a failure here leaves the point
        // labelled.
        if (const int32_t st = geom::removeFromAllGroups(0, id); st != 0) {
            return st;
        }
        const int32_t st = geom::dropLabel(geom::kPoint, label, id);
        if (const int32_t rd = dbAddressForWrite(*pointer, &a); rd != 0) {
            return rd;
        }
        // A point flagged to go with its last curve loses its label whatever the index says.
        if (st == 0 || flag == 1) {
            setWord(a, kLabel, -1);
        }
    }
    if (const int32_t st = addChanged(0, id); st != 0) {
        return st;
    }
    // Covers a marked point with flag 1 and no positive label, whose marker neither branch above
    // has dropped.
    dropMarker(0, id);
    return 0;
}

int32_t mDbDeleteCurveRecord(const DbPersistentPtr* pointer)
{
    return deleteRecord(1, pointer);
}

int32_t mDbDeleteSurfaceRecord(const DbPersistentPtr* pointer)
{
    return deleteRecord(2, pointer);
}

int32_t mDbDeleteSolidRecord(const DbPersistentPtr* pointer)
{
    return deleteRecord(3, pointer);
}

#define F7_GEOM_DELETE_BY_LABEL(E, K)                                                                                \
    int32_t mDbDelete##E##ByLabel(int32_t label) { return deleteByLabel(K, label); }
// Points are written out by hand instead, because mDbDeletePoint returns nothing while this macro
// gives the delete by id a status.
#define F7_GEOM_DELETE_BY_ID(E, K)                                                                                   \
    int32_t mDbDelete##E##WithAssoc(int32_t id) { return deleteWithAssoc(K, id); }                                   \
    int32_t mDbDelete##E(int32_t id) { return deleteById(K, id); }

F7_GEOM_DELETE_BY_LABEL(Point, kPointKind)
F7_GEOM_DELETE_BY_LABEL(Curve, kCurveKind)
F7_GEOM_DELETE_BY_LABEL(Surface, kSurfaceKind)
F7_GEOM_DELETE_BY_ID(Curve, kCurveKind)
F7_GEOM_DELETE_BY_ID(Surface, kSurfaceKind)
F7_GEOM_DELETE_BY_ID(Solid, kSolidKind)

int32_t mDbDeletePointWithAssoc(int32_t id)
{
    return deleteWithAssoc(kPointKind, id);
}

void mDbDeletePoint(int32_t id)
{
    deleteById(kPointKind, id);
}

int32_t mDbUnlabelPoint(int32_t id)
{
    DbPersistentPtr p{};
    if (const int32_t st = geom::lookupKeyId(geom::kPoint, id, &p); st != 0) {
        return st;
    }
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(p, &a); st != 0) {
        return st;
    }
    // Passing false leaves the point without a (-1, id) entry, unlike the curves, surfaces and
    // solids handled by deleteRecord. The purge follows whatever this returns.
    unlabel(0, &p, id, word(a, kLabel), false);
    DbEmbeddedEntityPurge(0, id);
    return 0;
}

int32_t mDbUnlinkCurvePoints(int32_t id)
{
    return unlinkParts(1, id, mDbRemovePointRef);
}

int32_t mDbUnlinkSurfaceEdges(int32_t id)
{
    return unlinkParts(2, id, mDbRemoveListValue);
}

int32_t mDbUnlinkSolidFaces(int32_t id)
{
    void* a = nullptr;
    if (const int32_t st = mDbGetSolidReadKeyId(id, &a); st != 0) {
        return st;
    }
    int32_t last = 0;
    if (half(a, kSolidUseCount) != 0) {
        int32_t n = 0;
        if (const int32_t st = DbGetNumberEdgesOnSolid(id, &n); st != 0) {
            return st;
        }
        if (n > 0) {
            // One block serves as two arrays of n words. For 12 edges it is 96 bytes, and the
            // second array starts at word 12.
            auto* block = static_cast<int32_t*>(
                MemAlloc(kMemApplication, 8 * static_cast<uint64_t>(n), __FILE__, __LINE__));
            if (block == nullptr) {
                return kDbNoMemory;
            }
            DbBodyEdgeRecord edges{id, n, block, block + n};
            last = DbGetBodyEdge(&edges);
            // Zero ids and curves that cannot be fetched are skipped. A failed release ends the
            // loop, but the block is still freed and the faces are still unlinked below.
            for (int32_t i = n - 1; last == 0 && i >= 0; --i) {
                void* curve = nullptr;
                if (edges.edges[i] != 0 && mDbGetCurveWriteKeyId(edges.edges[i], &curve) == 0) {
                    last = dbCurveRelease(curve);
                }
            }
            MemFree(kMemApplication, block, __FILE__, __LINE__);
        }
    }
    const int32_t st = unlinkParts(3, id, DbDeleteFromSurfaceBody);
    return st != 0 ? st : last;
}

int32_t DbFieldsDetachPoint(int32_t id)
{
    return detachFromMesh(1, id);
}

int32_t DbFieldsDetachSolid(int32_t id)
{
    return detachFromMesh(4, id);
}

int32_t DbDeleteCadModelById(int32_t id)
{
    if (id == EdsPsMarkerModelId()) {
        return 0;
    }
    DbPersistentPtr p{};
    if (const int32_t st = mDbLookupModelKeyId(id, &p); st != 0) {
        return st;
    }
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(p, &a); st != 0) {
        return st;
    }
    // The entities are collected as flat (kind, entity) pairs first, so that both walks are
    // finished before any deletion changes the associations.
    DbIntList pairs{};
    int32_t tagId = 0;
    for (int32_t st = mDbFindModelTag(id, &tagId); st == 0; st = mDbNextModelTag(&tagId)) {
        int32_t kind = 0;
        int32_t entity = 0;
        for (int32_t e = mDbFindModelTagEntity(tagId, &kind, &entity); e == 0;
             e = mDbNextModelTagEntity(&kind, &entity)) {
            listAdd(&pairs, kind);
            listAdd(&pairs, entity);
        }
    }
    int32_t status = 0;
    for (int32_t i = 0; status == 0 && i + 1 < pairs.count; i += 2) {
        const int32_t entity = pairs.items[i + 1];
        // Kinds are one above the table kinds: the pair (3, 40) deletes surface 40. Other kinds
        // are passed over without error, and the first failure ends the loop.
        switch (pairs.items[i]) {
        case 1: status = mDbDeletePointWithAssoc(entity); break;
        case 2: status = mDbDeleteCurveWithAssoc(entity); break;
        case 3: status = mDbDeleteSurfaceWithAssoc(entity); break;
        case 4: status = mDbDeleteSolidWithAssoc(entity); break;
        default: break;
        }
    }
    const bool any = pairs.count > 0;
    MemFree(kMemApplication, pairs.items, __FILE__, __LINE__);
    if (status != 0) {
        return status;
    }
    if (any) {
        DbEmbeddedAssocFlush();
    }
    // The model is looked up again because p dates from before the deletions and the flush. If it
    // is no longer found, nothing is left to destroy and the result is still 0.
    if (mDbLookupModelKeyId(id, &p) == 0) {
        dbDestroyRecord(geom::kCadModel.classNumber, &p);
    }
    return 0;
}

int32_t mDbSetCurveBlob(int32_t curveId, const int32_t* blob, int32_t surfaceId)
{
    constexpr int32_t kHeaderWords = 21;
    const int32_t w5 = blob[5];
    // The tail must lie inside the blob (word 1 holds its length in words).
    if (blob[1] < kHeaderWords || w5 < 1 || w5 >= blob[1] || blob[w5] < 1 || w5 - 1 + blob[w5] - 1 > blob[1]) {
        return kDbCorruptHeap;
    }
    const int32_t c = blob[w5];
    // The new blob is 21 header words, c - 1 tail words and room for the surface reference. With c
    // = 10 it has 61 words: the tail fills words 21 to 29 and the reference starts at word 30,
    // with 31 words left for it.
    const int32_t total = c + 51;
    DbPersistentPtr p{};
    if (const int32_t st = dbMalloc(0, 4 * total, &p); st != 0) {
        return st;
    }
    void* to = nullptr;
    if (const int32_t st = dbAddressForWrite(p, &to); st != 0) {
        return st;
    }
    auto* out = static_cast<int32_t*>(to);
    std::memcpy(out, blob, 4 * kHeaderWords);
    std::memcpy(out + kHeaderWords, blob + w5 - 1, 4 * static_cast<size_t>(c - 1));
    // Nothing refers to the new block yet, so a failure here has to free it.
    if (const int32_t st = SgmBuildSurfaceRef(surfaceId, out + kHeaderWords + c - 1); st != 0) {
        dbFree(0, p);
        return st;
    }
    out[1] = total;
    // Word 5 gives the tail's position counted from 1, so 22 means index 21, right behind the
    // header.
    out[5] = 22;
    void* a = nullptr;
    if (const int32_t st = mDbGetCurveWriteKeyId(curveId, &a); st != 0) {
        dbFree(0, p);
        return st;
    }
    const DbPersistentPtr old = pointerAt(a, kCurveBlob);
    if (isSet(old)) {
        if (const int32_t st = dbFree(0, old); st != 0) {
            return st;
        }
    }
    if (const int32_t st = mDbGetCurveWriteKeyId(curveId, &a); st != 0) {
        return st;
    }
    setPointer(a, kCurveBlob, p);
    // Takes the first association off until none is left or a removal fails; afterwards the curve
    // is tied to the new surface.
    for (;;) {
        int32_t kind2 = 0;
        int32_t id2 = 0;
        if (mDbGetFirstEntityAssoc(1, curveId, &kind2, &id2) != 0 ||
            mDbDeleteEntityAssoc(1, curveId, kind2, id2) != 0) {
            break;
        }
    }
    return mDbInsertEntityAssoc(1, curveId, 2, surfaceId);
}
