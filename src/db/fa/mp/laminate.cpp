/*
 * Stores a laminate as one Laminate1 row plus one LaminateLayer1 row per layer, and reads both
 * back. The entry points that take a name or id first turn it into a Material, then hand over to
 * the shared workers DbSetCompLamLocal, DbGetCompLamLocal and layerAngle. A write resolves the
 * plies, replaces the laminate row and then replaces the layers; a read takes the laminate row
 * first and then walks the layers. Engine calls run in DbRunBlock, whose texts name the status for
 * a missing row, and kDbNoRowGoesOn marks the places where that is no error. Doubles leaving
 * through float outputs pass a range test that clamps overflow and prints a warning.
 */
#include "db/fa/mp/laminate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "db/fa/fa_status.h"
#include "db/fa/mp/distinct_constituents.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"

namespace {

// The limits of single precision, held as doubles: the largest finite float and the smallest
// normal one. The test has to come before the narrowing, since converting a double beyond the
// float range is undefined in C++.
constexpr double kFloatMax = 3.4028234663852886e38;
constexpr double kFloatMinNormal = 1.1754943508222875e-38;
constexpr const char* kWriter = "db/fa/mp/DbLaminateLayer";
constexpr const char* kReader = "db/fa/mp/DbLaminate";

// Zero is in range although it lies below kFloatMinNormal. A value such as 1e-39 counts as
// underflow even though a float can hold it with less precision, and infinity counts as overflow.
// A NaN fails both comparisons and gives 0, so it passes on as an ordinary value.
int32_t rangeCode(double v) {
  const double a = std::fabs(v);
  if (a > kFloatMax) return kFloatOverflow;
  if (a != 0 && a < kFloatMinNormal) return kFloatUnderflow;
  return 0;
}

float toSingle(double v, int32_t position, const char* label, const LaminateLayer1* layer) {
  const int32_t code = rangeCode(v);
  return code == 0 ? static_cast<float>(v) : getFPValueLocal(code, position, label, v, layer);
}

// A ply name entry without its padding; the stored names carry none.
std::string plyName(const char* entries, int32_t i) {
  // Takes 31 of the entry's 32 characters, so the last position never reaches the lookup. The
  // resize then cuts at the first terminator, which lets an entry be either blank-padded or
  // null-terminated.
  std::string s(entries + static_cast<size_t>(i) * kPlyNameWidth, kPlyNameWidth - 1);
  s.resize(std::strlen(s.c_str()));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A name of 32 characters or more fills the entry completely. No terminator is written, so whoever
// reads the entry must go by its width.
void padName(const KdbString& name, char* entry) {
  std::memset(entry, ' ', kPlyNameWidth);
  std::memcpy(entry, name.c_str(), std::min<size_t>(name.length(), kPlyNameWidth));
}

// One bad id rejects the whole set: {4, 7, 4} fails at the third insert because 4 is already in
// seen. A null array or no layers is rejected as well.
bool plyIdsValid(int32_t n, const int32_t* ids) {
  if (n < 1 || !ids) return false;
  std::set<int32_t> seen;
  for (int32_t i = 0; i < n; ++i)
    if (ids[i] < 1 || !seen.insert(ids[i]).second) return false;
  return true;
}

// Removes every row of a partial lookup of one key field.
int32_t removeAll(const char* text, int32_t line, const KdbKey& key, const ObjectHandle& material) {
  const DbBlockTexts texts{.source = kWriter, .line = line, .abortText = text, .alertText = nullptr,
                           .notFound = kDbNoRowGoesOn};
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KeyStructure k(key);
    // Only key field 0 is set, and the 1 given to partialLookup matches on that field alone, so
    // the material's rows are found whatever their other key fields hold.
    k.setRef(0, material);
    BaseIter it;
    c.then([&] { return Db::m_current->partialLookup(k, 1, &it); });
    InstanceHandle row;
    while (c.ok() && c.then([&] { return it.next(&row); }) == KdbResult::Success) c.then([&] { return row.remove(); });
    // The end of the rows is success.
    if (c.result() == KdbResult::EndOfIteration) c = DbChain();
  });
  // Nothing to delete is success, so the first write of a laminate takes the same path as a
  // replacement.
  return st == kDbNoRowGoesOn ? 0 : st;
}

