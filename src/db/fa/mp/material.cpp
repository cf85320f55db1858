/*
 * Creates, reads, changes, counts and lists material rows. Each function runs its engine calls in
 * a DbRunBlock with its own texts, which settle whether a missing row is an error, a success or
 * the end of a list. Linearity and directionality are stored as references to code rows, so a
 * write looks the codes up first and a read follows the reference back to the code. The listing
 * functions share one cursor, g_list: it must be opened first, then fetched from until
 * kDbNoMoreRows, or reset to stop early.
 */
#include "db/fa/mp/material.h"

#include <algorithm>
#include <cstring>

#include "db/fa/fa_status.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"

namespace {

// Copies at most length - 1 characters and ends the buffer with a terminator.
void copyCut(const KdbString& s, int32_t length, char* out) {
  // A length of 0 or less, or a null buffer, means the text is not wanted.
  if (length <= 0 || !out) return;
  const size_t n = std::min<size_t>(s.length(), static_cast<size_t>(length - 1));
  std::memcpy(out, s.c_str(), n);
  // Clears the whole rest of the buffer, not just one byte, so out must really have length bytes.
  // With length 8, "aluminium" becomes "alumini" and one zero.
  std::memset(out + n, 0, static_cast<size_t>(length) - n);
}

// A null name is looked up as the empty name. A longer name is cut to the buffer, and the zeroed
// key keeps its terminator because strncpy stops one byte short.
KdbResult lookupByName(const char* name, KdbRef<Material>& m) {
  char key[kMaterialNameBuffer] = {};
  std::strncpy(key, name ? name : "", kMaterialNameBuffer - 1);
  KeyStructure k(*Materialname::key);
  Materialname(k).set_name(key);
  return Db::m_current->lookup(k, &m);
}

// open is kept apart from the iterator so that a fetch without a preceding open can be refused.
struct ListCursor {
  BaseIter iter;
  bool open = false;
};
// One cursor for the whole process: opening a second listing ends the first, and two callers
// fetching in turn would share its rows between them.
ListCursor g_list;

}  // namespace

int32_t DbFCreateMaterial(const char* name, const char* description, int32_t categoryId, int32_t linearityCode,
                          int32_t directionalityCode, int32_t materialType, int32_t* id) {
  static const DbBlockTexts texts{.source = "db/fa/mp/DbMaterial", .line = 60,
                                  .abortText = "DbAbort during insert - material table (DbFCreateMaterial)",
                                  .alertText = "DbAlert during insert - material table (DbFCreateMaterial)"};
  // The next id; an engine result other than no row is returned as it is.
  static const DbBlockTexts maxTexts{.source = "db/fa/mp/DbMaterial", .line = 45, .abortText = "",
                                     .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  // Stays 1 for an empty table, where lookupMax finds no row.
  int32_t newId = 1;
  int32_t st = DbRunBlock(maxTexts, [&](DbChain& c) -> int32_t {
    KeyStructure k(*Materialid::key);
    const KdbResult r = c.then([&] { return Db::m_current->lookupMax(&k, 0, nullptr); });
    // One above the highest id in use: with 1, 2 and 7 stored the next is 8. Gaps are not filled,
    // but deleting the highest row frees its id for the next material.
    if (r == KdbResult::Success) newId = Materialid(k).id() + 1;
    else if (r != KdbResult::NoRow) return r.value();
    return 0;
  });
  if (st != 0 && st != kDbNoRowGoesOn) return st;
  return DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    KdbRef<MaterialLinearity> lin;
    KdbRef<MaterialDirectionality> dir;
    KdbRef<Material> m;
    // Both code rows are looked up before the insert, so that an unknown code leaves no
    // half-filled material behind.
    c.then([&] { return MaterialLinearity::lookup(lin, static_cast<int16_t>(linearityCode), Db::m_current); });
    c.then([&] { return MaterialDirectionality::lookup(dir, static_cast<int16_t>(directionalityCode), Db::m_current); });
    // An unknown code is the caller's error: no id, no row.
    if (c.result() == KdbResult::NoRow) return kMaterialUnknownCode;
    *id = newId;
    // The id has been handed out by now, so callers must go by the status and not by a changed id.
    if (c.then([&] { return Material::insert(m, newId, name, Db::m_current); }) == KdbResult::DuplicateKey)
      return kDbStatusDuplicateKey;
    // The insert takes only the id and the name; the other fields follow one by one, each with its
    // result kept in the chain.
    c.then([&] { return m.set_materialCategoryId(categoryId); });
    c.then([&] { return m.set_materialLinearity(lin); });
    c.then([&] { return m.set_materialDirectionality(dir); });
    c.then([&] { return m.set_description(description ? description : ""); });
    c.then([&] { return m.set_materialType(materialType); });
    return 0;
  });
}

