#pragma once
// The index side of the geometry classes of the record store: one body for
// the "id" and "label" indexes of every class, with the cached largest id and
// label kept in the class record. The entry points of each class
// (mDbGetMaxPointId, mDbFindCurveLabel, ...) are thin bindings of these.
#include <cstdint>

#include "db/util/persistent_segment.h"
#include "db/util/table_class.h"

// How one class answers through its wrappers.
struct GeomTable {
    int32_t classNumber;
    int32_t notFound;           // status for a missing key (13000213: passed on)
    bool deleteIdMapped;        // delete id maps a missing key to notFound
    bool deleteIdResetsCache;   // a deleted id makes the cached largest id unknown
    bool deleteLabelAlwaysResets;  // else only when the deleted label was the largest
    bool emptyMaxIdFails;       // an empty "id" gives 13000213 instead of 0
    bool plainInsertId;         // no right-edge append
};

namespace geom {
constexpr GeomTable kPoint{0, 13000032, true, true, true, false, false};
constexpr GeomTable kCurve{1, 13000097, true, true, true, false, false};
constexpr GeomTable kSurface{2, 13000122, true, true, true, false, false};
constexpr GeomTable kSolid{3, 13000098, true, true, true, false, false};
constexpr GeomTable kCadModel{4, 13000133, false, false, true, false, false};
constexpr GeomTable kCadModelTag{5, 13000213, false, false, true, false, true};
constexpr GeomTable kClass6{6, 13000213, false, false, true, true, true};
constexpr GeomTable kClass7{7, 13000213, false, false, true, true, true};
constexpr GeomTable kClass8{8, 13000213, false, false, true, true, true};
constexpr GeomTable kHardGeom{22, 13000213, false, false, false, false, false};
constexpr GeomTable kPlane{27, 13000220, true, false, true, false, false};
constexpr GeomTable kVector{28, 13000107, true, false, true, false, false};

DbTableClass& tableClass(const GeomTable& t);
DbIndexDescriptor* idIndex(const GeomTable& t);
DbIndexDescriptor* labelIndex(const GeomTable& t);

int32_t maxId(const GeomTable& t, int32_t* id);
int32_t maxLabel(const GeomTable& t, int32_t* label);
int32_t insertId(const GeomTable& t, int32_t id, const DbPersistentPtr* pointer);
int32_t deleteId(const GeomTable& t, int32_t id);
int32_t lookupKeyId(const GeomTable& t, int32_t id, DbPersistentPtr* pointer);
int32_t readKeyId(const GeomTable& t, int32_t id, void** address);
int32_t writeKeyId(const GeomTable& t, int32_t id, void** address);
int32_t insertLabel(const GeomTable& t, int32_t label, int32_t id, const DbPersistentPtr* pointer);
int32_t deleteLabel(const GeomTable& t, int32_t label, int32_t id);
int32_t findLabel(const GeomTable& t, int32_t label, DbPersistentPtr* pointer);
int32_t readByLabel(const GeomTable& t, int32_t label, void** address);
int32_t firstId(const GeomTable& t, int32_t* id);
int32_t nextId(const GeomTable& t, int32_t* id);
int32_t firstLabel(const GeomTable& t, int32_t* label);
int32_t nextLabel(const GeomTable& t, int32_t* label);
// Removes (label, id) from "label" and refreshes the largest label; when the
// remaining largest equals the old label the cache becomes unknown. Used by
// the unlabelling steps of deletion; the caller sets the record's label.
int32_t dropLabel(const GeomTable& t, int32_t label, int32_t id);
} // namespace geom

// Entry points shared by the labelled classes, bound to one table.
#define F7_GEOM_ID_ENTRY_POINTS(E)                                                                                   \
    int32_t mDbGetMax##E##Id(int32_t* id);                                                                           \
    int32_t mDbInsert##E##Id(int32_t id, const DbPersistentPtr* pointer);                                            \
    int32_t mDbDelete##E##Id(int32_t id);
#define F7_GEOM_LOOKUP_ENTRY_POINTS(E)                                                                               \
    int32_t mDbLookup##E##KeyId(int32_t id, DbPersistentPtr* pointer);                                               \
    int32_t mDbGet##E##WriteKeyId(int32_t id, void** address);
