/*
 * Creates the rows that describe results: result types, element positions, section positions,
 * layers and global variables. The DbFCreate functions take arrays and fill ids with one id per
 * entry, giving the id of a stored row when a matching one exists. Their database calls run inside
 * DbRunBlock on a DbChain, and the loops stop once the chain has failed. The upper-case C
 * functions at the end handle a single entry: they pad the texts into fixed-width fields, call the
 * array version and pass the id on when the status is 0. Section positions must be stored before
 * the layers that refer to them, and load steps and coordinate frames before global variables.
 */
#include "db/results/results_descriptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "db/results/direct_access_tables.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"
#include "utilities/strings/padded_text.h"

namespace {

DbSchemaGuard g_schema;

constexpr int32_t kSortAt = 32;       // tail entries that are sorted in
constexpr int32_t kGrowBy = 64;
// An absolute distance, applied to each coordinate separately and not scaled by its size.
constexpr double kTolerance = 1e-5;

// The 80-character field of entry i, trailing blanks cut; an all-blank
// field gives blank (or the empty text).
std::string field(const char* fields, int32_t i, const char* blank = "") {
  // One character more than the field, for the terminator.
  char text[kResultsTextField + 1];
  utlFStrToCStr(kResultsTextField, kResultsTextField, fields + static_cast<size_t>(i) * kResultsTextField, text);
  return text[0] != '\0' ? std::string(text) : std::string(blank);
}

// A text of the caller with its length, as an 80-character blank-padded field.
void toField(const char* text, int32_t length, char* out) {
  // The result has no terminator. Text beyond the field width is cut, a null character ends the
  // copy early, and a negative length gives an all-blank field.
  std::memset(out, ' ', kResultsTextField);
  const int32_t n = std::min(std::max(length, 0), kResultsTextField);
  for (int32_t i = 0; i < n && text[i] != '\0'; ++i) out[i] = text[i];
}

// The largest id of a table (0 when empty or on failure).
int32_t largestId(const KdbKey& key) { return DbNextFreeId(key) - 1; }

// A lookup whose missing row is an answer: 1 (NoRow) is given back without
// ending the chain, any other failure ends it.
KdbResult probe(DbChain& c, KdbResult r) {
  if (r != KdbResult::NoRow) c.then([&] { return r; });
  return r;
}

// --- the element-position key table ---

struct PositionKey {
  int32_t type;
  float c[4];
  // Sorting moves the keys but not the ids, so this is what still ties a key to its id.
  // PositionTable::add sets it; callers pass 0.
  int32_t index;  // into the id array
};

// Orders by type, then by the four coordinates without tolerance. Sorting uses this order because
// std::sort needs equality to carry over from one pair to the next, which tolerantOrder does not
// offer.
int32_t exactOrder(const PositionKey& a, const PositionKey& b) {
  if (a.type != b.type) return a.type < b.type ? -1 : 1;
  for (int32_t i = 0; i < 4; ++i)
    if (a.c[i] != b.c[i]) return a.c[i] < b.c[i] ? -1 : 1;
  return 0;
}

// Coordinates no more than the tolerance apart count as equal. That does not chain: 0 equals
// 0.000008 and 0.000008 equals 0.000016, yet 0 and 0.000016 differ. Hence it serves for searching
// and not for sorting.
int32_t tolerantOrder(const PositionKey& a, const PositionKey& b) {
  if (a.type != b.type) return a.type < b.type ? -1 : 1;
  for (int32_t i = 0; i < 4; ++i) {
    const double d = static_cast<double>(a.c[i]) - static_cast<double>(b.c[i]);
    if (d < -kTolerance) return -1;
    if (d > kTolerance) return 1;
  }
  return 0;
}

// Maps position keys to row ids. The keys below sorted_ are in exactOrder and are bisected; those
// after it form a tail in order of arrival. New keys go to the tail, which spares a sort per
// insertion, and sortAll merges them in when the caller finds the tail long enough.
class PositionTable {
 public:
  explicit PositionTable(size_t capacity) { keys_.reserve(capacity); }
  void add(const PositionKey& k, int32_t id) {
    // Grows in fixed steps once the capacity given to the constructor is used up.
    if (keys_.size() == keys_.capacity()) keys_.reserve(keys_.size() + kGrowBy);
    keys_.push_back(k);
    keys_.back().index = static_cast<int32_t>(ids_.size());
    ids_.push_back(id);
  }
  bool hasTail() const { return sorted_ < keys_.size(); }
  size_t tail() const { return keys_.size() - sorted_; }
  void sortAll() {
    std::sort(keys_.begin(), keys_.end(),
              [](const PositionKey& a, const PositionKey& b) { return exactOrder(a, b) < 0; });
    sorted_ = keys_.size();
  }
  // The stored id of a key, or 0.
  int32_t find(const PositionKey& k) const {
    // Zero stands for not found, so a stored id must not be 0. In the sorted part the first
    // midpoint within tolerance is taken, which need not be the closest key.
    size_t lo = 0, hi = sorted_;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      const int32_t o = tolerantOrder(keys_[mid], k);
      if (o == 0) return ids_[keys_[mid].index];
      if (o < 0) lo = mid + 1;
      else hi = mid;
    }
    // The tail is unsorted and has to be scanned. Only exactly equal coordinates match here; a key
    // that is merely close is matched by tolerance once sortAll has taken it in.
    for (size_t i = sorted_; i < keys_.size(); ++i)
      if (exactOrder(keys_[i], k) == 0) return ids_[keys_[i].index];
    return 0;
  }

