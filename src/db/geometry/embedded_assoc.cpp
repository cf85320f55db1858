/*
 * Keeps a set of changed geometry entities and, on a flush, releases those that nothing outside
 * the set still needs. Entities are (kind, id) pairs: 0 point, 1 curve, 2 surface, 3 solid.
 * Walking a geometry blob records what it refers to as associations, and these count as uses.
 * Callers add entities and mark the state dirty; DbEmbeddedAssocFlush then widens the set, takes
 * out what is still in use and unlinks the rest from solids down to points. DbEmbeddedEntityPurge
 * deals with a single entity and needs the set to exist. Set and flag are shared by all callers.
 */
#include "db/geometry/embedded_assoc.h"

#include <vector>

#include "db/fa/lbc/entity_cleanup.h"
#include "db/geometry/cad_model_index.h"
#include "db/geometry/entity_assoc_index.h"
#include "db/geometry/geometry_class_ops.h"
#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_groups.h"
#include "db/geometry/geometry_queries.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/geometry/key_walk.h"
#include "db/util/store_status.h"
#include "sgm/db/geometry_store.h"
#include "utilities/hash/record_compare.h"

namespace {

using namespace geomrec;

struct Entity {
    int32_t kind;
    int32_t id;
};

// changed is created by the first add and stays null until then, so readers have to accept null as
// an empty set. dirty is separate: adding an entity does not set it.
struct EmbeddedState {
    DbIndexDescriptor* changed = nullptr;
    bool dirty = false;
    Entity walking{};  // owner of the blob being walked
} g_state;

DbIndexDescriptor* newSet()
{
    void* block = bTreeAlloc(sizeof(DbIndexDescriptor));
    if (block == nullptr) {
        return nullptr;
    }
    // Keys are two 4-byte integers, kind then id, with a 4-byte value. The set is therefore
    // ordered by kind first.
    DbIndexDescriptor* d = bTreeInit(static_cast<DbIndexDescriptor*>(block), 8, 4, utlcompare2ints);
    if (d == nullptr) {
        bTreeFree(block);
    }
    return d;
}

int32_t addTo(DbIndexDescriptor* set, Entity e)
{
    const int32_t key[2] = {e.kind, e.id};
    return dbIndexInsert(set, key, &e.id);
}

bool contains(DbIndexDescriptor* set, Entity e)
{
    const int32_t key[2] = {e.kind, e.id};
    return set != nullptr && dbIndexLookup(set, key, nullptr) == 0;
}

// Returns a copy, which lets callers delete from the set while they loop over the result. The
// prefix length 0 puts no condition on the key, so the whole set is walked; a null set gives an
// empty list.
std::vector<Entity> members(DbIndexDescriptor* set)
{
    std::vector<Entity> out;
    if (set == nullptr) {
        return out;
    }
    DbKeyWalk walk{};
    const int32_t probe[2] = {INT32_MIN, INT32_MIN};
    int32_t key[2] = {0, 0};
    for (int32_t st = dbKeyWalkFirst(&walk, set, probe, 0, key, nullptr); st == 0;
         st = dbKeyWalkNext(&walk, key, nullptr)) {
        out.push_back(Entity{key[0], key[1]});
    }
    return out;
}

int32_t associate(int32_t kind2, int32_t id2)
{
    const int32_t st = mDbInsertEntityAssoc(g_state.walking.kind, g_state.walking.id, kind2, id2);
    // One blob may name the same entity several times, so an association that exists already
    // counts as success.
    return st == kDbDuplicateKey ? 0 : st;
}

// A word index inside the record (word 1 holds its length in words).
bool inside(const int32_t* w, int32_t index)
{
    return index >= 0 && index < w[1];
}

// Called for each record of a blob; w[5] is the index of the record's data, and it is checked
// before use. Types that refer to another entity get an association from the entity in
// g_state.walking to it. Other types return 0, so that the walk goes on.
int32_t walkRecord(int32_t* w)
{
    const int32_t type = w[0];
    // A damaged record names words beyond its end: nothing is read there.
    if (!inside(w, w[5])) {
        return 0;
    }
    switch (type) {
    case 119: return associate(1, w[w[5]]);
    case 1031: return associate(2, w[w[5]]);
    case 2012: return associate(3, w[w[5]]);
    case 1030:
    case 1034: {
        // Item k starts at c + w[c + 5] + 12 + 10 * k, counting from k = 1. With c = 20, w[25] = 3
        // and n = 3, the items start at words 45 and 55. An item that would run past the record
        // ends the loop without an error, and only items whose first word is 0 name a surface.
        const int32_t c = w[5] - 1;
        if (!inside(w, c + 5)) {
            return 0;
        }
        const int32_t n = w[c + 4];
        for (int32_t k = 1; k < n; ++k) {
            const int32_t at = c + w[c + 5] + 12 + 10 * k;
            if (!inside(w, at + 2)) {
                break;
            }
            const int32_t* item = w + at;
            if (item[0] == 0) {
                if (const int32_t st = associate(2, item[2]); st != 0) {
                    return st;
                }
            }
        }
        return 0;
    }
    case 1010:
    case 1035:
        // A nested surface flagged as a reference becomes one in place.
        if (SgmDbWalkDepth() > 1 && inside(w, w[5] + 1) && (w[w[5] + 1] & 8) != 0) {
            // Changes the blob itself: the old type is kept in the word before the data and the
            // record becomes a 1031. A later walk of the same blob then takes the 1031 case and
            // reaches the same surface.
            w[w[5] - 1] = type;
            w[0] = 1031;
            return associate(2, w[w[5]]);
        }
        return 0;
    default: return 0;
    }
}

// Label and reference lists of a record; false when it cannot be read.
struct RecordView {
    int32_t label = 0;
    std::vector<Entity> up;    // entities that use this one
    std::vector<Entity> down;  // entities this one uses
};

bool view(Entity e, RecordView& v)
{
    const GeomTable* t = kindTable(e.kind);
    void* a = nullptr;
    if (t == nullptr || geom::readKeyId(*t, e.id, &a) != 0) {
        return false;
    }
    v.label = word(a, kLabel);
    std::vector<int32_t> ids;
    if (storedUsers(e.kind, e.id, ids) != 0) {
        return false;
    }
    // Users are one kind higher and parts one kind lower: for a curve (1), up holds surfaces (2)
    // and down holds points (0).
    for (const int32_t id : ids) {
        v.up.push_back(Entity{e.kind + 1, id});
    }
    if (storedParts(e.kind, e.id, ids) != 0) {
        return false;
    }
    for (const int32_t id : ids) {
        v.down.push_back(Entity{e.kind - 1, id});
    }
    return true;
}

// Hidden means no positive label here and none on anything that uses the entity, followed upwards.
// An entity that cannot be read counts as visible, so it is not detached by mistake. Each step
// goes up one kind, which bounds the recursion.
bool hidden(Entity e)
{
    RecordView v;
    if (!view(e, v) || v.label > 0) {
        return false;
    }
    for (const Entity& u : v.up) {
        if (!hidden(u)) {
            return false;
        }
    }
    return true;
}

// The entities (kind, id) refers to through its blob.
std::vector<Entity> targets(Entity e)
{
    std::vector<Entity> out;
    DbKeyWalk walk{};
    // Keys are owner kind, owner id, target kind, target id. Fixing the first two gives the
    // owner's targets in order.
    const int32_t probe[4] = {e.kind, e.id, INT32_MIN, INT32_MIN};
    int32_t key[4] = {0, 0, 0, 0};
    for (int32_t st = dbKeyWalkFirst(&walk, dbClassIndex(21, "id"), probe, 2, key, nullptr); st == 0;
         st = dbKeyWalkNext(&walk, key, nullptr)) {
        out.push_back(Entity{key[2], key[3]});
    }
    return out;
}

// The entities that refer to (kind, id) through their blobs.
std::vector<Entity> referrers(Entity e)
{
    std::vector<Entity> out;
    int32_t kind = 0;
    int32_t id = 0;
    for (int32_t st = mDbFindEntityAssoc(e.kind, e.id, &kind, &id); st == 0; st = mDbNextEntityAssoc(&kind, &id)) {
        out.push_back(Entity{kind, id});
    }
    return out;
}

int32_t labelOf(Entity e, bool* readable)
{
    RecordView v;
    *readable = view(e, v);
    return v.label;
}

// Hidden entities that the changed ones use or refer to join the set.
int32_t closure()
{
    // New finds are gathered apart from the changed set and merged at the end. The work list
    // starts with the changed entities and grows with each find, so chains of hidden entities are
    // followed to their ends.
    DbIndexDescriptor* found = newSet();
    if (found == nullptr) {
        return kDbBadSegment;
    }
    std::vector<Entity> work = members(g_state.changed);
    while (!work.empty()) {
        const Entity e = work.back();
        work.pop_back();
        auto collect = [&](Entity c) {
            // Queued only when the insert into found succeeds. A repeated entity gives a nonzero
            // status and is not queued again, which ends the loop even when entities refer to each
            // other.
            if (!contains(g_state.changed, c) && addTo(found, c) == 0) {
                work.push_back(c);
            }
        };
        RecordView v;
        view(e, v);
        for (const std::vector<Entity>* list : {&v.up, &v.down}) {
            for (const Entity& c : *list) {
                if (contains(g_state.changed, c)) {
                    continue;
                }
                bool readable = false;
                const int32_t label = labelOf(c, &readable);
                // A negative label marks a hidden entity. One that cannot be read is taken along
                // too, as nothing shows that it is visible.
                if (!readable || label < 0) {
                    collect(c);
                }
            }
        }
        const std::vector<Entity> refs = targets(e);
        // Whatever a point refers to joins without a look at its label.
        if (e.kind == 0) {
            for (const Entity& c : refs) {
                collect(c);
            }
        }
        for (const Entity& c : refs) {
            bool readable = false;
            if (labelOf(c, &readable) >= 0 && readable) {
                break;
            }
            collect(c);
        }
    }
    int32_t st = 0;
    for (const Entity& e : members(found)) {
        if (g_state.changed == nullptr && (g_state.changed = newSet()) == nullptr) {
            st = kDbBadSegment;
            break;
        }
        addTo(g_state.changed, e);
    }
    bTreeDestroy(found);
    return st;
}

// True when the entity must be kept: it is not in the set itself, something that uses it leads out
// of the set, or a blob of an entity outside the set refers to it. Users are followed upwards
// recursively, whereas blob owners are tested for membership only; the repeated passes in
// DbEmbeddedAssocFlush make up for that.
bool referencedFromOutside(Entity e)
{
    if (!contains(g_state.changed, e)) {
        return true;
    }
    RecordView v;
    view(e, v);
    for (const Entity& u : v.up) {
        if (referencedFromOutside(u)) {
            return true;
        }
    }
    // Points are left out because walkRecord creates associations to kinds 1 to 3 only.
    if (e.kind > 0) {
        for (const Entity& r : referrers(e)) {
            if (!contains(g_state.changed, r)) {
                return true;
            }
        }
    }
    return false;
}

void removeFromSet(Entity e)
{
    const int32_t key[2] = {e.kind, e.id};
    dbIndexDelete(g_state.changed, key);
}

} // namespace

