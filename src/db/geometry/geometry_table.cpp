/*
 * Serves the "id" and "label" indexes of whichever class a GeomTable row names. The largest id and
 * label are cached in the class record, where a negative value means unknown; they are read from
 * the last index key when asked for and made unknown again by deletions. Inserts compare their key
 * with these maxima to choose between an append and an ordinary insert, and do not raise them.
 * Walk positions are kept per class, so a next call continues whatever first call last ran on that
 * class.
 */
#include "db/geometry/geometry_table.h"

#include <cstring>

#include "db/geometry/key_walk.h"
#include "db/util/store_status.h"

namespace {

// One id walk and one label walk per class.
struct Walks {
    // Indexed by classNumber, so two interleaved id walks over one class would share a single
    // position.
    DbKeyWalk ids[kDbClassCount];
    DbKeyWalk labels[kDbClassCount];
} g_walks;

// Only kDbNotFound is translated; 0 and other failures pass through. A missing curve key, for
// instance, becomes 13000097.
int32_t mapped(const GeomTable& t, int32_t st)
{
    return st == kDbNotFound ? t.notFound : st;
}

// The last key's first word of an index, negative taken as 0; 0 when empty.
int32_t lastKeyWord(DbIndexDescriptor* d, int32_t word, int32_t* value, bool emptyFails)
{
    int32_t key[4] = {0, 0, 0, 0};
    const int32_t st = d == nullptr ? kDbNotFound : dbIndexLast(d, key, nullptr);
    // A null descriptor counts as an empty index. With emptyFails the not-found status goes back
    // as it is, without the class's own code.
    if (st == kDbNotFound && !emptyFails) {
        *value = 0;
        return 0;
    }
    if (st != 0) {
        return st;
    }
    *value = key[word] < 0 ? 0 : key[word];
    return 0;
}

} // namespace

