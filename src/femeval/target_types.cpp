/*
 * Turns the target-type names of an application region into database type codes. A name is looked
 * up in a fixed table that gives flags and sub-kinds, and each flag and sub-kind pair is then
 * mapped to a code. LbcValidAppRegDbTypes drives the whole path: it fetches a geometry and a FEM
 * name, expands both through LbcFemTargetDbTypes into one list, and pairs each code with a FEM
 * type. An unknown name ends the path with -1 after a message.
 */
#include "femeval/target_types.h"

#include <cstring>
#include <string>

#include "db/fa/lbc/lbc_variables.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kLbcApplicationBase = 26000000;
constexpr int32_t kDatatypeCapacity = 256;

// A subCount of 0 means the flag stands for the whole entity, while a sub-kind of 0 listed in the
// table still counts as one.
struct TargetEntry {
  int32_t flag;
  int32_t subCount;
  int32_t subKinds[4];
};

struct TargetName {
  const char* name;
  int32_t n;
  TargetEntry entries[4];
  int32_t dim;
  int32_t fem;
};

// The order of entries and sub-kinds decides the order of the resulting codes: FEM_SHELL_BNDRY
// yields 124, 154 and ELEM_EDGE_2D yields 154, 124.
const TargetName kTargetNames[] = {
    {"GEO_NODAL", 4, {{4, 0, {}}, {8, 0, {}}, {16, 0, {}}, {32, 0, {}}}, 0, 0},
    {"FEM_NODAL", 1, {{512, 0, {}}}, 0, 1},
    {"GEO_BEAM", 1, {{8, 0, {}}}, 0, 0},
    {"BEAMELEM", 1, {{1024, 0, {}}}, 1, 1},
    {"GEO_SHELL", 1, {{16, 0, {}}}, 0, 0},
    {"GEO_SHELL_BNDRY", 2, {{16, 0, {}}, {8, 1, {5}}}, 0, 0},
    {"SURFACE_EDGE", 1, {{8, 1, {5}}}, 0, 0},
    {"ELEM2D", 1, {{1024, 0, {}}}, 2, 1},
    {"FEM_SHELL_BNDRY", 1, {{1024, 2, {0, 18}}}, 2, 1},
    {"ELEM_EDGE_2D", 1, {{1024, 2, {18, 0}}}, 2, 1},
    {"GEO_SOLID", 1, {{32, 0, {}}}, 0, 0},
    {"GEO_SOLID_BNDRY", 1, {{16, 1, {7}}}, 0, 0},
    {"ELEM3D", 1, {{1024, 0, {}}}, 3, 1},
    {"FEM_SOLID_BNDRY", 1, {{1024, 1, {17}}}, 3, 1},
    {"GEO_ZERO", 1, {{4, 0, {}}}, 0, 0},
    {"ZERODELEM", 1, {{1024, 0, {}}}, 0, 1},
};