int32_t DbEmbeddedAssocAdd(int32_t kind, int32_t id)
{
    if (g_state.changed == nullptr && (g_state.changed = newSet()) == nullptr) {
        return kDbBadSegment;
    }
    return addTo(g_state.changed, Entity{kind, id});
}

int32_t DbEmbeddedAssocDelete(int32_t kind, int32_t id)
{
    // Without a set there is nothing to take out, which counts as success; otherwise the status of
    // the index is returned.
    if (g_state.changed == nullptr) {
        return 0;
    }
    const int32_t key[2] = {kind, id};
    return dbIndexDelete(g_state.changed, key);
}

bool DbEmbeddedAssocContains(int32_t kind, int32_t id)
{
    return contains(g_state.changed, Entity{kind, id});
}

int32_t DbEmbeddedAssocMarkEntity(int32_t kind, int32_t id)
{
    // Records a reference from the pair (0, 0). As long as that pair is not in the changed set,
    // referencedFromOutside finds an outside owner for a curve, surface or solid marked this way,
    // and a flush keeps it.
    const int32_t st = mDbInsertEntityAssoc(0, 0, kind, id);
    if (st != 0 && st != kDbDuplicateKey) {
        return st;
    }
    g_state.dirty = true;
    return 0;
}

void DbEmbeddedAssocMarkDirty()
{
    g_state.dirty = true;
}