int32_t DbFGetMaterialIdFromName(const char* name, int32_t* id) {
  static const DbBlockTexts texts{.source = "db/fa/mp/gtidname", .line = 30,
                                  .abortText = "DbAbort during select - material", .alertText = nullptr,
                                  .notFound = kDbMaterialNotFound};
  return DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Material> m;
    c.then([&] { return lookupByName(name, m); });
    // Written only when the lookup succeeded; otherwise the caller's id is unchanged.
    c.apply([&] { *id = m.id(); });
  });
}

int32_t DbGetMaterialNameById(int32_t id, char* name) {
  static const DbBlockTexts texts{.source = "db/fa/mp/gtnameid", .line = 30,
                                  .abortText = "DbAbort during select - material", .alertText = nullptr,
                                  .notFound = kDbMaterialNotFound};
  // The name goes through a local buffer so that a failed read leaves the caller's text alone.
  char local[kMaterialNameBuffer] = {};
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Material> m;
    c.then([&] { return Material::lookup(m, id, Db::m_current); });
    c.apply([&] { copyCut(m.name(), kMaterialNameBuffer, local); });
  });
  // Status 0 alone is not enough, because an engine error can be recorded in DbLastSqlCode
  // instead. The copy moves the full kMaterialNameBuffer bytes, so name needs that much room
  // however short the text is.
  if (st == 0 && DbLastSqlCode == 0) std::memcpy(name, local, kMaterialNameBuffer);
  return st;
}

int32_t DbFGetMaterial(int32_t id, int32_t nameLength, char* name, int32_t* categoryId, int32_t* linearityCode,
                       int32_t* directionalityCode, int32_t descriptionLength, char* description,
                       int32_t* materialType, int32_t* hasValues) {
  constexpr const char* kSource = "db/fa/mp/fgetmatl";
  KdbRef<Material> m;
  static const DbBlockTexts readTexts{.source = kSource, .line = 40, .abortText = "DbAbort during select - material",
                                      .alertText = nullptr};
  int32_t st = DbRunBlock(readTexts, [&](DbChain& c) -> int32_t {
    // Any result but Success counts as not found, not just NoRow.
    if (c.then([&] { return Material::lookup(m, id, Db::m_current); }) != KdbResult::Success)
      return kDbMaterialNotFound;
    copyCut(m.name(), nameLength, name);
    *categoryId = m.materialCategoryId();
    *linearityCode = m.materialLinearity().code();
    *directionalityCode = m.materialDirectionality().code();
    copyCut(m.description(), descriptionLength, description);
    *materialType = m.materialType();
    return 0;
  });
  // Leaves before hasValues is set, so on failure that output is unchanged too.
  if (st != 0) return st;

  static const DbBlockTexts valueTexts{.source = kSource, .line = 60,
                                       .abortText = "DbAbort during fetch - matl_prop_value", .alertText = nullptr,
                                       .notFound = kDbNoRowGoesOn};
  *hasValues = 0;
  st = DbRunBlock(valueTexts, [&](DbChain& c) {
    KeyStructure k(*MaterialPropValuem_mp::key);
    MaterialPropValuem_mp(k).set_material(m);
    BaseIter it;
    c.then([&] { return Db::m_current->partialLookup(k, 1, &it); });
    // A partial lookup that succeeds is proof enough that property values exist; no value row is
    // fetched.
    c.apply([&] { *hasValues = 1; });
    it.empty();
  });
  // No matching value row is a normal answer: hasValues stays 0 and the call succeeds.
  return st == kDbNoRowGoesOn ? 0 : st;
}