#define F7_GEOM_READ_ENTRY_POINTS(E) int32_t mDbGet##E##ReadKeyId(int32_t id, void** address);
#define F7_GEOM_ID_WALK_ENTRY_POINTS(E)                                                                              \
    int32_t mDbGetFirst##E##Id(int32_t* id);                                                                         \
    int32_t mDbGetNext##E##Id(int32_t* id);
#define F7_GEOM_LABEL_ENTRY_POINTS(E)                                                                                \
    int32_t mDbGetMax##E##Label(int32_t* label);                                                                     \
    int32_t mDbInsert##E##Label(int32_t label, int32_t id, const DbPersistentPtr* pointer);                          \
    int32_t mDbDelete##E##Label(int32_t label, int32_t id);
#define F7_GEOM_LABEL_READ_ENTRY_POINTS(E)                                                                           \
    int32_t mDbGet##E##ReadByLabel(int32_t label, void** address);                                                   \
    int32_t mDbGetFirst##E##Label(int32_t* label);                                                                   \
    int32_t mDbGetNext##E##Label(int32_t* label);
#define F7_GEOM_FIND_LABEL_ENTRY_POINT(E) int32_t mDbFind##E##Label(int32_t label, DbPersistentPtr* pointer);

// Points, curves, surfaces.
#define F7_GEOM_FULL_ENTRY_POINTS(E)                                                                                 \
    F7_GEOM_ID_ENTRY_POINTS(E)                                                                                       \
    F7_GEOM_LOOKUP_ENTRY_POINTS(E)                                                                                   \
    F7_GEOM_READ_ENTRY_POINTS(E)                                                                                     \
    F7_GEOM_ID_WALK_ENTRY_POINTS(E)                                                                                  \
    F7_GEOM_LABEL_ENTRY_POINTS(E)                                                                                    \
    F7_GEOM_LABEL_READ_ENTRY_POINTS(E)

F7_GEOM_FULL_ENTRY_POINTS(Point)
F7_GEOM_FIND_LABEL_ENTRY_POINT(Point)
F7_GEOM_FULL_ENTRY_POINTS(Curve)
F7_GEOM_FIND_LABEL_ENTRY_POINT(Curve)
F7_GEOM_FULL_ENTRY_POINTS(Surface)
F7_GEOM_FIND_LABEL_ENTRY_POINT(Surface)
F7_GEOM_FULL_ENTRY_POINTS(Solid)
// Planes and vectors: no pointer lookup, write address or id walk.
F7_GEOM_ID_ENTRY_POINTS(Plane)
F7_GEOM_READ_ENTRY_POINTS(Plane)
F7_GEOM_LABEL_ENTRY_POINTS(Plane)
F7_GEOM_LABEL_READ_ENTRY_POINTS(Plane)
F7_GEOM_FIND_LABEL_ENTRY_POINT(Plane)
F7_GEOM_ID_ENTRY_POINTS(Vector)
F7_GEOM_READ_ENTRY_POINTS(Vector)
F7_GEOM_LABEL_ENTRY_POINTS(Vector)
F7_GEOM_LABEL_READ_ENTRY_POINTS(Vector)
F7_GEOM_FIND_LABEL_ENTRY_POINT(Vector)
// CAD models and their tags.
F7_GEOM_ID_ENTRY_POINTS(Model)
F7_GEOM_LOOKUP_ENTRY_POINTS(Model)
F7_GEOM_READ_ENTRY_POINTS(Model)
F7_GEOM_ID_WALK_ENTRY_POINTS(Model)
F7_GEOM_ID_ENTRY_POINTS(Tag)
F7_GEOM_LOOKUP_ENTRY_POINTS(Tag)
F7_GEOM_READ_ENTRY_POINTS(Tag)
F7_GEOM_ID_WALK_ENTRY_POINTS(Tag)
// Hard geometry.
F7_GEOM_ID_ENTRY_POINTS(HardGeom)
F7_GEOM_LABEL_ENTRY_POINTS(HardGeom)
int32_t mDbLookupHardGeomKeyId(int32_t id, DbPersistentPtr* pointer);
// Classes 6 to 8.
F7_GEOM_ID_ENTRY_POINTS(Class6)
F7_GEOM_ID_ENTRY_POINTS(Class7)
F7_GEOM_ID_ENTRY_POINTS(Class8)
int32_t mDbInsertClass8Info(const int32_t key[4], const DbPersistentPtr* pointer);
int32_t mDbDeleteClass8Info(const int32_t key[4]);