int32_t DbEmbeddedAssocWalkBlob(int32_t kind, int32_t id, void* blob)
{
    // The owner is saved and restored so that a walk started during another one does not leave the
    // outer walk recording under the wrong entity.
    const Entity outer = g_state.walking;
    g_state.walking = Entity{kind, id};
    // walkRecord tells nested records by a depth above 1, so the count has to start afresh for
    // each blob.
    SgmDbWalkDepth() = 0;
    const int32_t st = SgmDbWalkGeometry(static_cast<int32_t*>(blob), walkRecord);
    g_state.walking = outer;
    return st;
}

int32_t mDbResetEntityAssoc(int32_t kind, int32_t id, void* blob)
{
    // Asks for the first association again after each deletion, so no walk position has to survive
    // a change of the index. Only "not found" ends the loop normally; the blob is then walked to
    // record its present references.
    for (;;) {
        int32_t kind2 = 0;
        int32_t id2 = 0;
        const int32_t st = mDbGetFirstEntityAssoc(kind, id, &kind2, &id2);
        if (st == kDbNotFound) {
            break;
        }
        if (st != 0) {
            return st;
        }
        if (const int32_t del = mDbDeleteEntityAssoc(kind, id, kind2, id2); del != 0) {
            return del;
        }
    }
    return DbEmbeddedAssocWalkBlob(kind, id, blob);
}