int32_t DbFGetMaterialAttribute(int32_t id, int32_t kind, int32_t* value) {
  static const DbBlockTexts texts{.source = "db/fa/mp/fgetmatl", .line = 90,
                                  .abortText = "DbAbort during get - material",
                                  .alertText = "DbAlert during get - material", .notFound = kDbNoRowGoesOn};
  // The range test relies on the four kinds lying between kMaterialKindCategory and
  // kMaterialKindType. A new kind numbered between them would pass it and fall into the default
  // case below, giving the material type.
  if (kind < kMaterialKindCategory || kind > kMaterialKindType) {
    *value = kMaterialMissingValue;
    return 0;
  }
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Material> m;
    c.then([&] { return Material::lookup(m, id, Db::m_current); });
    c.apply([&] {
      switch (kind) {
        case kMaterialKindCategory: *value = m.materialCategoryId(); break;
        case kMaterialKindLinearity: *value = m.materialLinearity().code(); break;
        case kMaterialKindDirectionality: *value = m.materialDirectionality().code(); break;
        default: *value = m.materialType(); break;
      }
    });
  });
  // A missing material looks the same as an unknown kind: status 0 with kMaterialMissingValue.
  // Callers must check the value, not just the status.
  if (st == kDbNoRowGoesOn) {
    *value = kMaterialMissingValue;
    return 0;
  }
  return st;
}

// Replaces all fields but the id and the name, so the caller has to pass the unchanged ones as
// well; a null description is stored as empty text. An unknown linearity or directionality code
// gives kDbMaterialNotFound, just as a missing material does, and not the separate status of
// DbFCreateMaterial.
int32_t DbFModifyMaterial(int32_t id, const char* description, int32_t categoryId, int32_t linearityCode,
                          int32_t directionalityCode, int32_t materialType) {
  static const DbBlockTexts texts{.source = "db/fa/mp/fmodmatl", .line = 30,
                                  .abortText = "DbAbort during update - material table",
                                  .alertText = "DbAlert during update - material table",
                                  .notFound = kDbMaterialNotFound};
  return DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Material> m;
    KdbRef<MaterialLinearity> lin;
    KdbRef<MaterialDirectionality> dir;
    c.then([&] { return Material::lookup(m, id, Db::m_current); });
    c.then([&] { return MaterialLinearity::lookup(lin, static_cast<int16_t>(linearityCode), Db::m_current); });
    c.then([&] { return MaterialDirectionality::lookup(dir, static_cast<int16_t>(directionalityCode), Db::m_current); });
    // Runs after the three lookups, so that a missing row stops the change before the first field
    // is set.
    c.apply([&] {
      m.set_description(description ? description : "");
      m.set_materialCategoryId(categoryId);
      m.set_materialLinearity(lin);
      m.set_materialDirectionality(dir);
      m.set_materialType(materialType);
    });
  });
}

