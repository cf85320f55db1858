/*
 * Carries a change in one material through the composites built on it. GetAllCompositeConstituents
 * first lists every composite with its distinct constituents; UpdateCompositesForMatlModify then
 * searches that list for users of the changed material, rewrites their stored properties and
 * repeats the search for each of them. A rewrite reads the composite's definition from the
 * database, synthesises a new record and stores the words that are set. The chain of materials
 * being updated is kept in shared state, so that a composite containing itself through others
 * cannot recurse without end. The list is released with FreeCompositeConstituents.
 */
#include "materials/util/comp/composite_update.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/fa/fa_status.h"
#include "db/fa/mp/composite_mix.h"
#include "db/fa/mp/laminate.h"
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "materials/util/comp/composite_synthesis.h"
#include "materials/util/comp/material_messages.h"
#include "materials/util/comp/tracked_array.h"
#include "materials/util/material_matrix.h"
#include "materials/util/record_words.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/strings/padded_text.h"

namespace {

constexpr int32_t kMsgInfo = 1;
constexpr int32_t kMsgFailed = 3;
constexpr int32_t kLaminateWordPlies = 40;
constexpr int32_t kLaminateWordThickness = 39;
constexpr int32_t kPlyName = 32;

// The synthesis a test put in place, and the composites whose dependents
// are being updated on the way down from the modified material.
struct UpdateState {
  // While this is null, the built-in synthesis for the material type is used.
  CompositeSynthesis synthesis = nullptr;
  std::vector<int32_t> path;
};
// There is one state for the whole process, so nested updates see the same path.
UpdateState g_update;

// One material on the path for the life of the object.
struct PathStep {
  // Pushing and popping with the scope keeps the path right on every return, early ones included.
  explicit PathStep(int32_t id) { g_update.path.push_back(id); }
  ~PathStep() { g_update.path.pop_back(); }
  PathStep(const PathStep&) = delete;
  PathStep& operator=(const PathStep&) = delete;
};

bool onPath(int32_t id) {
  return std::find(g_update.path.begin(), g_update.path.end(), id) != g_update.path.end();
}

// The lookup status is ignored; the zeroed buffer yields an empty name if nothing is written to
// it.
std::string nameOf(int32_t id) {
  char name[kMaterialNameBuffer] = {};
  DbGetMaterialNameById(id, name);
  return name;
}

// The sorted distinct ids without a leading 0 into out; their count.
int32_t distinctIds(const int32_t* ids, int32_t n, int32_t* out) {
  // Sorting brings duplicates together for unique and puts a 0 in front of positive ids. For
  // example 5, 0, 3, 5 becomes 0, 3, 5, 5, then 0, 3, 5, and finally 3, 5 with a count of 2. The
  // input order is untouched, as it has to match the plies; out needs room for n ids.
  std::copy(ids, ids + n, out);
  std::sort(out, out + n);
  int32_t m = static_cast<int32_t>(std::unique(out, out + n) - out);
  if (m > 0 && out[0] == 0) {
    std::copy(out + 1, out + m, out);
    --m;
  }
  return m;
}

int32_t idsOf(const char* names, int32_t count, int32_t* ids);

// A laminate's record from its stored layers and its words 39 and 40.
int32_t synthesiseLaminate(int32_t c, float* record) {
  float plies = 0.0f, h = 0.0f;
  if (int32_t st = DbGetMatlPropValByPropWordOpt(c, kLaminateWordPlies, &plies); st != 0) return st;
  // An unset word is a special bit pattern and not a count, so it is tested before the conversion
  // and treated as no plies.
  const int32_t p = MAT_IS_UNSET(&plies) ? 0 : static_cast<int32_t>(plies);
  if (p <= 0) return 1;
  if (int32_t st = DbGetMatlPropValByPropWordOpt(c, kLaminateWordThickness, &h); st != 0) return st;
  TrackedArray<char> names(p * kPlyName);
  TrackedArray<float> thicknesses(p), angles(p);
  TrackedArray<int32_t> ids(p), distinct(p);
  if (!names.p || !thicknesses.p || !angles.p || !ids.p || !distinct.p) return kDbNoMemory;
  // The names are fixed fields of 32 characters, so blanks are what an unwritten field should
  // contain.
  std::memset(names.p, ' ', static_cast<size_t>(p) * kPlyName);
  int32_t convention = 0;
  float offset = 0.0f;
  int16_t offsetFlag = 0;
  if (int32_t st = DbGetCompLamLayers(nameOf(c).c_str(), p, names.p, thicknesses.p, angles.p, &convention, &offset,
                                      &offsetFlag);
      st != 0)
    return st;
  if (int32_t st = idsOf(names.p, p, ids.p); st != 0) return st;
  const int32_t m = distinctIds(ids.p, p, distinct.p);
  // This happens when every ply id is 0, which leaves no material to fetch.
  if (m == 0) return 1;
  return MatLamSynthCompositeProps(c, 1, ids.p, p, distinct.p, m, h, thicknesses.p, angles.p, offset, record);
}

// The ids of count blank-padded names; a failed lookup's status.
int32_t idsOf(const char* names, int32_t count, int32_t* ids) {
  for (int32_t i = 0; i < count; ++i) {
    char name[kPlyName + 1];
    // The copy adds the terminator the lookup needs, since a stored field that fills all 32
    // characters has none.
    utlFStrToCStr(kPlyName, kPlyName, names + static_cast<size_t>(i) * kPlyName, name);
    if (int32_t st = DbFGetMaterialIdFromName(name, &ids[i]); st != 0) return st;
  }
  return 0;
}

// A mixture's record from its stored components.
int32_t synthesiseMixture(int32_t c, float* record) {
  int32_t p = 0;
  if (int32_t st = DbFCountMixComponentRows(c, &p); st != 0) return st;
  if (p <= 0) return 1;
  TrackedArray<char> names(p * kPlyName);
  // Each component has one fraction but three orientation angles, hence 3 * p.
  TrackedArray<float> fractions(p), orientations(3 * p);
  TrackedArray<int32_t> ids(p), distinct(p);
  if (!names.p || !fractions.p || !orientations.p || !ids.p || !distinct.p) return kDbNoMemory;
  std::memset(names.p, ' ', static_cast<size_t>(p) * kPlyName);
  if (int32_t st = DbGetMixMaterial(nameOf(c).c_str(), p, names.p, fractions.p, orientations.p); st != 0) return st;
  if (int32_t st = idsOf(names.p, p, ids.p); st != 0) return st;
  const int32_t m = distinctIds(ids.p, p, distinct.p);
  if (m == 0) return 1;
  return MatMixSynthCompositeProps(c, 2, ids.p, p, distinct.p, m, fractions.p, orientations.p, record);
}

int32_t synthesiseHalpinTsai(int32_t c, float* record) {
  int16_t code = 0, override = 0;
  char fibre[kPlyName] = {}, matrix[kPlyName] = {};
  float vf = 0.0f, vm = 0.0f, ratios[2] = {}, factors[9] = {};
  int32_t theory = 0, fibreId = 0, matrixId = 0;
  // Code and override are stored as 16-bit values and widen to 32 bits in the synthesis call. The
  // factors read here matter only when override is non-zero; otherwise the synthesis replaces them
  // in this local array, and the stored ones stay as they are.
  if (int32_t st = DbGetHalpinTsaiMaterial(nameOf(c).c_str(), &code, fibre, matrix, &vf, &vm, &theory, &override,
                                           ratios, factors);
      st != 0)
    return st;
  if (int32_t st = DbFGetMaterialIdFromName(fibre, &fibreId); st != 0) return st;
  if (int32_t st = DbFGetMaterialIdFromName(matrix, &matrixId); st != 0) return st;
  return MatHalSynthCompositeProps(c, 3, fibreId, matrixId, code, theory, override, vf, vm, ratios, factors, record);
}

int32_t synthesiseShortFibre(int32_t c, float* record) {
  char unimat[kPlyName] = {};
  int32_t dimensions = 0, iterations = 0, unimatId = 0;
  float thetaAv = 0.0f, sigTheta = 0.0f, phiAv = 0.0f, sigPhi = 0.0f, rho = 0.0f;
  if (int32_t st = DbGetShortFiberMaterial(nameOf(c).c_str(), unimat, &dimensions, &iterations, &thetaAv, &sigTheta,
                                           &phiAv, &sigPhi, &rho);
      st != 0)
    return st;
  if (int32_t st = DbFGetMaterialIdFromName(unimat, &unimatId); st != 0) return st;
  return MatSfcSynthCompositeProps(c, 4, unimatId, dimensions, iterations, thetaAv, sigTheta, phiAv, sigPhi, rho,
                                   record);
}

// Step one of the update for composite c: its new record written as its
// property values. 13000210 when memory runs out; the failure is posted.
int32_t rewrite(int32_t a, int32_t c, int32_t type, int32_t* depth, int32_t n,
                const CompositeConstituentEntry* entries, bool* noMemory) {
  TrackedArray<float> record(kMatRecordWords), values(kMatRecordWords);
  TrackedArray<int32_t> words(kMatRecordWords), fields(kMatRecordWords);
  if (!record.p || !values.p || !words.p || !fields.p) {
    *noMemory = true;
    return kDbNoMemory;
  }
  // Both names are read before the work starts, because the progress message and the failure
  // message need them.
  const std::string changed = nameOf(a), composite = nameOf(c);
  matShowTwoNames(kMsgUpdatingComposite, kMsgInfo, changed.c_str(), composite.c_str(), nullptr);
  int32_t st = UpdateCompositePropValues(c, type, record.p);
  if (st == 0) {
    // The set words are packed to the front of three parallel arrays: if only words 1 and 7 are
    // set, words holds 1, 7 and k is 2. Unset words are left out of the modification.
    int32_t k = 0;
    // A word is kept by its bits, never by comparing it as a real.
    for (int32_t w = 1; w <= kMatRecordWords; ++w) {
      if (MAT_IS_UNSET(&record.p[w - 1])) continue;
      words.p[k] = w;
      fields.p[k] = 0;
      values.p[k] = record.p[w - 1];
      ++k;
    }
    st = DbFModifyMaterialPropValues(c, words.p, fields.p, values.p, k, depth, n, entries);
  }
  // Running out of memory is flagged apart from the status, because the caller goes on to the next
  // composite after other failures but stops after this one.
  if (st == kDbNoMemory) *noMemory = true;
  if (st != 0) matShowTwoNames(kMsgCompositeUpdateFailed, kMsgFailed, changed.c_str(), composite.c_str(), nullptr);
  return st;
}

int32_t* allocIds(int32_t n) {
  // At least one element is requested, so that a composite without constituents is not mistaken
  // for a failed allocation.
  return static_cast<int32_t*>(MemAlloc(kMemCompositeApplication, sizeof(int32_t) * std::max(n, 1), __FILE__, __LINE__));
}

// The distinct constituents of one composite into entry.
int32_t fillConstituents(CompositeConstituentEntry* e) {
  int32_t n = 0;
  int32_t st = 0;
  // The first switch finds how many ids are needed and the second fills them, as the array must
  // exist before the database writes to it. An unknown type gets an empty list.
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
      // The pair is put in ascending order, and a composite with the same fibre and matrix counts
      // one constituent, although the array still has room for two.
      e->ids[0] = std::min(fibre, matrix);
      e->ids[1] = std::max(fibre, matrix);
      if (fibre == matrix) n = 1;
      break;
    }
    case 4: st = DbGetCompSfcByIds(e->materialId, e->ids); break;
    default: break;
  }
  // The count is set only once ids exists; after an earlier return it keeps the 0 from the cleared
  // list.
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
  // Clearing the list lets it be freed after a partial fill, because entries not reached have null
  // ids.
  std::memset(list, 0, sizeof(CompositeConstituentEntry) * composites);
  *entries = list;

  int32_t st = DbFOpenMaterialList();
  int32_t filled = 0;
  // The bound on filled protects the list if the walk yields more composites than were counted.
  // Running out of rows also ends the loop, and the last line turns that status into success.
  while (st == 0 && filled < composites) {
    char name[kMaterialNameBuffer];
    int32_t id, category, linearity, directionality, type;
    st = DbFNextMaterial(name, &id, &category, &linearity, &directionality, &type);
    if (st != 0 || category != kMaterialCategoryComposite) continue;
    // The entry is counted before its constituents are fetched, so if that fails the caller still
    // receives it and can free its ids. The list therefore has to be released after an error too.
    CompositeConstituentEntry* e = &list[filled++];
    e->materialId = id;
    e->materialType = type;
    st = fillConstituents(e);
  }
  // A walk stopped early leaves the cursor open for nobody.
  if (st == 0) DbFMaterialListReset();
  *count = filled;
  return st == kDbNoMoreRows ? 0 : st;
}

