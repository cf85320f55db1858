/*
 * Records which constitutive models a material uses and reads those records back. Both creating
 * functions check the material and then the model id against the catalogue before they insert, so
 * an unknown id ends with its own status code. The count and the read both go through
 * openDefinitions and hence see the same rows; a caller counts first, sizes its array and then
 * reads.
 */
#include "db/fa/mp/constitutive_models.h"

#include <vector>

#include "db/fa/fa_status.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"

namespace {

// The material by id: a non-negative code other than success is 13000120.
int32_t findMaterial(const char* source, KdbRef<Material>& m, int32_t materialId) {
  // Has no notFound entry, because the body works out that status itself from the result of the
  // lookup.
  const DbBlockTexts texts{.source = source, .line = 30, .abortText = "DbAbort during select - material",
                           .alertText = nullptr};
  return DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    const KdbResult r = c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
    // Code 100 for a missing row gives kDbMaterialNotFound. A negative code yields 0 from the
    // body, which leaves the error to the block.
    return r != KdbResult::Success && r.SQLCode() >= 0 ? kDbMaterialNotFound : 0;
  });
}

// Rows of the catalogue with the model id, over every analysis code.
int32_t countModels(const char* source, int32_t modelId, int32_t* rows) {
  const DbBlockTexts texts{.source = source, .line = 45, .abortText = "DbAbort during select - constitutive_model",
                           .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  *rows = 0;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KeyStructure k(*ConstitutiveModelid_ac::key);
    // The analysis code, the other part of the key, stays unset. A model listed for three codes
    // therefore gives 3 rows, and callers only test for zero.
    ConstitutiveModelid_ac(k).set_id(modelId);
    BaseIter it;
    c.then([&] { return Db::m_current->partialLookup(k, 1, &it); });
    c.apply([&] { *rows = it.getCount(); });
  });
  return st == kDbNoRowGoesOn ? 0 : st;
}

// Opens the model definitions of a material into it.
void openDefinitions(DbChain& c, int32_t materialId, BaseIter& it) {
  // These are locals captured by reference, so the steps must run while this function is active; a
  // chain that queued them for later would use dead objects. The iterator belongs to the caller
  // and may outlive the block.
  KdbRef<Material> m;
  KeyStructure k(*MatlConstModelm_cm::key);
  c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
  c.apply([&] { MatlConstModelm_cm(k).set_material(m); });
  c.then([&] { return Db::m_current->partialLookup(k, 1, &it); });
}

}  // namespace