int32_t DbEmbeddedEntityPurge(int32_t kind, int32_t id)
{
    // The set decides what may be purged, so a missing set is an error, while an entity that is
    // not in it is left alone with success.
    if (g_state.changed == nullptr) {
        return kDbBadSegment;
    }
    const GeomTable* t = kindTable(kind);
    if (t == nullptr || !contains(g_state.changed, Entity{kind, id})) {
        return 0;
    }
    // 1. Tags that only this entity used.
    const int32_t tagKind = kind + 1;
    std::vector<int32_t> tags;
    int32_t tagId = 0;
    // The tags are listed before anything is deleted, since the deletions below change the indexes
    // being walked.
    for (int32_t st = mDbFindEntityModelTag(tagKind, id, &tagId); st == 0; st = mDbNextEntityModelTag(&tagId)) {
        tags.push_back(tagId);
    }
    for (const int32_t tag : tags) {
        int32_t k = 0;
        int32_t e = 0;
        const int32_t first = mDbFindModelTagEntity(tag, &k, &e);
        // A tag goes when it has no entity at all, or when the first one is this entity and there
        // is no second. The order of the tests matters: the next call continues the walk that the
        // find has just positioned.
        const bool onlyThis = first == kDbNotFound ||
                              (first == 0 && k == tagKind && e == id && mDbNextModelTagEntity(&k, &e) == kDbNotFound);
        if (!onlyThis) {
            continue;
        }
        void* record = nullptr;
        if (const int32_t st = mDbGetTagReadKeyId(tag, &record); st != 0) {
            return st;
        }
        // The model id has to be taken now, as it is needed after the tag's index entry is gone
        // and the tag record itself is deleted last.
        const int32_t model = word(record, kTagModel);
        if (const int32_t st = mDbDeleteModelTag(model, tag); st != 0) {
            return st;
        }
        // Looks for any tag the model still has. If model 3 has lost its last one, the search from
        // (3, 0) may land on (5, 1); the different model number shows that nothing is left, and
        // model 3 is deleted.
        const int32_t probe[2] = {model, 0};
        int32_t key[2] = {0, 0};
        const int32_t left =
            dbIndexSearch(dbClassIndex(geom::kCadModelTag.classNumber, "model_id_tag_id"), kDbIndexFirstAtOrAbove,
                          probe, key, nullptr);
        if (left == kDbNotFound || (left == 0 && key[0] != model)) {
            if (const int32_t st = DbDeleteCadModelById(model); st != 0) {
                return st;
            }
        }
        if (const int32_t st = mDbDeleteTagId(tag); st != 0) {
            return st;
        }
    }
    // 2. Only hidden entities that nothing lists any more go.
    void* a = nullptr;
    if (const int32_t st = geom::readKeyId(*t, id, &a); st != 0) {
        return st;
    }
    if (word(a, kLabel) >= 0) {
        return 0;
    }
    // A point still used by curves, or a curve or surface still used one kind up, stays. Solids
    // have no such count to test.
    if ((kind == 0 && word(a, kPointCurveCount) != 0) ||
        ((kind == 1 || kind == 2) && word(a, kCurveSurfaceCount) != 0)) {
        return 0;
    }
    // 3. Out of its groups, then destroyed.
    if (const int32_t st = geom::removeFromAllGroups(kind, id); st != 0) {
        return st;
    }
    DbPersistentPtr p{};
    if (const int32_t st = geom::lookupKeyId(*t, id, &p); st != 0) {
        return st;
    }
    if (const int32_t st = dbDestroyRecord(t->classNumber, &p); st != 0) {
        return st;
    }
    // 4. Its associations go with it.
    for (const Entity& target : targets(Entity{kind, id})) {
        if (const int32_t st = mDbDeleteEntityAssoc(kind, id, target.kind, target.id); st != 0) {
            return st;
        }
    }
    return 0;
}

