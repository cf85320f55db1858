/*
 * Reads composite material definitions from the database: mixtures of constituents, Halpin-Tsai
 * pairs and short-fibre composites. The readers by name resolve the composite through
 * findComposite first and use the material they get as the key of the definition rows; the readers
 * by id are given the material id and look the material up themselves. Database work runs in
 * blocks whose texts also fix the status for a missing row: kDbMaterialNotFound ends the call with
 * that code, while kDbNoRowGoesOn marks an ordinary outcome that the function turns into an empty
 * result or the end of a loop.
 */
#include "db/fa/mp/composite_mix.h"

#include <algorithm>
#include <cstring>

#include "db/fa/fa_status.h"
#include "db/fa/mp/distinct_constituents.h"
#include "db/fa/mp/laminate.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"

namespace {

constexpr int32_t kNameBuffer = 32;

// Copies at most 31 characters so that the terminator fits a 32-byte buffer: a name of 40
// characters keeps its first 31 and ends at out[31], one of 5 ends at out[5]. Bytes behind the
// terminator keep their old content.
void copyName(const KdbString& s, char* out) {
  const size_t n = std::min<size_t>(s.length(), kNameBuffer - 1);
  std::memcpy(out, s.c_str(), n);
  out[n] = '\0';
}

// The composite by name: 100 gives 13000120.
int32_t findComposite(const char* source, const char* name, KdbRef<Material>& m) {
  // Not static, unlike the texts in the functions below: source differs by caller, and a static
  // object would keep the one of the first call.
  const DbBlockTexts texts{.source = source, .line = 30, .abortText = "DbAbort during select - material",
                           .alertText = nullptr, .notFound = kDbMaterialNotFound};
  return DbRunBlock(texts, [&](DbChain& c) {
    KeyStructure k(*Materialname::key);
    Materialname(k).set_name(name);
    c.then([&] { return Db::m_current->lookup(k, &m); });
  });
}

}  // namespace