 private:
  std::vector<PositionKey> keys_;
  std::vector<int32_t> ids_;
  // Number of leading keys in exactOrder; add leaves it alone, and sortAll raises it to the full
  // size.
  size_t sorted_ = 0;
};

}  // namespace

// Finds or creates three levels per entry: the primary result by label, the secondary result by
// primary and label, and the result type by secondary and numerical form. isNew carries downwards:
// below a row just inserted nothing can exist yet, so the lookups there are skipped and the
// inserts follow directly. If an entry fails, its id and those after it are not written.
int32_t DbFCreateResTypes(int32_t count, const char* primaryLabels, const char* secondaryLabels,
                          const int32_t* dataTypes, const int32_t* numericalForms, const char* createdBy,
                          const int32_t* unitTypes, int32_t* ids) {
  static const DbBlockTexts texts{.source = "db/results/resload/DbFCreateResTypes",
                                  .line = 90,
                                  .abortText = "DbAbort during insert - result_type table",
                                  .alertText = "DbAlert during insert - result_type table"};
  // One creator text applies to all entries; null gives an empty one.
  const std::string creator = createdBy != nullptr ? field(createdBy, 0) : std::string();
  return DbRunBlock(texts, [&](DbChain& c) {
    // The free ids are asked for once and then counted on locally, moving forward only after an
    // insert that succeeded.
    int32_t nextType = DbNextFreeId(*ResultTypeid::key);
    int32_t nextPrimary = DbNextFreeId(*PrimaryResultid::key);
    for (int32_t i = 0; i < count && c.ok(); ++i) {
      const std::string primaryLabel = field(primaryLabels, i), secondaryLabel = field(secondaryLabels, i);
      KdbRef<PrimaryResult> primary;
      KdbRef<SecondaryResult> secondary;
      KdbRef<ResultType> type;
      bool isNew = false;
      KeyStructure pk(*PrimaryResultlabel::key);
      PrimaryResultlabel(pk).set_label(primaryLabel.c_str());
      if (probe(c, Db::m_current->lookup(pk, &primary)) == KdbResult::NoRow) {
        c.then([&] { return PrimaryResult::insert(primary, nextPrimary, primaryLabel.c_str(), Db::m_current); });
        if (c.ok()) ++nextPrimary;
        isNew = true;
      }
      if (!isNew && c.ok()) {
        KeyStructure sk(*SecondaryResultpr_l::key);
        SecondaryResultpr_l s(sk);
        s.set_primaryResult(primary);
        s.set_label(secondaryLabel.c_str());
        // A lookup failure other than a missing row leaves isNew false but ends the chain, so the
        // steps below are skipped for that reason.
        isNew = probe(c, Db::m_current->lookup(sk, &secondary)) == KdbResult::NoRow;
      }
      // True for a new primary as well as for a known primary that lacks this label.
      if (isNew && c.ok()) {
        // Secondary results are numbered per primary result.
        KeyStructure ik(*SecondaryResultpr_i::key);
        SecondaryResultpr_i(ik).set_primaryResult(primary);
        // The lookup fills the key with the highest id under this primary: if that is 4 the new
        // one becomes 5. Any result other than success leaves 1.
        int32_t secondaryId = 1;
        if (Db::m_current->lookupMax(&ik, 1, nullptr) == KdbResult::Success) secondaryId = SecondaryResultpr_i(ik).id() + 1;
        c.then([&] {
          return SecondaryResult::insert(secondary, primary, secondaryId, secondaryLabel.c_str(), Db::m_current);
        });
        // The data type is written to a new secondary result only; one already stored keeps its
        // own.
        c.apply([&] { secondary.set_dataType(static_cast<int16_t>(dataTypes[i])); });
      }
      if (!isNew && c.ok()) {
        KeyStructure tk(*ResultTypesr_nf::key);
        ResultTypesr_nf t(tk);
        t.set_secondaryResult(secondary);
        t.set_numericalForm(numericalForms[i]);
        isNew = probe(c, Db::m_current->lookup(tk, &type)) == KdbResult::NoRow;
      }
      if (isNew && c.ok()) {
        c.then([&] { return ResultType::insert(type, nextType, secondary, numericalForms[i], Db::m_current); });
        if (c.ok()) ++nextType;
        // Creator and unit type likewise belong to a new row and do not touch an existing type.
        c.apply([&] {
          type.set_createdByCode(creator.c_str());
          type.set_unitType(static_cast<float>(unitTypes[i]));
        });
      }
      // Here type refers to the row found or the row inserted, whichever path was taken.
      c.apply([&] { ids[i] = type.id(); });
    }
  });
}