void FreeCompositeConstituents(int32_t count, CompositeConstituentEntry* entries) {
  if (!entries) return;
  // The id arrays go first, because their pointers are stored in the list itself.
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].ids) MemFree(kMemCompositeApplication, entries[i].ids, __FILE__, __LINE__);
  MemFree(kMemCompositeApplication, entries, __FILE__, __LINE__);
}

// Direct users are rewritten first and their own users after them, level by level down each
// branch. If 20 contains 10 and 30 contains 20, a change of 10 rewrites 20 and then 30. The
// entries are only read, so one list serves the whole recursion. The outermost call must pass a
// depth of 0.
int32_t UpdateCompositesForMatlModify(int32_t materialId, int32_t count, const CompositeConstituentEntry* entries,
                                      int32_t* depth) {
  // The outermost update starts a new path.
  if (*depth == 0) g_update.path.clear();
  // The material joins the path before the search, so it is passed over as a user at all deeper
  // levels.
  PathStep step(materialId);

  std::vector<std::pair<int32_t, int32_t>> users;  // id, materialType
  for (int32_t i = 0; i < count; ++i) {
    const CompositeConstituentEntry& e = entries[i];
    // Only materials on the current path are skipped. A composite reached through two branches is
    // rewritten in each, while a cycle stops at the first repeat.
    if (e.materialId == materialId || e.materialId == 0 || onPath(e.materialId)) continue;
    if (std::find(e.ids, e.ids + e.count, materialId) != e.ids + e.count) users.emplace_back(e.materialId, e.materialType);
  }
  if (users.empty()) return 0;
  std::sort(users.begin(), users.end());
  // Two entries with the same id would otherwise cause the same rewrite twice; sorting has placed
  // them side by side.
  users.erase(std::unique(users.begin(), users.end(),
                          [](const auto& x, const auto& y) { return x.first == y.first; }),
              users.end());
  matShowText(kMsgUpdatingComposites, kMsgInfo, nameOf(materialId).c_str());

  int32_t status = 0;
  // All users at this level are finished before the descent, because composites further down may
  // combine several of them and read their stored properties. A failure is remembered while the
  // rest continue, so the last non-zero status is returned.
  for (const auto& [c, type] : users) {
    bool noMemory = false;
    if (int32_t st = rewrite(materialId, c, type, depth, count, entries, &noMemory); st != 0) status = st;
    if (noMemory) return kDbNoMemory;
  }
  // The depth is raised only around the descent and restored after it, so the caller finds its
  // value unchanged. The early return for memory comes before the increment and keeps this true.
  ++*depth;
  for (const auto& user : users)
    if (int32_t st = UpdateCompositesForMatlModify(user.first, count, entries, depth); st != 0) status = st;
  --*depth;
  return status;
}

int32_t UpdateCompositePropValues(int32_t compositeId, int32_t materialType, float* record) {
  // Every word starts unset, so those the synthesis does not write are recognised and skipped when
  // the record is stored.
  matrec::setUnset(record, 1, kMatRecordWords);
  // A replacement takes over for all types, including those the switch would refuse with 1.
  if (g_update.synthesis) return g_update.synthesis(compositeId, materialType, record);
  switch (materialType) {
    case 1: return synthesiseLaminate(compositeId, record);
    case 2: return synthesiseMixture(compositeId, record);
    case 3: return synthesiseHalpinTsai(compositeId, record);
    case 4: return synthesiseShortFibre(compositeId, record);
    default: return 1;
  }
}

// Passing null brings back the built-in synthesis; the setting holds until the next call.
void SetCompositeSynthesis(CompositeSynthesis synthesis) { g_update.synthesis = synthesis; }
