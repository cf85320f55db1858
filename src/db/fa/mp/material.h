#pragma once
// Material rows: creation, attributes, lookup by id or name, counts by kind
// and the process-wide material list cursor.
#include <cstdint>

inline constexpr int32_t kMaterialCategoryComposite = 6;
inline constexpr int32_t kMaterialNameBuffer = 32;  // 31 characters and a terminator
inline constexpr int32_t kMaterialMissingValue = -9999;
// A linearity or directionality code that the code tables lack.
inline constexpr int32_t kMaterialUnknownCode = 13000275;

// Attribute kinds of DbFGetMaterialAttribute and DbFCountMaterials.
enum : int32_t {
  kMaterialKindCategory = 0,
  kMaterialKindLinearity = 1,
  kMaterialKindDirectionality = 2,
  kMaterialKindType = 3,
};

// Creates the material with the largest id plus 1, written to *id before the
// insert. An unknown linearity or directionality code gives 13000275 with
// nothing written; a name in use 13000004 with *id set.
int32_t DbFCreateMaterial(const char* name, const char* description, int32_t categoryId, int32_t linearityCode,
                          int32_t directionalityCode, int32_t materialType, int32_t* id);
int32_t DbFGetMaterialIdFromName(const char* name, int32_t* id);
// name: room for kMaterialNameBuffer bytes; copied only when found.
int32_t DbGetMaterialNameById(int32_t id, char* name);
// The name and description are cut to their buffer lengths, terminator
// included; hasValues is 1 when the material has property values.
int32_t DbFGetMaterial(int32_t id, int32_t nameLength, char* name, int32_t* categoryId, int32_t* linearityCode,
                       int32_t* directionalityCode, int32_t descriptionLength, char* description,
                       int32_t* materialType, int32_t* hasValues);
// -9999 for a missing material or a kind outside 0 to 3.
int32_t DbFGetMaterialAttribute(int32_t id, int32_t kind, int32_t* value);
int32_t DbFModifyMaterial(int32_t id, const char* description, int32_t categoryId, int32_t linearityCode,
                          int32_t directionalityCode, int32_t materialType);
int32_t DbFCountMaterials(int32_t kind, int32_t value, int32_t* count);

// The material list: mode 1 (re)opens the cursor, mode 0 gives the next
// material (13000117 after the last, which closes it; 13000085 while closed).
// name: room for kMaterialNameBuffer bytes.
int32_t DbFGetMaterialList(int32_t mode, char* name, int32_t* id, int32_t* categoryId, int32_t* linearityCode,
                           int32_t* directionalityCode, int32_t* materialType);
int32_t DbFOpenMaterialList();
int32_t DbFNextMaterial(char* name, int32_t* id, int32_t* categoryId, int32_t* linearityCode,
                        int32_t* directionalityCode, int32_t* materialType);
// Closes the cursor without a walk (tests, and a database closed under it).
void DbFMaterialListReset();