// Works in two blocks: the first loads the stored positions into a PositionTable, the second looks
// up each requested position there and inserts those not found. Reading the table once replaces a
// database search per position.
int32_t DbFCreateElemPositions(int32_t count, int32_t coordinateType, const float* coordinates, int32_t* ids) {
  static const DbBlockTexts fetchTexts{.source = "db/results/resload/DbFCreateElemPositions",
                                       .line = 70,
                                       .abortText = "DbAbort during fetch - element_position",
                                       .alertText = "DbAlert during fetch - element_position"};
  static const DbBlockTexts insertTexts{.source = "db/results/resload/DbFCreateElemPositions",
                                        .line = 110,
                                        .abortText = "DbAbort during insert - element_position table",
                                        .alertText = "DbAlert during insert - element_position table"};
  int32_t next = DbNextFreeId(*ElementPositionid::key);
  // Used just to reserve room, so a failed count is ignored and the table grows as needed.
  int32_t stored = 0;
  try {
    Db::m_current->getCount(*ElementPosition::entity, &stored);
  } catch (const KdbException&) {
  }
  PositionTable table(static_cast<size_t>(std::max(count, 0)) + static_cast<size_t>(std::max(stored, 0)));
  // The stored positions, narrowed to float.
  int32_t st = DbRunBlock(fetchTexts, [&](DbChain& c) {
    BaseIter it;
    c.then([&] { return Db::m_current->getAll(*ElementPosition::entity, &it); });
    for (InstanceHandle row; c.ok();) {
      KdbResult r = it.next(&row);
      // Has to be tested before the result goes into the chain, which would take the normal end of
      // the rows for a failure.
      if (r == KdbResult::EndOfIteration) break;
      if (c.then([&] { return r; }) != KdbResult::Success) break;
      KdbRef<ElementPosition> p = row;
      // Requested coordinates are floats, so the stored values are brought to the same precision
      // before the two are compared.
      PositionKey k{p.coordinateType(),
                    {static_cast<float>(p.coordinate1()), static_cast<float>(p.coordinate2()),
                     static_cast<float>(p.coordinate3()), static_cast<float>(p.coordinate4())},
                    0};
      table.add(k, p.id());
    }
    // Puts the stored rows into the sorted part, so the second block starts with an empty tail and
    // matches them by tolerance.
    if (c.ok() && table.hasTail()) table.sortAll();
  });
  // Without the full set of stored positions nothing is inserted, since a position already there
  // could not be recognised.
  if (st != 0) return st;
  return DbRunBlock(insertTexts, [&](DbChain& c) {
    for (int32_t i = 0; i < count && c.ok(); ++i) {
      const float* x = coordinates + static_cast<size_t>(i) * 4;
      const PositionKey k{coordinateType, {x[0], x[1], x[2], x[3]}, 0};
      try {
        // Sorting once 32 new keys have gathered means that find scans at most 31 in the tail.
        if (table.tail() >= static_cast<size_t>(kSortAt)) table.sortAll();
        if (int32_t found = table.find(k); found != 0) {
          ids[i] = found;
          continue;
        }
        KdbRef<ElementPosition> p;
        c.then([&] { return ElementPosition::insert(p, next, Db::m_current); });
        if (!c.ok()) break;
        p.set_coordinateType(coordinateType);
        p.set_coordinate1(x[0]);
        p.set_coordinate2(x[1]);
        p.set_coordinate3(x[2]);
        p.set_coordinate4(x[3]);
        // Added right away, so that the same coordinates later in this call receive this id
        // instead of a second row.
        table.add(k, next);
        ids[i] = next++;
      } catch (const std::bad_alloc&) {
        // Memory can run out while the table grows. Handing that to the chain ends the loop and
        // reports it the way a database failure is reported.
        c.then([] { return KdbResult(KdbResult::NoMemory); });
      }
    }
  });
}

