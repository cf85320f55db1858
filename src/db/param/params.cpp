/*
 * Counts the model's parameters, lists their ids and reads one parameter's values. A caller sizes
 * its array with DbGetNumParams, fills it with DbGetParamIds and passes each id to DbGetParam. The
 * id scan uses shared static state, which is emptied before DbGetParamIds returns.
 */
#include "db/param/params.h"

#include <cstring>

#include "db/util/access_frame.h"
#include "db/util/model_rows.h"

namespace {

constexpr size_t kLabelRoom = 39;
constexpr size_t kTextRoom = 255;

const DbBlockTexts kIdsTexts{.source = "db/param/DbGetParamIds",
                             .line = 46,
                             .abortText = "DbAbort during DbGetConfigLabels",
                             .alertText = "DbAlert during DbGetConfigLabels",
                             .notFound = 1};
const DbBlockTexts kParamTexts{.source = "db/param/DbGetParam",
                               .line = 52,
                               .abortText = "DbAbort during DbGetParam",
                               .alertText = "DbAlert during DbGetParam",
                               .notFound = kDbNoSuchParam};

struct ParamScan {
  KdbRef<Param> row;
  BaseIter rows;
};
ParamScan scan;

}  // namespace

int32_t DbGetNumParams(int32_t* count) {
  try {
    Db::m_current->getCount(*Param::entity, count);
  } catch (const KdbException&) {
  }
  DbLastSqlCode = 0;
  return 0;
}

// The caller is not told how many ids were stored: with 3 parameters and 5 wanted, ids[3] and
// ids[4] keep their old values and the answer is still 0.
int32_t DbGetParamIds(int32_t wanted, int32_t* ids) {
  try {
    DbLastSqlCode = Db::m_current->getAll(*Param::entity, &scan.rows).SQLCode();
  } catch (const KdbException&) {
    DbLastSqlCode = 0;
  }
  for (int32_t i = 0; i < wanted; ++i) {
    int32_t st = DbRunBlock(kIdsTexts, [&](DbChain& c) {
      c.then([&] { return scan.rows.next(&scan.row); });
      c.apply([&] { ids[i] = scan.row.id(); });
    });
    // No row leaves the position as it was; so does a warning.
    if (st != 0 && st != 1) {
      scan.rows.empty();
      return st;
    }
  }
  scan.rows.empty();
  DbLastSqlCode = 0;
  return 0;
}

int32_t DbGetParam(int32_t id, char* label, char* externLabel, char* description, int32_t* category,
                   float* defaultValue, float* regenValue, float* modValue, int32_t* useCount) {
  // The texts are collected in zeroed local buffers, one byte larger than the room given to the
  // copy, so they stay terminated.
  char labelText[kLabelRoom + 1] = {};
  char externText[kTextRoom + 1] = {};
  char descriptionText[kTextRoom + 1] = {};
  bool read = false;
  int32_t st = DbRunBlock(kParamTexts, [&](DbChain& c) {
    KdbRef<Param> p;
    c.then([&] { return Param::lookup(p, id, Db::m_current); });
    c.apply([&] {
      DbCopyText(labelText, p.label(), kLabelRoom);
      DbCopyText(externText, p.externLabel(), kTextRoom);
      DbCopyText(descriptionText, p.description(), kTextRoom);
      *category = p.category();
      *defaultValue = static_cast<float>(p.defaultValue());
      *regenValue = static_cast<float>(p.regenValue());
      *modValue = static_cast<float>(p.modValue());
      *useCount = p.useCount();
      read = true;
    });
  });
  // The caller's text buffers are written only after a complete read without a warning code, and
  // only up to each terminator. The numeric outputs were already stored inside the block.
  if (st == 0 && read && DbLastSqlCode == 0) {
    std::memcpy(label, labelText, std::strlen(labelText) + 1);
    std::memcpy(externLabel, externText, std::strlen(externText) + 1);
    std::memcpy(description, descriptionText, std::strlen(descriptionText) + 1);
  }
  return st;
}