// The block picks its own status instead of leaving it to the texts: NoRow becomes
// kDbMaterialNotFound and other engine results are returned by value. m may be used only when the
// status is 0.
int32_t findByName(const char* source, const char* name, KdbRef<Material>& m) {
  const DbBlockTexts texts{.source = source, .line = 30, .abortText = "DbAbort during select - material",
                           .alertText = nullptr};
  return DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    KeyStructure k(*Materialname::key);
    Materialname(k).set_name(name);
    const KdbResult r = c.then([&] { return Db::m_current->lookup(k, &m); });
    if (r == KdbResult::NoRow) return kDbMaterialNotFound;
    return r == KdbResult::Success ? 0 : r.value();
  });
}

// Same rules as findByName, through the id key.
int32_t findById(const char* source, int32_t id, KdbRef<Material>& m) {
  const DbBlockTexts texts{.source = source, .line = 40, .abortText = "DbAbort during select - material",
                           .alertText = nullptr};
  return DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    KeyStructure k(*Materialid::key);
    Materialid(k).set_id(id);
    const KdbResult r = c.then([&] { return Db::m_current->lookup(k, &m); });
    if (r == KdbResult::NoRow) return kDbMaterialNotFound;
    return r == KdbResult::Success ? 0 : r.value();
  });
}

}  // namespace

float getFPValueLocal(int32_t code, int32_t position, const char* label, double value, const LaminateLayer1* layer) {
  std::ostream& out = std::cout;
  // The code must be one of the two that rangeCode gives for a bad value. Another code is a
  // caller's mistake, reported and answered with the plain narrowing.
  if (code != kFloatOverflow && code != kFloatUnderflow) {
    out << "Database logic error(db/fa/mp): getFPValueLocal function was used incorrectly." << std::endl;
    return static_cast<float>(value);
  }
  out << "DbGetCompLamLocal Warning: " << label;
  // Position 0 is printed without an index, which also serves values that belong to no array.
  if (position != 0) out << "[" << position << "]";
  if (layer) out << ", for LaminateLayer1 with Material id = " << layer->material().id() << std::endl;
  out << " is out of float range, value = " << value;
  float result;
  if (code == kFloatOverflow) {
    // copysign keeps the direction of the overflow: 1e39 becomes about 3.4028235e38 and -1e39 the
    // same value negated.
    result = static_cast<float>(std::copysign(kFloatMax, value));
    out << " : overflow, using max (positive or negative) float value = " << result << std::endl;
  } else {
    // Underflow is narrowed, not clamped: 1e-39 stays as a subnormal float, while 1e-50 becomes 0.
    result = static_cast<float>(value);
    out << " : underflow, using " << result << std::endl;
  }
  out << "Database may be corrupted!" << std::endl;
  return result;
}

// Gives 0 even when the value was clamped, so callers can drop the result. The replacement follows
// the same rules as getFPValueLocal, but out is always written and no layer is named.
int32_t getFPOffsetLocal(double value, float* out) {
  const int32_t code = rangeCode(value);
  if (code == 0) {
    *out = static_cast<float>(value);
    return 0;
  }
  std::ostream& s = std::cout;
  s << "DbGetCompLamLocal Warning: " << "offset" << " is out of float range, value = " << value;
  if (code == kFloatOverflow) {
    *out = static_cast<float>(std::copysign(kFloatMax, value));
    s << " : overflow, using max (positive or negative) float value = " << *out << std::endl;
  } else {
    *out = static_cast<float>(value);
    s << " : underflow, using " << *out << std::endl;
  }
  s << "Database may be corrupted!" << std::endl;
  return 0;
}