// Works in two steps per row: one block fetches the numbers and a handle to the constituent, a
// second one looks up its name. The three output arrays share the index taken. Reading stops
// without a special status at maxConstituents, so a completely filled result does not tell whether
// more rows exist.
int32_t DbGetMixMaterial(const char* mixtureName, int32_t maxConstituents, char* names, float* volFractions,
                         float* orientations) {
  constexpr const char* kSource = "db/fa/mp/gtcmpmix";
  KdbRef<Material> mix;
  if (int32_t st = findComposite(kSource, mixtureName, mix); st != 0) return st;

  static const DbBlockTexts openTexts{.source = kSource, .line = 50, .abortText = "DbAbort during open cursor",
                                      .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  BaseIter it;
  int32_t st = DbRunBlock(openTexts, [&](DbChain& c) {
    KeyStructure k(*MixComponentm_cS::key);
    MixComponentm_cS(k).set_material(mix);
    // Only the material is set in the key, and the 1 restricts the match to that leading field, so
    // the iterator covers the rows of this mixture whatever their constituent.
    c.then([&] { return Db::m_current->partialLookup(k, 1, &it); });
  });
  // A mixture without rows is no error at this point; the loop then takes nothing and the last
  // line gives the status for it.
  if (st != 0 && st != kDbNoRowGoesOn) return st;

  static const DbBlockTexts fetchTexts{.source = kSource, .line = 65, .abortText = "DbAbort during fetch",
                                       .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  static const DbBlockTexts nameTexts{.source = kSource, .line = 80, .abortText = "DbAbort during select - material",
                                      .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  int32_t taken = 0;
  while (taken < maxConstituents) {
    // Declared outside both blocks because the fetch block fills it and the name block reads it,
    // while row ends with the fetch block.
    InstanceHandle constituent;
    bool got = false;
    st = DbRunBlock(fetchTexts, [&](DbChain& c) {
      KdbRef<MixComponent> row;
      c.then([&] { return it.next(&row); });
      c.apply([&] {
        got = true;
        constituent = row.componentMaterial();
        volFractions[taken] = row.volFraction();
        // Three values per constituent, stored one after the other: the third one (taken = 2)
        // fills orientations[6] to [8] and volFractions[2].
        orientations[3 * taken] = row.orientation1();
        orientations[3 * taken + 1] = row.orientation2();
        orientations[3 * taken + 2] = row.orientation3();
      });
    });
    if (st != 0 && st != kDbNoRowGoesOn) return st;
    // The end of the rows comes back as kDbNoRowGoesOn, which the status test above lets pass; got
    // is what stops the loop.
    if (!got) break;
    st = DbRunBlock(nameTexts, [&](DbChain& c) {
      KdbRef<Material> m;
      int64_t id = 0;
      c.then([&] { return constituent.getInt(*Material::a_id, &id); });
      c.then([&] { return Material::lookup(m, static_cast<int32_t>(id), Db::m_current); });
      c.apply([&] {
        char* entry = names + static_cast<size_t>(taken) * kPlyNameWidth;
        const KdbString n = m.name();
        // The blanks must go in before the name, which then overwrites the front of the entry. No
        // terminator is written and longer names are cut at kPlyNameWidth, so readers have to go
        // by the width and not look for a zero byte.
        std::memset(entry, ' ', kPlyNameWidth);
        std::memcpy(entry, n.c_str(), std::min<size_t>(n.length(), kPlyNameWidth));
      });
    });
    if (st != 0 && st != kDbNoRowGoesOn) return st;
    ++taken;
  }
  it.empty();
  // A maxConstituents of zero or less also ends here with kDbNothingRead, as the loop never runs.
  return taken == 0 ? kDbNothingRead : 0;
}

// An unknown composite name and a known material without a Halpin-Tsai definition both give
// kDbMaterialNotFound, so the caller cannot tell them apart by the status. The outputs are written
// in the last step only, after the definition was found.
int32_t DbGetHalpinTsaiMaterial(const char* compositeName, int16_t* iopt, char* fibreName, char* matrixName,
                                float* fibreVolFraction, float* matrixVolFraction, int32_t* theory,
                                int16_t* override, float* aspectRatios, float* empiricalFactors) {
  constexpr const char* kSource = "db/fa/mp/gtcmphal";
  KdbRef<Material> m;
  if (int32_t st = findComposite(kSource, compositeName, m); st != 0) return st;
  static const DbBlockTexts texts{.source = kSource, .line = 40, .abortText = "DbAbort during select - halpin_tsai",
                                  .alertText = nullptr, .notFound = kDbMaterialNotFound};
  return DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<HalpinTsai> h;
    c.then([&] { return HalpinTsai::lookup(h, m, Db::m_current); });
    c.apply([&] {
      *iopt = h.iopt();
      copyName(h.fiberMaterial().name(), fibreName);
      copyName(h.matrixMaterial().name(), matrixName);
      *fibreVolFraction = h.fiberVolFraction();
      *matrixVolFraction = h.matrixVolFraction();
      *theory = h.theory();
      *override = h.override();
      aspectRatios[0] = h.aspectRatio1();
      aspectRatios[1] = h.aspectRatio2();
      const auto factors = h.empiricalFactors();
      // The caller's array must hold nine floats; the count is fixed here and not passed in.
      for (int32_t i = 0; i < 9; ++i) empiricalFactors[i] = factors.get(i);
    });
  });
}

// Reads the definition first and the name of its constituent in a second block. The numbers are
// therefore already stored when the name lookup runs, and they stay filled whatever it gives.
int32_t DbGetShortFiberMaterial(const char* compositeName, char* constituentName, int32_t* numberDimensions,
                                int32_t* numberIterations, float* thetaAv, float* sigTheta, float* phiAv,
                                float* sigPhi, float* rho) {
  constexpr const char* kSource = "db/fa/mp/gtcmpsfc";
  KdbRef<Material> m;
  if (int32_t st = findComposite(kSource, compositeName, m); st != 0) return st;
  static const DbBlockTexts texts{.source = kSource, .line = 40,
                                  .abortText = "DbAbort during select - short_fiber, material",
                                  .alertText = nullptr, .notFound = kDbMaterialNotFound};
  int32_t constituentId = 0;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<ShortFiber> s;
    c.then([&] { return ShortFiber::lookup(s, m, Db::m_current); });
    c.apply([&] {
      // A null reference has no id to ask for, so 0 stands for no constituent.
      constituentId = s.componentMaterial_is_null() ? 0 : s.componentMaterial().id();
      *numberDimensions = s.numberDimensions();
      *numberIterations = s.numberIterations();
      *thetaAv = s.thetaAv();
      *sigTheta = s.sigTheta();
      *phiAv = s.phiAv();
      *sigPhi = s.sigPhi();
      *rho = s.rho();
    });
  });
  if (st != 0) return st;
  static const DbBlockTexts nameTexts{.source = kSource, .line = 60, .abortText = "DbAbort during select - material",
                                      .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  // Zero-filled, so the 32 bytes copied out below are the name followed by zeros only.
  char local[kNameBuffer] = {};
  st = DbRunBlock(nameTexts, [&](DbChain& c) {
    KdbRef<Material> constituent;
    c.then([&] { return Material::lookup(constituent, constituentId, Db::m_current); });
    c.apply([&] { copyName(constituent.name(), local); });
  });
  // A constituent id without a material row still counts as success; constituentName then keeps
  // what the caller had in it.
  if (st == kDbNoRowGoesOn) return 0;
  // The name is handed over only when the last SQL code is exactly 0. The copy takes the full
  // buffer size even for a short name, so the caller's buffer needs all 32 bytes.
  if (st == 0 && DbLastSqlCode == 0) std::memcpy(constituentName, local, kNameBuffer);
  return st;
}