// Inserts first and looks up only when the insert reports a duplicate key, so a new position costs
// no search beforehand. Label, coordinate type and both coordinates together identify the row.
int32_t DbFCreateSectPos(int32_t count, const char* labels, const int32_t* coordinateTypes, const float* coordinates,
                         int32_t* ids) {
  static const DbBlockTexts texts{.source = "db/results/resload/DbFCreateSectPos",
                                  .line = 60,
                                  .abortText = "DbAbort during insert- section_position table",
                                  .alertText = "DbAlert during insert - section_position table"};
  return DbRunBlock(texts, [&](DbChain& c) {
    int32_t next = DbNextFreeId(*SectionPositionid::key);
    for (int32_t i = 0; i < count && c.ok(); ++i) {
      const std::string label = field(labels, i);
      // Two coordinates per entry: entry 3 reads elements 6 and 7.
      const float c1 = coordinates[2 * i], c2 = coordinates[2 * i + 1];
      KdbRef<SectionPosition> p;
      KdbResult r = SectionPosition::insert(p, next, label.c_str(), coordinateTypes[i], c1, c2, Db::m_current);
      if (r == KdbResult::Success) {
        // A duplicate does not use up the id, so the next new row can take it.
        ++next;
      } else if (r == KdbResult::DuplicateKey) {
        KeyStructure k(*SectionPositionl_ct_c1_c2::key);
        SectionPositionl_ct_c1_c2 s(k);
        s.set_label(label.c_str());
        s.set_coordinateType(coordinateTypes[i]);
        s.set_coordinate1(c1);
        s.set_coordinate2(c2);
        r = Db::m_current->lookup(k, &p);
      }
      // The chain sees the final result alone, so a duplicate whose row was then found does not
      // count as a failure.
      c.then([&] { return r; });
      c.apply([&] { ids[i] = p.id(); });
    }
  });
}