int32_t DbSetCompLamLocal(const Material& laminate, int32_t layerCount, const int32_t* plyMaterialIds,
                          const char* plyNames, const float* thicknesses, const float* orientations,
                          int32_t convention, double offset, int16_t offsetFlag, const int32_t* plyIds) {
  // Every ply material first, so that a missing one changes nothing.
  std::vector<KdbRef<Material>> plies(std::max(layerCount, 0));
  // Names win over ids when both arrays are given. With neither array, a laminate of one or more
  // layers ends in kDbMaterialNotFound. A layerCount of 0 or less skips both loops and leaves a
  // laminate row without layers.
  for (int32_t i = 0; i < layerCount; ++i) {
    int32_t st = 0;
    if (plyNames) st = findByName(kWriter, plyName(plyNames, i).c_str(), plies[i]);
    else if (plyMaterialIds) st = findById(kWriter, plyMaterialIds[i], plies[i]);
    else st = kDbMaterialNotFound;
    if (st != 0) return st;
  }

  // The old laminate row goes before the new one is inserted, so that the material keeps a single
  // row. The layers follow the same order further down.
  if (int32_t st = removeAll("DbAbort during delete - laminate", 150, *Laminate1material::key, laminate); st != 0)
    return st;
  static const DbBlockTexts insertTexts{.source = kWriter, .line = 160, .abortText = "DbAbort during insert - laminate",
                                        .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  int32_t st = DbRunBlock(insertTexts, [&](DbChain& c) {
    KdbRef<Laminate1> row;
    c.then([&] { return Laminate1::insert(row, laminate, Db::m_current); });
    c.apply([&] {
      row.set_convention(convention);
      row.set_offset(offset);
      row.set_offsetFlag(offsetFlag);
    });
  });
  if (st != 0 && st != kDbNoRowGoesOn) return st;
  if (int32_t r = removeAll("DbAbort during delete - laminate_layer", 175, *LaminateLayer1m_li::key, laminate);
      r != 0)
    return r;

  // Ids are kept all together or not at all: {5, 5, 7} for three layers stores -1, -2 and -3.
  // Generated ids are negative and kept ones at least 1, so the two kinds cannot be confused.
  const bool keepIds = plyIdsValid(layerCount, plyIds);
  static const DbBlockTexts layerTexts{.source = kWriter, .line = 185,
                                       .abortText = "DbAbort during insert - laminate_layers", .alertText = nullptr,
                                       .notFound = kDbNoRowGoesOn};
  for (int32_t i = 0; i < layerCount; ++i) {
    st = DbRunBlock(layerTexts, [&](DbChain& c) {
      KdbRef<LaminateLayer1> layer;
      const int32_t plyId = keepIds ? plyIds[i] : -(i + 1);
      // Layer indexes are stored from 1, while the input arrays count from 0.
      c.then([&] { return LaminateLayer1::insert(layer, laminate, i + 1, plyId, Db::m_current); });
      c.apply([&] {
        layer.set_componentMaterial(plies[i]);
        layer.set_thickness(thicknesses[i]);
        layer.set_orientation(orientations[i]);
        // Applies only to plies given by name; for plies given by id these two fields are not
        // touched.
        if (plyNames) {
          layer.set_thicknessField_null();
          layer.set_orientationField_null();
        }
      });
    });
    if (st != 0 && st != kDbNoRowGoesOn) return st;
  }
  return 0;
}

// Passes null for the ply ids, so the plies are resolved by name just as the laminate is.
int32_t DbSetCompLamLayers(const char* laminateName, int32_t layerCount, const char* plyNames,
                           const float* thicknesses, const float* orientations, int32_t convention, float offset,
                           int16_t offsetFlag, const int32_t* plyIds) {
  KdbRef<Material> m;
  if (int32_t st = findByName(kWriter, laminateName, m); st != 0) return st;
  return DbSetCompLamLocal(m, layerCount, nullptr, plyNames, thicknesses, orientations, convention, offset,
                           offsetFlag, plyIds);
}

int32_t DbGetCompLamLocal(const Material& laminate, int32_t maxLayers, int32_t* layerCount,
                          int32_t* plyMaterialIds, char* plyNames, float* thicknesses, float* orientations,
                          int32_t* convention, double* offset, int16_t* offsetFlag) {
  static const DbBlockTexts headTexts{.source = kReader, .line = 220,
                                      .abortText = "DbAbort during lookup - laminate, material", .alertText = nullptr,
                                      .notFound = kDbMaterialNotFound};
  // Runs before the layers are touched: a material without a laminate row ends the read with
  // kDbMaterialNotFound, and the layer outputs stay as the caller left them.
  int32_t st = DbRunBlock(headTexts, [&](DbChain& c) {
    KeyStructure k(*Laminate1material::key);
    Laminate1material(k).set_material(laminate);
    BaseIter it;
    KdbRef<Laminate1> row;
    c.then([&] { return Db::m_current->partialLookup(k, 1, &it); });
    c.then([&] { return it.next(&row); });
    c.apply([&] {
      if (convention) *convention = row.convention();
      if (offset) *offset = row.offset();
      if (offsetFlag) *offsetFlag = row.offsetFlag();
    });
  });
  if (st != 0) return st;

  static const DbBlockTexts openTexts{.source = kReader, .line = 240,
                                      .abortText = "DbAbort during open LaminateLayer1 iterator",
                                      .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  // Lives outside the blocks because each layer is fetched in a DbRunBlock of its own, and the
  // iterator must keep its position between them.
  BaseIter it;
  st = DbRunBlock(openTexts, [&](DbChain& c) {
    KeyStructure k(*LaminateLayer1m_li::key);
    LaminateLayer1m_li(k).set_material(laminate);
    c.then([&] { return Db::m_current->partialLookup(k, 1, &it); });
  });
  if (st != 0 && st != kDbNoRowGoesOn) return st;

  static const DbBlockTexts nextTexts{.source = kReader, .line = 260,
                                      .abortText = "DbAbort during LaminateLayer1 iterator.next",
                                      .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  int32_t read = 0;
  for (; read < maxLayers; ++read) {
    // Tells a layer that was really read from a block that ended with status 0 without running the
    // apply step.
    bool got = false;
    st = DbRunBlock(nextTexts, [&](DbChain& c) {
      KdbRef<LaminateLayer1> layer;
      c.then([&] { return it.next(&layer); });
      c.apply([&] {
        got = true;
        const KdbRef<Material> ply = layer.componentMaterial();
        if (plyMaterialIds) plyMaterialIds[read] = ply.id();
        if (plyNames) padName(ply.name(), plyNames + static_cast<size_t>(read) * kPlyNameWidth);
        if (thicknesses) thicknesses[read] = toSingle(layer.thickness(), read, "thicknesses", &layer);
        if (orientations) orientations[read] = toSingle(layer.orientation(), read, "orientations", &layer);
      });
    });
    // The normal end: the rows ran out before the room did. This returns 0 even when read is still
    // 0, so a laminate without layers is a success with a count of 0.
    if (st == kDbNoRowGoesOn) {
      if (layerCount) *layerCount = read;
      return 0;
    }
    if (st != 0) return st;
    if (!got) break;  // an engine exception ends the layers
  }

  // With the room full, one more next tells an exact fit from an overflow: with maxLayers 2 and
  // three layers stored, the third next succeeds and gives kDbMoreThanRoom, leaving layerCount
  // unset. Without plyMaterialIds the extra layers are dropped silently and the result is 0.
  if (read == maxLayers && plyMaterialIds && DbLastSqlCode == 0) {
    static const DbBlockTexts moreTexts{.source = kReader, .line = 290, .abortText = "DbAbort during fetch",
                                        .alertText = nullptr, .notFound = kDbNoRowGoesOn};
    bool more = false;
    st = DbRunBlock(moreTexts, [&](DbChain& c) {
      InstanceHandle layer;
      c.then([&] { return it.next(&layer); });
      c.apply([&] { more = true; });
    });
    if (st != 0 && st != kDbNoRowGoesOn) return st;
    if (more) return kDbMoreThanRoom;
  }
  if (layerCount) *layerCount = read;
  // Reached with read at 0 when maxLayers is 0 or less, or when the first fetch broke off.
  return read > 0 ? 0 : kDbNothingRead;
}

int32_t DbGetCompLamById(int32_t materialId, int32_t maxLayers, char* name, int32_t* layerCount,
                         int32_t* plyMaterialIds, float* thicknesses, float* orientations, int32_t* convention,
                         float* offset, int16_t* offsetFlag) {
  KdbRef<Material> m;
  if (int32_t st = findById(kReader, materialId, m); st != 0) return st;
  double wide = 0;
  int32_t st = DbGetCompLamLocal(m, maxLayers, layerCount, plyMaterialIds, nullptr, thicknesses, orientations,
                                 convention, &wide, offsetFlag);
  // Runs whatever the status is, as does the name copy below, so offset and name must not be null.
  // If the laminate row was not found, wide is still 0 and so is the offset.
  getFPOffsetLocal(wide, offset);
  const KdbString n = m.name();
  // Cuts at 31 characters to leave the last of the 32 bytes for the terminator.
  const size_t len = std::min<size_t>(n.length(), kPlyNameWidth - 1);
  std::memcpy(name, n.c_str(), len);
  name[len] = '\0';
  return st;
}

// Gives the caller no layer count and asks for no ply ids, so a laminate with more than maxLayers
// layers is cut without an error.
int32_t DbGetCompLamLayers(const char* laminateName, int32_t maxLayers, char* plyNames, float* thicknesses,
                           float* orientations, int32_t* convention, float* offset, int16_t* offsetFlag) {
  KdbRef<Material> m;
  if (int32_t st = findByName(kReader, laminateName, m); st != 0) return st;
  double wide = 0;
  int32_t st = DbGetCompLamLocal(m, maxLayers, nullptr, nullptr, plyNames, thicknesses, orientations, convention,
                                 &wide, offsetFlag);
  getFPOffsetLocal(wide, offset);
  return st;
}

namespace {

// One layer's angle through one of its keys (layer index or ply id).
int32_t layerAngle(int32_t materialId, const KdbKey& key, int32_t second, double* angle) {
  KdbRef<Material> m;
  if (int32_t st = findById(kReader, materialId, m); st != 0) return st;
  static const DbBlockTexts texts{.source = kReader, .line = 340, .abortText = "DbAbort during select - laminate_layer",
                                  .alertText = nullptr};
  return DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    // Both keys passed in start with the material and have an integer second, which is why one
    // body serves them. Field 0 must be the reference and field 1 the number.
    KeyStructure k(key);
    k.setRef(0, m);
    k.setInt(1, second);
    KdbRef<LaminateLayer1> layer;
    const KdbResult r = c.then([&] { return Db::m_current->lookup(k, &layer); });
    // A separate status from the missing material above, so callers can tell which of the two was
    // not there. The angle is written only on success.
    if (r == KdbResult::NoRow) return kDbLayerNotFound;
    if (r != KdbResult::Success) return r.value();
    *angle = layer.orientation();
    return 0;
  });
}

}  // namespace

int32_t DbGetLamLayerOrientationD(int32_t materialId, int32_t layerIndex, double* angle) {
  return layerAngle(materialId, *LaminateLayer1m_li::key, layerIndex, angle);
}

int32_t DbGetLamLayerOrientation(int32_t materialId, int32_t layerIndex, float* angle) {
  double wide = 0;
  int32_t st = DbGetLamLayerOrientationD(materialId, layerIndex, &wide);
  // Skipped on failure, so the caller's angle keeps its old value.
  if (st == 0) getFPOffsetLocal(wide, angle);
  return st;
}

// plyId is the stored id. Where the writer replaced the given ids, the second layer is found under
// -2.
int32_t DbGetLamPlyOrientationD(int32_t materialId, int32_t plyId, double* angle) {
  return layerAngle(materialId, *LaminateLayer1m_gi::key, plyId, angle);
}

int32_t DbGetLamPlyOrientation(int32_t materialId, int32_t plyId, float* angle) {
  double wide = 0;
  int32_t st = DbGetLamPlyOrientationD(materialId, plyId, &wide);
  if (st == 0) getFPOffsetLocal(wide, angle);
  return st;
}

// Counts materials, not layers: a stack of A, B, A gives 2. A material that does not exist gives 0
// and success, the same as one without layers.
int32_t DbFCountLaminateLayers(int32_t materialId, int32_t* count) {
  static const DbBlockTexts texts{.source = "db/fa/mp/fcntmatl", .line = 120,
                                  .abortText = "DbAbort during count - laminate_layer",
                                  .alertText = "DbAlert during count - laminate_layer", .notFound = kDbNoRowGoesOn};
  return countDistinctConstituents<LaminateLayer1, LaminateLayer1m_li>(texts, materialId, count);
}

// Two distinct plies with maxCount 4 give two ids followed by two zeros. An unknown laminate gives
// only zeros and status 0, so the caller has to look at the ids.
int32_t DbGetUniqueLamPliesByIds(int32_t materialId, int32_t maxCount, int32_t* ids) {
  static const DbBlockTexts texts{.source = "db/fa/mp/DbGetCompLamByIds", .line = 40,
                                  .abortText = "DbAbort in DbGetUniqueLamPliesByIds during fetch",
                                  .alertText = "DbAlert in DbGetUniqueLamPliesByIds during fetch",
                                  .notFound = kDbNoRowGoesOn};
  return uniqueConstituentIds<LaminateLayer1, LaminateLayer1m_li>(texts, materialId, maxCount, ids);
}
