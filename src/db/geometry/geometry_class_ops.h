#pragma once
// Class operations of the geometry classes (points to solids, CAD models and
// tags, class 8, hard geometry, planes, vectors), entered into the class
// operation tables when those are built.
#include <cstdint>

#include "db/util/table_class.h"

// Fills the geometry members of the 43 operation tables.
void dbGeometryClassOps(DbClassOps* ops);

// Destruct then Deallocate through the class's table.
int32_t dbDestroyRecord(int32_t classNumber, DbPersistentPtr* pointer);