int32_t DbFCountMaterials(int32_t kind, int32_t value, int32_t* count) {
  static const DbBlockTexts texts{.source = "db/fa/mp/fcntmatl", .line = 30,
                                  .abortText = "DbAbort during count - material",
                                  .alertText = "DbAlert during count - material", .notFound = kDbNoRowGoesOn};
  *count = 0;
  // An unknown kind matches nothing: count 0 and success.
  if (kind < kMaterialKindCategory || kind > kMaterialKindType) return 0;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    // Holds the wanted linearity or directionality row, looked up once before the scan. It stays
    // empty for the category and type kinds, which compare plain numbers.
    InstanceHandle code;
    if (kind == kMaterialKindLinearity) {
      KdbRef<MaterialLinearity> lin;
      c.then([&] { return MaterialLinearity::lookup(lin, static_cast<int16_t>(value), Db::m_current); });
      code = lin;
    } else if (kind == kMaterialKindDirectionality) {
      KdbRef<MaterialDirectionality> dir;
      c.then([&] { return MaterialDirectionality::lookup(dir, static_cast<int16_t>(value), Db::m_current); });
      code = dir;
    }
    BaseIter it;
    // Goes through the whole material table and filters row by row, so the cost grows with the
    // table and not with the matches.
    c.then([&] { return Db::m_current->getAll(*Material::entity, &it); });
    KdbRef<Material> m;
    while (c.ok() && c.then([&] { return it.next(&m); }) == KdbResult::Success) {
      bool match = false;
      switch (kind) {
        case kMaterialKindCategory: match = m.materialCategoryId() == value; break;
        case kMaterialKindType: match = m.materialType() == value; break;
        case kMaterialKindLinearity:
          // Compares which row is referred to, not its code, so no code has to be read for each
          // material.
          match = m.materialLinearity().getPageReference() == code.getPageReference();
          break;
        default: match = m.materialDirectionality().getPageReference() == code.getPageReference(); break;
      }
      if (match) ++*count;
    }
    // The end of the rows ends the count successfully.
    if (c.result() == KdbResult::EndOfIteration) c = DbChain();
  });
  // Reached when the wanted code has no row: no material can refer to it, so the count is 0.
  if (st == kDbNoRowGoesOn) {
    *count = 0;
    return 0;
  }
  return st;
}

int32_t DbFGetMaterialList(int32_t mode, char* name, int32_t* id, int32_t* categoryId, int32_t* linearityCode,
                           int32_t* directionalityCode, int32_t* materialType) {
  static const DbBlockTexts texts{.source = "db/fa/mp/fgtlmanm", .line = 50,
                                  .abortText = "DbAbort during fetch - material",
                                  .alertText = "DbAlert during select - material", .notFound = kDbNoMoreRows};
  // Mode 1 opens the listing and writes none of the outputs; any other mode fetches the next row.
  if (mode == 1) {
    // Drops a listing still under way, so that opening again starts from the first row.
    if (g_list.open) g_list.iter.empty();
    // The code is kept in DbLastSqlCode, not mapped.
    DbRunBlock(texts, [&](DbChain& c) -> int32_t {
      c.then([&] { return Db::m_current->getAll(*Material::entity, &g_list.iter); });
      return -1;
    });
    // Opening reports 0 whatever getAll gave; a failure shows in DbLastSqlCode or at the next
    // fetch.
    g_list.open = true;
    return 0;
  }
  // Also the answer to a fetch after the end, since reaching the end closes the cursor.
  if (!g_list.open) return kDbCursorNotOpen;
  char local[kMaterialNameBuffer] = {};
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Material> m;
    c.then([&] { return g_list.iter.next(&m); });
    c.apply([&] {
      copyCut(m.name(), kMaterialNameBuffer, local);
      *id = m.id();
      *categoryId = m.materialCategoryId();
      *linearityCode = m.materialLinearity().code();
      *directionalityCode = m.materialDirectionality().code();
      *materialType = m.materialType();
    });
  });
  // The end closes the cursor by itself. With two materials the third fetch gives kDbNoMoreRows
  // and a fourth kDbCursorNotOpen.
  if (st == kDbNoMoreRows) {
    g_list.iter.empty();
    g_list.open = false;
  } else if (st == 0 && DbLastSqlCode == 0) {
    std::memcpy(name, local, kMaterialNameBuffer);
  }
  return st;
}

int32_t DbFOpenMaterialList() {
  // Placeholders to satisfy the parameter list; mode 1 neither reads nor fills them.
  char name[kMaterialNameBuffer];
  int32_t id, category, linearity, directionality, type;
  return DbFGetMaterialList(1, name, &id, &category, &linearity, &directionality, &type);
}

int32_t DbFNextMaterial(char* name, int32_t* id, int32_t* categoryId, int32_t* linearityCode,
                        int32_t* directionalityCode, int32_t* materialType) {
  return DbFGetMaterialList(0, name, id, categoryId, linearityCode, directionalityCode, materialType);
}

// For a caller that stops before the end. The next fetch then gives kDbCursorNotOpen until the
// list is opened again.
void DbFMaterialListReset() {
  g_list.iter.empty();
  g_list.open = false;
}