// Inserts one layer per entry, tied to its section position, and falls back to the stored row when
// the pair of layer id and section position already exists.
int32_t DbFCreateLayers(int32_t count, const int32_t* layerIds, const int32_t* sectionPositionIds, int32_t* ids) {
  static const DbBlockTexts texts{.source = "db/results/resload/DbFCreateLayers",
                                  .line = 60,
                                  .abortText = "DbAbort during insert - layer_position table",
                                  .alertText = "DbAlert during insert - layer_position table"};
  int32_t st = DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    int32_t next = DbNextFreeId(*LayerPositionid::key);
    int32_t previous = 0;
    KdbRef<SectionPosition> section;
    for (int32_t i = 0; i < count; ++i) {
      // Runs of the same section position share one lookup: 7, 7, 7, 9 needs two. Entries grouped
      // by section position are therefore cheaper than mixed ones.
      if (sectionPositionIds[i] != previous) {
        // A missing section position gets a status of its own in place of the general one for a
        // missing row.
        if (c.then([&] { return SectionPosition::lookup(section, sectionPositionIds[i], Db::m_current); }) ==
            KdbResult::NoRow)
          return kDbNoSuchSectionPosition;
        previous = sectionPositionIds[i];
      }
      if (!c.ok()) break;
      KdbRef<LayerPosition> layer;
      KdbResult r = LayerPosition::insert(layer, next, layerIds[i], section, Db::m_current);
      if (r == KdbResult::Success) {
        ids[i] = next++;
        continue;
      }
      if (r == KdbResult::DuplicateKey) {
        KeyStructure k(*LayerPositionli_sp::key);
        LayerPositionli_sp l(k);
        l.set_layerId(layerIds[i]);
        l.set_sectionPosition(section);
        r = Db::m_current->lookup(k, &layer);
      }
      c.then([&] { return r; });
      c.apply([&] { ids[i] = layer.id(); });
    }
    return 0;
  });
  // Done after the block has ended with 0; a failed call does not touch the layer position index.
  if (st == 0) DbLayerPositionIndexRelease();
  return st;
}

// Stores variables for a single load step, which is looked up once and must exist. Step, label and
// numerical form identify a variable; when the three are already stored, the existing id is
// returned and the row keeps its values, frame and creator.
int32_t DbFCreateGlobalVariables(int32_t count, int32_t loadStepId, const char* labels, const int32_t* numericalForms,
                                 const int32_t* coordSysTypes, const int32_t* frameIds, const char* createdBy,
                                 int32_t* ids, const float* values) {
  static const DbBlockTexts texts{.source = "db/results/resload/DbFCreateGlobalVariables",
                                  .line = 70,
                                  .abortText = "DbAbort during insert - global_variables table",
                                  .alertText = "DbAlert during insert - global_variables table"};
  const std::string creator = createdBy != nullptr ? field(createdBy, 0) : std::string();
  return DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    // Holds the last id used, not the next free one, hence the increment before each insert.
    int32_t base = largestId(*GlobalVariableid::key);
    KdbRef<SubCase> step;
    if (c.then([&] { return SubCase::lookup(step, loadStepId, Db::m_current); }) == KdbResult::NoRow)
      return kDbNoSuchGlobalLoadStep;
    int32_t previous = -1;
    KdbRef<CoordinateFrame> frame;
    for (int32_t i = 0; i < count && c.ok(); ++i) {
      // An all-blank label becomes a single blank here, where the other functions use an empty
      // text. The same string serves the insert and the duplicate lookup, so both form the same
      // key.
      const std::string label = field(labels, i, " ");
      // Consecutive entries with the same frame share one lookup. This lookup does not go through
      // probe, so a missing frame ends the chain and the loop.
      if (frameIds[i] != previous) {
        c.then([&] { return CoordinateFrame::lookup(frame, frameIds[i], Db::m_current); });
        previous = frameIds[i];
      }
      if (!c.ok()) break;
      // Advanced for duplicates too. From a largest id of 10, three entries of which the second is
      // already stored give 11, the stored id, and 13.
      ++base;
      KdbRef<GlobalVariable> v;
      KdbResult r = GlobalVariable::insert(v, base, step, label.c_str(), numericalForms[i], Db::m_current);
      if (r == KdbResult::DuplicateKey) {
        // The stored variable; its advanced id stays unused.
        KeyStructure k(*GlobalVariablesc_l_nf::key);
        GlobalVariablesc_l_nf g(k);
        g.set_subCase(step);
        g.set_label(label.c_str());
        g.set_numericalForm(numericalForms[i]);
        r = Db::m_current->lookup(k, &v);
        c.then([&] { return r; });
        c.apply([&] { ids[i] = v.id(); });
        continue;
      }
      c.then([&] { return r; });
      c.apply([&] {
        v.set_coordSysType(coordSysTypes[i]);
        v.set_cid(frame);
        v.set_createdByCode(creator.c_str());
        KdbFixedArray<float, 6> stored = v.values();
        // Values lie six to a variable, so entry 2 starts at element 12.
        for (int32_t j = 0; j < stored.extent; ++j) stored.set(j, values[6 * i + j]);
        ids[i] = base;
      });
    }
    return 0;
  });
}

