/*
 * Lists the database's composites with the materials they are made of, and re-synthesises the ones
 * that use a modified material. GetAllCompositeConstituents counts the composites, allocates one
 * entry for each and walks the material list to fill them. UpdateCompositesForMatlModify searches
 * such an array for the modified material and passes each user to UpdateCompositePropValues. That
 * calls the function held in g_synthesis, which SetCompositeSynthesis installs. The array and its
 * id lists belong to the caller until FreeCompositeConstituents gets them.
 */
#include "materials/composite_constituents.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "db/fa/fa_status.h"
#include "db/fa/mp/composite_mix.h"
#include "db/fa/mp/laminate.h"
#include "db/fa/mp/material.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kMsgUpdatingComposites = 28003304;
constexpr int32_t kMsgUpdatingComposite = 28003305;
constexpr int32_t kMsgCompositeUpdateFailed = 28003303;
constexpr int32_t kMsgInfo = 1;
constexpr int32_t kMsgError = 4;

struct Synthesis {
  CompositeSynthesis fn = nullptr;
};
Synthesis g_synthesis;

int32_t* allocIds(int32_t n) {
  // At least one id is requested even for n = 0, so a null result can only mean that memory ran
  // out.
  return static_cast<int32_t*>(MemAlloc(kMemCompositeApplication, sizeof(int32_t) * std::max(n, 1), __FILE__, __LINE__));
}

// The distinct constituents of one composite into entry.
int32_t fillConstituents(CompositeConstituentEntry* e) {
  int32_t n = 0;
  int32_t st = 0;
  switch (e->materialType) {
    case 1: st = DbFCountLaminateLayers(e->materialId, &n); break;
    case 2: st = DbFCountMixComponents(e->materialId, &n); break;
    case 3: n = 2; break;
    case 4: n = 1; break;
    default: n = 0; break;
  }
  if (st != 0) return st;
  e->ids = allocIds(n);
  if (!e->ids) return kDbNoMemory;
  switch (e->materialType) {
    case 1: st = DbGetUniqueLamPliesByIds(e->materialId, n, e->ids); break;
    case 2: st = DbGetUniqueMixComponentsByIds(e->materialId, n, e->ids); break;
    case 3: {
      int32_t fibre = 0, matrix = 0;
      st = DbGetCompHalByIds(e->materialId, &fibre, &matrix);
      // The pair is stored in ascending order: fibre 12 and matrix 7 give {7, 12}. When both are
      // material 7 the count drops to 1, so it is listed once.
      e->ids[0] = std::min(fibre, matrix);
      e->ids[1] = std::max(fibre, matrix);
      if (fibre == matrix) n = 1;
      break;
    }
    case 4: st = DbGetCompSfcByIds(e->materialId, e->ids); break;
    default: break;
  }
  e->count = n;
  return st;
}

}  // namespace

int32_t GetAllCompositeConstituents(int32_t* count, CompositeConstituentEntry** entries) {
  *count = 0;
  *entries = nullptr;
  int32_t composites = 0;
  if (int32_t st = DbFCountMaterials(kMaterialKindCategory, kMaterialCategoryComposite, &composites); st != 0)
    return st;
  if (composites == 0) return 0;
  auto* list = static_cast<CompositeConstituentEntry*>(
      MemAlloc(kMemCompositeApplication, sizeof(CompositeConstituentEntry) * composites, __FILE__, __LINE__));
  if (!list) return kDbNoMemory;
  // Zeroing leaves ids null in entries the walk never reaches, which FreeCompositeConstituents
  // relies on.
  std::memset(list, 0, sizeof(CompositeConstituentEntry) * composites);
  *entries = list;

  int32_t st = DbFOpenMaterialList();
  int32_t filled = 0;
  while (st == 0 && filled < composites) {
    char name[kMaterialNameBuffer];
    int32_t id, category, linearity, directionality, type;
    st = DbFNextMaterial(name, &id, &category, &linearity, &directionality, &type);
    // On a failed fetch, continue returns to the loop condition, which ends the walk. A material
    // of another category is passed over without using up an entry.
    if (st != 0 || category != kMaterialCategoryComposite) continue;
    // The entry is counted before it is filled, so a failure in fillConstituents still leaves it
    // within the count that the caller frees.
    CompositeConstituentEntry* e = &list[filled++];
    e->materialId = id;
    e->materialType = type;
    st = fillConstituents(e);
  }
  // A walk stopped early leaves the cursor open for nobody.
  if (st == 0) DbFMaterialListReset();
  *count = filled;
  // Running out of rows is the normal end of the walk. After any other status the entries filled
  // so far stay with the caller.
  return st == kDbNoMoreRows ? 0 : st;
}

void FreeCompositeConstituents(int32_t count, CompositeConstituentEntry* entries) {
  if (!entries) return;
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].ids) MemFree(kMemCompositeApplication, entries[i].ids, __FILE__, __LINE__);
  MemFree(kMemCompositeApplication, entries, __FILE__, __LINE__);
}

int32_t UpdateCompositesForMatlModify(int32_t materialId, int32_t count, const CompositeConstituentEntry* entries,
                                      int32_t* flag) {
  (void)flag;
  std::vector<int32_t> users;
  for (int32_t i = 0; i < count; ++i) {
    const CompositeConstituentEntry& e = entries[i];
    if (e.materialId == materialId || e.materialId == 0) continue;
    if (std::find(e.ids, e.ids + e.count, materialId) != e.ids + e.count) users.push_back(e.materialId);
  }
  if (users.empty()) return 0;
  // std::unique drops only adjacent duplicates, hence the sort: 9, 4, 9 becomes 4, 9, 9 and then
  // 4, 9.
  std::sort(users.begin(), users.end());
  users.erase(std::unique(users.begin(), users.end()), users.end());

  char name[kMaterialNameBuffer] = {};
  DbGetMaterialNameById(materialId, name);
  const char* names[] = {name};
  msgtoformc(kMsgUpdatingComposites, kMsgInfo, 0, nullptr, nullptr, 1, names);
  for (int32_t composite : users) {
    char compositeName[kMaterialNameBuffer] = {};
    DbGetMaterialNameById(composite, compositeName);
    const char* args[] = {compositeName};
    msgtoformc(kMsgUpdatingComposite, kMsgInfo, 0, nullptr, nullptr, 1, args);
    // The first failure ends the loop; composites with higher ids are then not re-synthesised,
    // while earlier ones keep their update.
    if (int32_t st = UpdateCompositePropValues(composite); st != 0) {
      const char* failed[] = {compositeName, name};
      msgtoformc(kMsgCompositeUpdateFailed, kMsgError, 0, nullptr, nullptr, 2, failed);
      return st;
    }
  }
  return 0;
}

int32_t UpdateCompositePropValues(int32_t compositeId) {
  return g_synthesis.fn ? g_synthesis.fn(compositeId) : 0;
}

void SetCompositeSynthesis(CompositeSynthesis synthesis) { g_synthesis.fn = synthesis; }