int32_t DbEmbeddedAssocFlush()
{
    if (!g_state.dirty) {
        return 0;
    }
    // Cleared before the work starts, so a mark made while it runs is kept for the next flush.
    g_state.dirty = false;
    // Fields are detached for the entities added by callers only; those that closure brings in
    // afterwards are not passed through this step.
    for (const Entity& e : members(g_state.changed)) {
        if (!hidden(e)) {
            continue;
        }
        switch (e.kind) {
        case 0: DbFieldsDetachPoint(e.id); break;
        case 1: DbFieldsDetachCurve(e.id); break;
        case 2: DbFieldsDetachSurface(e.id); break;
        default: DbFieldsDetachSolid(e.id); break;
        }
    }
    if (const int32_t st = closure(); st != 0) {
        return st;
    }
    for (const Entity& e : members(g_state.changed)) {
        int32_t used = 0;
        mDbTestEntityHardGeom(e.kind + 1, e.id, &used);
        if (used != 0) {
            removeFromSet(e);
        }
    }
    // Repeated until a pass drops nothing, because each entity taken out becomes an outside user
    // of others. If surface 4 is used from outside and its blob refers to curve 9, the first pass
    // drops the surface, the second drops the curve and the third ends the loop.
    for (bool removed = true; removed;) {
        removed = false;
        std::vector<Entity> drop;
        for (const Entity& e : members(g_state.changed)) {
            if (referencedFromOutside(e)) {
                drop.push_back(e);
            }
        }
        for (const Entity& e : drop) {
            removeFromSet(e);
            removed = true;
        }
    }
    DbEmbeddedAssocPurgeAll();
    return 0;
}

int32_t DbEmbeddedAssocPurgeAll()
{
    const std::vector<Entity> left = members(g_state.changed);
    // From solids down to points, because DbEmbeddedEntityPurge keeps an entity whose use count is
    // not zero: the users have to let go before their parts can be removed.
    for (int32_t kind = 3; kind >= 0; --kind) {
        for (const Entity& e : left) {
            if (e.kind != kind) {
                continue;
            }
            switch (kind) {
            case 3: mDbUnlinkSolidFaces(e.id); break;
            case 2: mDbUnlinkSurfaceEdges(e.id); break;
            case 1: mDbUnlinkCurvePoints(e.id); break;
            default: mDbUnlabelPoint(e.id); break;
            }
        }
    }
    // Comes last, since any purge reached from the unlinking above needs the set to check
    // membership.
    DbEmbeddedAssocDrop();
    return 0;
}

void DbEmbeddedAssocDrop()
{
    if (g_state.changed != nullptr) {
        bTreeDestroy(g_state.changed);
        // Reset to null so that the next add builds a new set. The dirty flag is not touched.
        g_state.changed = nullptr;
    }
}