// The name of a blank-padded text of length characters, trailing blanks cut.
std::string trimmedName(const char* name, int32_t length) {
  // Reading stops at a terminator or after length characters, whichever comes first; a null name
  // or a negative length reads nothing.
  std::string text(name, name ? strnlen(name, static_cast<size_t>(length > 0 ? length : 0)) : 0);
  // For text of blanks only, the search returns npos, and npos + 1 wraps to 0, so everything is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

extern "C" {

int32_t LBC_TARGET_TYPE_FLAGS(const char* name, const int32_t* length, int32_t* n, int32_t flags[4],
                              int32_t subCounts[4], int32_t subKinds[16], int32_t* dim, int32_t* fem) {
  *n = *dim = *fem = 0;
  // Outputs are cleared before the lookup so that unused entries, and all of them on failure, read
  // as 0.
  std::memset(flags, 0, sizeof(int32_t) * 4);
  std::memset(subCounts, 0, sizeof(int32_t) * 4);
  std::memset(subKinds, 0, sizeof(int32_t) * 16);
  const std::string text = trimmedName(name, *length);
  for (const TargetName& t : kTargetNames) {
    // The whole name must match, including case.
    if (text != t.name) continue;
    *n = t.n;
    for (int32_t i = 0; i < t.n; ++i) {
      flags[i] = t.entries[i].flag;
      subCounts[i] = t.entries[i].subCount;
      // Each entry owns four slots, so the first sub-kind of entry 1 is at subKinds[4].
      for (int32_t k = 0; k < t.entries[i].subCount; ++k) subKinds[4 * i + k] = t.entries[i].subKinds[k];
    }
    *dim = t.dim;
    *fem = t.fem;
    return 0;
  }
  const char* strings[] = {text.c_str()};
  msgtoformc(kLbcUnknownTargetType, 4, kLbcApplicationBase, nullptr, nullptr, 1, strings);
  return -1;
}

void LBC_TARGET_DB_TYPE(const int32_t* flag, const int32_t* subKind, int32_t* code) {
  switch (*flag) {
    case kLbcFlagPoint: *code = 1; break;
    // Sub-kinds refine the code: a curve flag with sub-kind 5 gives 149, with any other value 2.
    case kLbcFlagCurve: *code = *subKind == 5 ? 149 : 2; break;
    case kLbcFlagSurface: *code = *subKind == 7 ? 146 : 3; break;
    case kLbcFlagSolid: *code = 4; break;
    case kLbcFlagNode: *code = 123; break;
    case kLbcFlagElement: *code = *subKind == 17 ? 153 : *subKind == 18 ? 154 : 124; break;
    default: break;
  }
}

void LBC_BASE_DB_TYPE(const int32_t* n, const int32_t* codes, int32_t* baseCodes, int32_t* status) {
  // Codes 149, 7, 155 set slots 0 and 2 to 3 and 124, while slot 1 keeps what the caller had
  // there.
  for (int32_t i = 0; i < *n; ++i) {
    const int32_t c = codes[i];
    if (c == 1 || c == 2 || c == 3 || c == 4 || c == 123 || c == 124)
      baseCodes[i] = c;
    else if (c == 149)
      baseCodes[i] = 3;
    else if (c == 146)
      baseCodes[i] = 4;
    else if (c >= 153 && c <= 157)
      baseCodes[i] = 124;
  }
  *status = 0;
}

}  // extern "C"

int32_t lbc_target_type_flags(const char* name, int32_t* n, int32_t flags[4], int32_t subCounts[4],
                              int32_t subKinds[16], int32_t* dim, int32_t* fem) {
  std::string padded = name ? name : "";
  // Shorter names are filled with blanks to 32 characters; longer ones pass at full length, uncut.
  if (padded.size() < 32) padded.resize(32, ' ');
  const int32_t length = static_cast<int32_t>(padded.size());
  return LBC_TARGET_TYPE_FLAGS(padded.data(), &length, n, flags, subCounts, subKinds, dim, fem);
}

// Serves geometry names as well as FEM names. GEO_NODAL is the longest case, giving 1, 2, 3, 4, so
// dbTypes needs four free slots.
int32_t LbcFemTargetDbTypes(const char* femName, int32_t* count, int32_t* dbTypes) {
  *count = 0;
  int32_t n = 0, flags[4], subCounts[4], subKinds[16], dim = 0, fem = 0;
  if (int32_t st = lbc_target_type_flags(femName, &n, flags, subCounts, subKinds, &dim, &fem); st != 0) return st;
  for (int32_t i = 0; i < n; ++i) {
    if (subCounts[i] == 0) {
      // Sub-kind 0 selects the plain code of the flag. The table uses only flags that
      // LBC_TARGET_DB_TYPE knows, so each slot counted is also written.
      const int32_t none = 0;
      LBC_TARGET_DB_TYPE(&flags[i], &none, &dbTypes[(*count)++]);
    }
    for (int32_t k = 0; k < subCounts[i]; ++k) LBC_TARGET_DB_TYPE(&flags[i], &subKinds[4 * i + k], &dbTypes[(*count)++]);
  }
  return 0;
}

int32_t LbcGeoTargetFemTypes(const char* geoName, int32_t n, const int32_t* dbTypes, int32_t* femTypes) {
  for (int32_t i = 0; i < n; ++i) femTypes[i] = 0;
  // The branches below write slot 0 without a further check, so an empty list must leave here.
  if (n <= 0) return 0;
  const std::string name = geoName ? geoName : "";
  if (name == "GEO_NODAL") {
    for (int32_t i = 0; i < n; ++i) femTypes[i] = 123;
  } else if (name == "GEO_ZERO" || name == "GEO_BEAM" || name == "GEO_SHELL" || name == "GEO_SOLID") {
    // These names expand to a single database type, so slot 0 is the whole list.
    femTypes[0] = 124;
  } else if (name == "GEO_SHELL_BNDRY") {
    for (int32_t i = 0; i < n; ++i) femTypes[i] = dbTypes[i] == 3 ? 124 : dbTypes[i] == 149 ? 154 : 0;
  } else if (name == "GEO_SOLID_BNDRY") {
    femTypes[0] = 153;
  }
  return 0;
}

int32_t LbcValidAppRegDbTypes(int32_t, int32_t lbcType, int32_t category, int32_t targetElemDim, int32_t regionId,
                              int32_t* count, int32_t* dbTypes, int32_t* femTypes) {
  *count = 0;
  char geo[kDatatypeCapacity] = {}, fem[kDatatypeCapacity] = {};
  if (int32_t st = DbGetLbcSelectDatatype(lbcType, category, targetElemDim, regionId, geo, fem); st != 0) return st;
  std::string geoName = geo, femName = fem;
  // The SIDE names are absent from the table and would fail the lookup. SURFACE_EDGE is present
  // but widens here from 149 alone to 3 and 149.
  if (geoName == "GEO_SHELL_SIDE_BNDRY" || geoName == "SURFACE_EDGE") geoName = "GEO_SHELL_BNDRY";
  if (femName == "FEM_SHELL_SIDE_BNDRY" || femName == "ELEM_EDGE_2D") femName = "FEM_SHELL_BNDRY";
  int32_t geoCount = 0, femCount = 0;
  if (int32_t st = LbcFemTargetDbTypes(geoName.c_str(), &geoCount, dbTypes); st != 0) return st;
  // FEM codes are appended behind the geometry codes. With both shell boundary names, dbTypes
  // becomes 3, 149, 124, 154 and femTypes 124, 154, 124, 154.
  if (int32_t st = LbcFemTargetDbTypes(femName.c_str(), &femCount, dbTypes + geoCount); st != 0) return st;
  LbcGeoTargetFemTypes(geoName.c_str(), geoCount, dbTypes, femTypes);
  // Codes from the FEM name are FEM types already and stand for themselves.
  for (int32_t i = geoCount; i < geoCount + femCount; ++i) femTypes[i] = dbTypes[i];
  *count = geoCount + femCount;
  return 0;
}