namespace geom {

DbTableClass& tableClass(const GeomTable& t)
{
    return dbTableClasses()[t.classNumber];
}

DbIndexDescriptor* idIndex(const GeomTable& t)
{
    return dbClassIndex(t.classNumber, "id");
}

DbIndexDescriptor* labelIndex(const GeomTable& t)
{
    return dbClassIndex(t.classNumber, "label");
}

int32_t maxId(const GeomTable& t, int32_t* id)
{
    DbTableClass& cls = tableClass(t);
    // The value stored below is at least 0, so one successful read stops further index reads until
    // a deletion resets it. A failed read leaves the cache unknown.
    if (cls.largestId < 0) {
        int32_t v = 0;
        if (const int32_t st = lastKeyWord(idIndex(t), 0, &v, t.emptyMaxIdFails); st != 0) {
            return st;
        }
        cls.largestId = v;
    }
    *id = cls.largestId;
    return 0;
}

int32_t maxLabel(const GeomTable& t, int32_t* label)
{
    DbTableClass& cls = tableClass(t);
    if (cls.largestLabel < 0) {
        int32_t v = 0;
        if (const int32_t st = lastKeyWord(labelIndex(t), 0, &v, false); st != 0) {
            return st;
        }
        cls.largestLabel = v;
    }
    *label = cls.largestLabel;
    return 0;
}

int32_t insertId(const GeomTable& t, int32_t id, const DbPersistentPtr* pointer)
{
    DbIndexDescriptor* d = idIndex(t);
    // Skipping maxId also lets classes with emptyMaxIdFails take their first id, because maxId
    // would fail on their empty index.
    if (t.plainInsertId) {
        return dbIndexInsert(d, &id, pointer);
    }
    int32_t largest = 0;
    if (const int32_t st = maxId(t, &largest); st != 0) {
        return st;
    }
    // With a largest id of 12, id 12 goes to the right edge and id 7 through the ordinary insert.
    return id == largest ? dbIndexAppend(d, &id, pointer) : dbIndexInsert(d, &id, pointer);
}

int32_t deleteId(const GeomTable& t, int32_t id)
{
    const int32_t st = dbIndexDelete(idIndex(t), &id);
    // With ids 3 and 9, deleting 9 makes the next maxId read 3. Classes without the flag go on
    // answering 9 while it is cached.
    if (st == 0 && t.deleteIdResetsCache) {
        tableClass(t).largestId = -1;
    }
    return t.deleteIdMapped ? mapped(t, st) : st;
}

int32_t lookupKeyId(const GeomTable& t, int32_t id, DbPersistentPtr* pointer)
{
    return mapped(t, dbIndexLookup(idIndex(t), &id, pointer));
}

int32_t readKeyId(const GeomTable& t, int32_t id, void** address)
{
    DbPersistentPtr p{};
    if (const int32_t st = lookupKeyId(t, id, &p); st != 0) {
        return st;
    }
    return dbAddressForRead(p, address);
}

int32_t writeKeyId(const GeomTable& t, int32_t id, void** address)
{
    DbPersistentPtr p{};
    if (const int32_t st = lookupKeyId(t, id, &p); st != 0) {
        return st;
    }
    return dbAddressForWrite(p, address);
}

int32_t insertLabel(const GeomTable& t, int32_t label, int32_t id, const DbPersistentPtr* pointer)
{
    int32_t largestId = 0;
    int32_t largestLabel = 0;
    if (const int32_t st = maxId(t, &largestId); st != 0) {
        return st;
    }
    if (const int32_t st = maxLabel(t, &largestLabel); st != 0) {
        return st;
    }
    const int32_t key[2] = {label, id};
    DbIndexDescriptor* d = labelIndex(t);
    // Keys order by label, then id, so both words must be the largest for an append. With maxima 5
    // and 20, (5, 20) is appended, but (5, 18) is inserted.
    return label == largestLabel && id == largestId ? dbIndexAppend(d, key, pointer) : dbIndexInsert(d, key, pointer);
}

int32_t deleteLabel(const GeomTable& t, int32_t label, int32_t id)
{
    const int32_t key[2] = {label, id};
    const int32_t st = dbIndexDelete(labelIndex(t), key);
    if (st == 0) {
        DbTableClass& cls = tableClass(t);
        // The cache is compared without being loaded; if it is unknown it simply stays unknown.
        if (t.deleteLabelAlwaysResets || cls.largestLabel == label) {
            cls.largestLabel = -1;
        }
    }
    return mapped(t, st);
}

int32_t dropLabel(const GeomTable& t, int32_t label, int32_t id)
{
    const int32_t key[2] = {label, id};
    if (const int32_t st = dbIndexDelete(labelIndex(t), key); st != 0) {
        return mapped(t, st);
    }
    int32_t largest = 0;
    // This runs after the delete, so an unknown cache is filled from the remaining keys. With
    // labels 4 and 9 and 9 cached, dropping 9 still reads 9 here and resets it, while dropping 4
    // keeps it.
    if (const int32_t st = maxLabel(t, &largest); st != 0) {
        return st;
    }
    if (largest == label) {
        tableClass(t).largestLabel = -1;
    }
    return 0;
}

int32_t findLabel(const GeomTable& t, int32_t label, DbPersistentPtr* pointer)
{
    // Id 0 as the second word makes the search land on the label's lowest id that is not negative,
    // which decides between records sharing a label.
    const int32_t probe[2] = {label, 0};
    int32_t key[2] = {0, 0};
    DbPersistentPtr p{};
    const int32_t st = dbIndexSearch(labelIndex(t), kDbIndexFirstAtOrAbove, probe, key, &p);
    if (st != 0) {
        return mapped(t, st);
    }
    // The search may stop at a higher label: with labels 3 and 7, probing for 5 finds 7. The
    // caller's pointer is written only on a match.
    if (key[0] != label) {
        return t.notFound;
    }
    *pointer = p;
    return 0;
}

int32_t readByLabel(const GeomTable& t, int32_t label, void** address)
{
    DbPersistentPtr p{};
    if (const int32_t st = findLabel(t, label, &p); st != 0) {
        return st;
    }
    return dbAddressForRead(p, address);
}

int32_t firstId(const GeomTable& t, int32_t* id)
{
    // The lowest possible probe and a prefix of 0 words make the walk cover the whole index,
    // negative ids included.
    const int32_t probe = INT32_MIN;
    return mapped(t, dbKeyWalkFirst(&g_walks.ids[t.classNumber], idIndex(t), &probe, 0, id, nullptr));
}

int32_t nextId(const GeomTable& t, int32_t* id)
{
    return mapped(t, dbKeyWalkNext(&g_walks.ids[t.classNumber], id, nullptr));
}

int32_t firstLabel(const GeomTable& t, int32_t* label)
{
    // Starting at (1, 0) leaves out entries labelled 0 or below.
    const int32_t probe[2] = {1, 0};
    int32_t key[2] = {0, 0};
    const int32_t st = dbKeyWalkFirst(&g_walks.labels[t.classNumber], labelIndex(t), probe, 0, key, nullptr);
    if (st == 0) {
        *label = key[0];
    }
    return mapped(t, st);
}

int32_t nextLabel(const GeomTable& t, int32_t* label)
{
    // The id word is dropped, so a label held by three entries is given three times.
    int32_t key[2] = {0, 0};
    const int32_t st = dbKeyWalkNext(&g_walks.labels[t.classNumber], key, nullptr);
    if (st == 0) {
        *label = key[0];
    }
    return mapped(t, st);
}

} // namespace geom