extern "C" {

// Text lengths follow the other arguments by value, in the order of the texts, as Fortran passes
// character lengths. Texts need no terminator, since toField goes by the length.
int32_t DB_CREATE_RES_TYPE(const char* primaryLabel, const char* secondaryLabel, const int32_t* dataType,
                           const int32_t* numericalForm, const char* createdBy, const int32_t* unitType, int32_t* id,
                           int32_t primaryLength, int32_t secondaryLength, int32_t createdByLength) {
  char primary[kResultsTextField], secondary[kResultsTextField], creator[kResultsTextField];
  toField(primaryLabel, primaryLength, primary);
  toField(secondaryLabel, secondaryLength, secondary);
  toField(createdBy, createdByLength, creator);
  // A local receives the id, so that the caller's variable keeps its value when the call fails.
  int32_t out = 0;
  int32_t st = DbFCreateResTypes(1, primary, secondary, dataType, numericalForm, creator, unitType, &out);
  if (st == 0) *id = out;
  return st;
}

// coordinates must hold four values, even where the coordinate type uses fewer, because all four
// are compared and stored.
int32_t DB_CREATE_ELEM_POSITION(const int32_t* coordinateType, const float* coordinates, int32_t* id) {
  int32_t out = 0;
  int32_t st = DbFCreateElemPositions(1, *coordinateType, coordinates, &out);
  if (st == 0) *id = out;
  return st;
}

// coordinates holds two values, and the label is cut or padded to the field width before it
// becomes part of the key.
int32_t DB_CREATE_SECT_POS(const char* label, const int32_t* coordinateType, const float* coordinates, int32_t* id,
                           int32_t labelLength) {
  char text[kResultsTextField];
  toField(label, labelLength, text);
  int32_t out = 0;
  int32_t st = DbFCreateSectPos(1, text, coordinateType, coordinates, &out);
  if (st == 0) *id = out;
  return st;
}

// Returns kDbNoSuchSectionPosition, leaving id alone, when the lookup finds no such section
// position.
int32_t DB_CREATE_LAYER(const int32_t* layerId, const int32_t* sectionPositionId, int32_t* id) {
  int32_t out = 0;
  int32_t st = DbFCreateLayers(1, layerId, sectionPositionId, &out);
  if (st == 0) *id = out;
  return st;
}

// values must hold six floats. They are written when the variable is new; for a stored one the
// call gives back its id and ignores them.
int32_t DB_CREATE_GLOBAL_VARIABLE(const int32_t* loadStepId, const char* label, const int32_t* numericalForm,
                                  const int32_t* coordSysType, const int32_t* frameId, const char* createdBy,
                                  int32_t* id, const float* values, int32_t labelLength, int32_t createdByLength) {
  char text[kResultsTextField], creator[kResultsTextField];
  toField(label, labelLength, text);
  toField(createdBy, createdByLength, creator);
  int32_t out = 0;
  int32_t st = DbFCreateGlobalVariables(1, *loadStepId, text, numericalForm, coordSysType, frameId, creator, &out,
                                        values);
  if (st == 0) *id = out;
  return st;
}

}  // extern "C"
