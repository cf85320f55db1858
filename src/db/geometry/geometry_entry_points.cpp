// The per-class entry points of the geometry indexes, bound to their tables.
#include "db/geometry/geometry_table.h"

// E is pasted into the function names and T is the table they are bound to: (Class6,
// geom::kClass6) defines mDbGetMaxClass6Id, mDbInsertClass6Id and mDbDeleteClass6Id. The bodies
// only forward, so the status of the geom function reaches the caller unchanged.
#define F7_GEOM_ID_BODIES(E, T)                                                                                      \
    int32_t mDbGetMax##E##Id(int32_t* id) { return geom::maxId(T, id); }                                             \
    int32_t mDbInsert##E##Id(int32_t id, const DbPersistentPtr* pointer) { return geom::insertId(T, id, pointer); }  \
    int32_t mDbDelete##E##Id(int32_t id) { return geom::deleteId(T, id); }
// Lookup gives the persistent pointer, which the insert functions and dbAddressForWrite accept;
// the write form gives a plain address at once.
#define F7_GEOM_LOOKUP_BODIES(E, T)                                                                                  \
    int32_t mDbLookup##E##KeyId(int32_t id, DbPersistentPtr* pointer) { return geom::lookupKeyId(T, id, pointer); }  \
    int32_t mDbGet##E##WriteKeyId(int32_t id, void** address) { return geom::writeKeyId(T, id, address); }
// Separate from the write form because planes and vectors get reading by id but no lookup or write
// access.
#define F7_GEOM_READ_BODIES(E, T)                                                                                    \
    int32_t mDbGet##E##ReadKeyId(int32_t id, void** address) { return geom::readKeyId(T, id, address); }
// Left out of the planar set, whose classes are walked by label instead.
#define F7_GEOM_ID_WALK_BODIES(E, T)                                                                                 \
    int32_t mDbGetFirst##E##Id(int32_t* id) { return geom::firstId(T, id); }                                         \
    int32_t mDbGetNext##E##Id(int32_t* id) { return geom::nextId(T, id); }
// Insertion and deletion take label and id together, since a label alone need not be unique:
// entities 12 and 15, both unlabelled, have the separate entries (-1, 12) and (-1, 15).
#define F7_GEOM_LABEL_BODIES(E, T)                                                                                   \
    int32_t mDbGetMax##E##Label(int32_t* label) { return geom::maxLabel(T, label); }                                 \
    int32_t mDbInsert##E##Label(int32_t label, int32_t id, const DbPersistentPtr* pointer)                           \
    {                                                                                                                \
        return geom::insertLabel(T, label, id, pointer);                                                             \
    }                                                                                                                \
    int32_t mDbDelete##E##Label(int32_t label, int32_t id) { return geom::deleteLabel(T, label, id); }
// Hard geometry has label entries but does not get these readers, which is why they are not part
// of the label set above.
#define F7_GEOM_LABEL_READ_BODIES(E, T)                                                                              \
    int32_t mDbGet##E##ReadByLabel(int32_t label, void** address) { return geom::readByLabel(T, label, address); }   \
    int32_t mDbGetFirst##E##Label(int32_t* label) { return geom::firstLabel(T, label); }                             \
    int32_t mDbGetNext##E##Label(int32_t* label) { return geom::nextLabel(T, label); }
// Kept out of the full set because solids use that set and get no function of this kind.
#define F7_GEOM_FIND_LABEL_BODY(E, T)                                                                                \
    int32_t mDbFind##E##Label(int32_t label, DbPersistentPtr* pointer) { return geom::findLabel(T, label, pointer); }
// For points, curves, surfaces and solids: access by id and by label, with a walk over each.
#define F7_GEOM_FULL_BODIES(E, T)                                                                                    \
    F7_GEOM_ID_BODIES(E, T)                                                                                          \
    F7_GEOM_LOOKUP_BODIES(E, T)                                                                                      \
    F7_GEOM_READ_BODIES(E, T)                                                                                        \
    F7_GEOM_ID_WALK_BODIES(E, T)                                                                                     \
    F7_GEOM_LABEL_BODIES(E, T)                                                                                       \
    F7_GEOM_LABEL_READ_BODIES(E, T)
// For planes and vectors; finding a label is already included here, so it must not be expanded for
// them again.
#define F7_GEOM_PLANAR_BODIES(E, T)                                                                                  \
    F7_GEOM_ID_BODIES(E, T)                                                                                          \
    F7_GEOM_READ_BODIES(E, T)                                                                                        \
    F7_GEOM_LABEL_BODIES(E, T)                                                                                       \
    F7_GEOM_LABEL_READ_BODIES(E, T)                                                                                  \
    F7_GEOM_FIND_LABEL_BODY(E, T)
// For CAD models and their tags, which are reached by id only and have no label functions.
#define F7_GEOM_MODEL_BODIES(E, T)                                                                                   \
    F7_GEOM_ID_BODIES(E, T)                                                                                          \
    F7_GEOM_LOOKUP_BODIES(E, T)                                                                                      \
    F7_GEOM_READ_BODIES(E, T)                                                                                        \
    F7_GEOM_ID_WALK_BODIES(E, T)

// Each function may be defined only once. Moving the label finder into the full set would mean
// removing the separate expansions for points, curves and surfaces, or mDbFindPointLabel and its
// like would be defined twice.
F7_GEOM_FULL_BODIES(Point, geom::kPoint)
F7_GEOM_FIND_LABEL_BODY(Point, geom::kPoint)
F7_GEOM_FULL_BODIES(Curve, geom::kCurve)
F7_GEOM_FIND_LABEL_BODY(Curve, geom::kCurve)
F7_GEOM_FULL_BODIES(Surface, geom::kSurface)
F7_GEOM_FIND_LABEL_BODY(Surface, geom::kSurface)
F7_GEOM_FULL_BODIES(Solid, geom::kSolid)
F7_GEOM_PLANAR_BODIES(Plane, geom::kPlane)
F7_GEOM_PLANAR_BODIES(Vector, geom::kVector)
F7_GEOM_MODEL_BODIES(Model, geom::kCadModel)
F7_GEOM_MODEL_BODIES(Tag, geom::kCadModelTag)
F7_GEOM_ID_BODIES(HardGeom, geom::kHardGeom)
F7_GEOM_LABEL_BODIES(HardGeom, geom::kHardGeom)
F7_GEOM_ID_BODIES(Class6, geom::kClass6)
F7_GEOM_ID_BODIES(Class7, geom::kClass7)
F7_GEOM_ID_BODIES(Class8, geom::kClass8)

int32_t mDbLookupHardGeomKeyId(int32_t id, DbPersistentPtr* pointer)
{
    // Written by hand because the lookup macro would also define a write access for hard geometry.
    return geom::lookupKeyId(geom::kHardGeom, id, pointer);
}

// The info index is fetched by class number and name on each call instead of through a table
// object. Its key is four words, and no length is passed, so the array must hold all four.
int32_t mDbInsertClass8Info(const int32_t key[4], const DbPersistentPtr* pointer)
{
    return dbIndexInsert(dbClassIndex(8, "info"), key, pointer);
}

// Needs the same four words the entry was inserted under. The status of the index call is returned
// as it is, not turned into a code of the class.
int32_t mDbDeleteClass8Info(const int32_t key[4])
{
    return dbIndexDelete(dbClassIndex(8, "info"), key);
}