// Both ids are cleared before the lookups, so an unknown material and one without a Halpin-Tsai
// definition give the same answer: status 0 with ids 0 and 0. A single missing reference leaves
// just its own id at 0.
int32_t DbGetCompHalByIds(int32_t materialId, int32_t* fibreId, int32_t* matrixId) {
  static const DbBlockTexts texts{.source = "db/fa/mp/DbGetCompHalByIds", .line = 30,
                                  .abortText = "DbAbort during get - halpin_tsai",
                                  .alertText = "DbAlert during get - halpin_tsai", .notFound = kDbNoRowGoesOn};
  *fibreId = 0;
  *matrixId = 0;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Material> m;
    KdbRef<HalpinTsai> h;
    c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
    // Needs m from the step before, so the order of the two lookups matters.
    c.then([&] { return HalpinTsai::lookup(h, m, Db::m_current); });
    c.apply([&] {
      *fibreId = h.fiberMaterial_is_null() ? 0 : h.fiberMaterial().id();
      *matrixId = h.matrixMaterial_is_null() ? 0 : h.matrixMaterial().id();
    });
  });
  return st == kDbNoRowGoesOn ? 0 : st;
}

// Same pattern as DbGetCompHalByIds: the id is cleared first and a missing row becomes status 0
// with id 0.
int32_t DbGetCompSfcByIds(int32_t materialId, int32_t* constituentId) {
  static const DbBlockTexts texts{.source = "db/fa/mp/DbGetCompSfcByIds", .line = 30,
                                  .abortText = "DbAbort during get - short_fiber",
                                  .alertText = "DbAlert during get - short_fiber", .notFound = kDbNoRowGoesOn};
  *constituentId = 0;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Material> m;
    KdbRef<ShortFiber> s;
    c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
    c.then([&] { return ShortFiber::lookup(s, m, Db::m_current); });
    c.apply([&] { *constituentId = s.componentMaterial_is_null() ? 0 : s.componentMaterial().id(); });
  });
  // A positive code other than 100 is a warning, and an id read under it is dropped. Code 100
  // means no row, where the id is still 0 from the start.
  if (DbLastSqlCode > 0 && DbLastSqlCode != 100) *constituentId = 0;
  return st == kDbNoRowGoesOn ? 0 : st;
}

// Shares its template with other constituent tables; the arguments choose the mixture rows and
// their key by material.
int32_t DbGetUniqueMixComponentsByIds(int32_t materialId, int32_t maxCount, int32_t* ids) {
  static const DbBlockTexts texts{.source = "db/fa/mp/DbGetCompMixByIds", .line = 40,
                                  .abortText = "DbAbort in DbGetUniqueMixComponentsByIds during fetch",
                                  .alertText = "DbAlert in DbGetUniqueMixComponentsByIds during fetch",
                                  .notFound = kDbNoRowGoesOn};
  return uniqueConstituentIds<MixComponent, MixComponentm_cS>(texts, materialId, maxCount, ids);
}

// Counts rows, not different materials: a mixture whose three rows name one constituent twice
// gives 3. An unknown material gives 0 with status 0.
int32_t DbFCountMixComponentRows(int32_t materialId, int32_t* count) {
  static const DbBlockTexts texts{.source = "db/fa/mp/fcntmatl", .line = 160,
                                  .abortText = "DbAbort during count - mix_component",
                                  .alertText = "DbAlert during count - mix_component", .notFound = kDbNoRowGoesOn};
  *count = 0;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Material> m;
    KeyStructure k(*MixComponentm_cS::key);
    BaseIter it;
    c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
    // Has to wait for the lookup, because the key takes the found material and not its id.
    c.apply([&] { MixComponentm_cS(k).set_material(m); });
    c.then([&] { return Db::m_current->partialLookup(k, 1, &it); });
    c.apply([&] { *count = it.getCount(); });
  });
  return st == kDbNoRowGoesOn ? 0 : st;
}

// Unlike DbFCountMixComponentRows, a constituent is meant to count once here however many rows
// name it.
int32_t DbFCountMixComponents(int32_t materialId, int32_t* count) {
  static const DbBlockTexts texts{.source = "db/fa/mp/fcntmatl", .line = 180,
                                  .abortText = "DbAbort during count - mix_component",
                                  .alertText = "DbAlert during count - mix_component", .notFound = kDbNoRowGoesOn};
  return countDistinctConstituents<MixComponent, MixComponentm_cS>(texts, materialId, count);
}