// The material is checked before the loop, so an unknown one is reported even when count is 0.
// Each model is checked right before its own insert, not all of them up front, which is why rows
// may have to be taken back.
int32_t DbCreateMatlConstModelDefn(int32_t materialId, const int32_t* modelIds, int32_t count) {
  constexpr const char* kSource = "db/fa/mp/crmtcndf";
  static const DbBlockTexts insertTexts{.source = kSource, .line = 70,
                                        .abortText = "DbAbort during insert - matl_const_model_defn",
                                        .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  static const DbBlockTexts removeTexts{.source = kSource, .line = 80,
                                        .abortText = "DbAbort during delete - matl_const_model_defn",
                                        .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  KdbRef<Material> m;
  if (int32_t st = findMaterial(kSource, m, materialId); st != 0) return st;

  // The rows of this call, removed again when a later model is unknown, so
  // that the work of earlier calls stays.
  std::vector<InstanceHandle> inserted;
  for (int32_t i = 0; i < count; ++i) {
    int32_t rows = 0;
    if (int32_t st = countModels(kSource, modelIds[i], &rows); st != 0) return st;
    // With the ids 5, 7, 9 and 9 unknown, the rows for 5 and 7 are already in the table; both are
    // removed here before the call gives kDbModelNotFound.
    if (rows == 0) {
      for (InstanceHandle& row : inserted) {
        int32_t st = DbRunBlock(removeTexts, [&](DbChain& c) { c.then([&] { return row.remove(); }); });
        // A row that is already gone does not stop the removal of the others.
        if (st != 0 && st != kDbNoRowGoesOn) return st;
      }
      return kDbModelNotFound;
    }
    int32_t st = DbRunBlock(insertTexts, [&](DbChain& c) {
      KdbRef<MatlConstModel> row;
      c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
      c.then([&] { return MatlConstModel::insert(row, m, modelIds[i], Db::m_current); });
      // Runs only after a successful insert, so the list holds exactly the rows that may need
      // removal.
      c.apply([&] { inserted.push_back(row); });
    });
    if (st != 0 && st != kDbNoRowGoesOn) return st;
  }
  return 0;
}

// Nothing is inserted until both checks have passed; if material and model are both unknown, the
// material's status is the one returned. options is read up to index 4 without a length check.
int32_t DbCreateConstitutiveModelsSpecified(int32_t materialId, int32_t modelId, const int32_t* options,
                                            int16_t activeFlag) {
  constexpr const char* kSource = "db/fa/mp/crcnmdsp";
  static const DbBlockTexts texts{.source = kSource, .line = 60,
                                  .abortText = "DbAbort during insert - constitutive_models_specified",
                                  .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  KdbRef<Material> m;
  if (int32_t st = findMaterial(kSource, m, materialId); st != 0) return st;
  int32_t rows = 0;
  if (int32_t st = countModels(kSource, modelId, &rows); st != 0) return st;
  if (rows == 0) return kDbModelNotFound;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<ConstitutiveModelsSpecified> row;
    c.then([&] {
      return ConstitutiveModelsSpecified::insert(row, m, modelId, options[0], options[1], options[2], options[3],
                                                 options[4], Db::m_current);
    });
    // The flag is no argument of insert, so it is set on the new row afterwards within the same
    // block.
    c.apply([&] { row.set_activeFlag(activeFlag); });
  });
  return st == kDbNoRowGoesOn ? 0 : st;
}

// The count is cleared first, and a missing row becomes status 0, so an unknown material looks the
// same as one without definitions.
int32_t DbCountMatlConstModelDefns(int32_t materialId, int32_t* count) {
  static const DbBlockTexts texts{.source = "db/fa/mp/ctmtcndf", .line = 30,
                                  .abortText = "DbAbort during select - matl_const_model_defn",
                                  .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  *count = 0;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    BaseIter it;
    openDefinitions(c, materialId, it);
    c.apply([&] { *count = it.getCount(); });
  });
  return st == kDbNoRowGoesOn ? 0 : st;
}

// Writes one id per row with no upper limit, so modelIds must have room for the number
// DbCountMatlConstModelDefns gives, and no rows should be added between the two calls. The number
// of ids written is not returned.
int32_t DbGetMatlConstModelDefns(int32_t materialId, int32_t* modelIds) {
  constexpr const char* kSource = "db/fa/mp/gtmtcndf";
  static const DbBlockTexts openTexts{.source = kSource, .line = 30,
                                      .abortText = "DbAbort during select - matl_const_model_defn",
                                      .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  static const DbBlockTexts fetchTexts{.source = kSource, .line = 45, .abortText = "DbAbort during open cursor",
                                       .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  BaseIter it;
  int32_t st = DbRunBlock(openTexts, [&](DbChain& c) { openDefinitions(c, materialId, it); });
  // An unknown material ends here as success with modelIds untouched.
  if (st == kDbNoRowGoesOn) return 0;
  if (st != 0) return st;
  for (int32_t i = 0;; ++i) {
    bool more = false;
    st = DbRunBlock(fetchTexts, [&](DbChain& c) {
      KdbRef<MatlConstModel> row;
      c.then([&] { return it.next(&row); });
      c.apply([&] {
        modelIds[i] = row.constitutiveModelId();
        more = true;
      });
    });
    // Both the end of the rows and a failed fetch leave more false. The status kept in st tells
    // them apart after the loop: kDbNoRowGoesOn becomes 0, an error is passed on.
    if (!more) break;
  }
  it.empty();
  return st == kDbNoRowGoesOn ? 0 : st;
}
