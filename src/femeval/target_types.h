#pragma once
// Target types of application regions: the geometry and FEM target-type
// names of a Load/BC type's region turned into entity-kind flags, database
// type codes and the FEM types each geometric type resolves to.
#include <cstdint>

// Entity-kind flags and sub-kinds of the parsed names.
inline constexpr int32_t kLbcFlagPoint = 4;
inline constexpr int32_t kLbcFlagCurve = 8;
inline constexpr int32_t kLbcFlagSurface = 16;
inline constexpr int32_t kLbcFlagSolid = 32;
inline constexpr int32_t kLbcFlagNode = 512;
inline constexpr int32_t kLbcFlagElement = 1024;
inline constexpr int32_t kLbcUnknownTargetType = 26002120;

extern "C" {

// A blank-padded name of length characters into at most 4 entries, each a
// flag with up to 4 sub-kinds (subKinds entry-major, 4 a row), the element
// dimension the name implies and 1 for FEM names. -1 after message 26002120
// for a name not in the table (outputs then 0).
int32_t LBC_TARGET_TYPE_FLAGS(const char* name, const int32_t* length, int32_t* n, int32_t flags[4],
                              int32_t subCounts[4], int32_t subKinds[16], int32_t* dim, int32_t* fem);
// The database type code of a flag and sub-kind; an unknown flag leaves
// code as it was.
void LBC_TARGET_DB_TYPE(const int32_t* flag, const int32_t* subKind, int32_t* code);
// Each code folded to its base kind (3 for 149, 4 for 146, 124 for 153 to
// 157); other codes leave their slot as it was. status 0.
void LBC_BASE_DB_TYPE(const int32_t* n, const int32_t* codes, int32_t* baseCodes, int32_t* status);

}  // extern "C"

// The value-passing form of LBC_TARGET_TYPE_FLAGS for a terminated name.
int32_t lbc_target_type_flags(const char* name, int32_t* n, int32_t flags[4], int32_t subCounts[4],
                              int32_t subKinds[16], int32_t* dim, int32_t* fem);

// The database types a target-type name stands for, entry by entry (one
// per sub-kind); no name gives more than 4. 0 or -1 for an unknown name.
int32_t LbcFemTargetDbTypes(const char* femName, int32_t* count, int32_t* dbTypes);
// The FEM type each of the n database types of a geometry name resolves
// to; 0 for a name or a type outside the list. Always 0.
int32_t LbcGeoTargetFemTypes(const char* geoName, int32_t n, const int32_t* dbTypes, int32_t* femTypes);
// The valid database types of a Load/BC type's region (those of its
// geometry name, then those of its FEM name) with their FEM types. 0, the
// failure of the data-type lookup, or -1 for an unknown name. No two
// names give more than 8.
int32_t LbcValidAppRegDbTypes(int32_t lbcId, int32_t lbcType, int32_t category, int32_t targetElemDim,
                              int32_t regionId, int32_t* count, int32_t* dbTypes, int32_t* femTypes);
