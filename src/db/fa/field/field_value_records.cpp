/*
 * Counts and copies the value records of finite-element fields by walking ordered database
 * indexes. A walk starts at the first key at or above a probe and steps forward while the leading
 * key parts still match; the copying calls then reach each record through its address and take
 * floats from behind its header. Whole-field calls share walkField, while calls for one node or
 * element run their own loop. In the copying calls *count is the room on entry and the number of
 * records on success.
 */
#include "db/fa/field/field_value_records.h"

#include <cstring>

#include "db/fa/fa_status.h"
#include "db/util/btree_index.h"
#include "db/util/table_class.h"

namespace {

// A walk over one index from the first key at or after a probe.
class IndexWalk {
 public:
  IndexWalk(int32_t classNumber, const char* index) : d_(dbClassIndex(classNumber, index)) {}

  // The first entry at or after probe.
  int32_t start(const int32_t* probe) {
    if (!d_) return kDbStoreNotFound;
    int32_t st = dbIndexSearch(d_, kDbIndexFirstAtOrAbove, probe, key_, &data_);
    // next() continues from this position, so it may be called only after start() has returned 0.
    if (st == 0) pos_ = *dbIndexLastPosition(d_);
    return st;
  }
  int32_t next() { return dbIndexNext(d_, &pos_, key_, &data_); }
  const int32_t* key() const { return key_; }
  int32_t record(const uint8_t** address) const {
    void* a = nullptr;
    int32_t st = dbAddressForRead(data_, &a);
    *address = static_cast<const uint8_t*>(a);
    return st;
  }

 private:
  DbIndexDescriptor* d_;
  int32_t key_[4] = {};
  DbPersistentPtr data_{};
  DbIndexPosition pos_{-1, 0};
};

// Records of the field through the "id" index; visit gets each record.
template <class Visit>
int32_t walkField(int32_t classNumber, int32_t field, Visit&& visit) {
  IndexWalk w(classNumber, "id");
  // The 0 in the second part places the probe ahead of the field's entries with positive second
  // parts. Entries of one field are adjacent, so the walk ends at the first key with another
  // field.
  const int32_t probe[2] = {field, 0};
  int32_t st = w.start(probe);
  while (st == 0 && w.key()[0] == field) {
    const uint8_t* rec = nullptr;
    if (int32_t r = w.record(&rec); r != 0) return r;
    if (!visit(rec)) return 0;
    st = w.next();
  }
  // Running off the end of the index is the normal finish for the last field in it, not an error.
  return st == kDbStoreNotFound ? 0 : st;
}

void copyWords(float* out, const uint8_t* from, int32_t words) { std::memcpy(out, from, sizeof(float) * words); }

}  // namespace

// Floats per value: 1, 3 or 6 for types 0, 1 and 2. The 0 for other types is the signal on which
// the copying calls return kDbBadFieldValueType.
int32_t dbFieldWordsPerComponent(int32_t valueType) {
  switch (valueType) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 6;
    default: return 0;
  }
}

int32_t DbKeyedCount1(int32_t field, int32_t* count) {
  *count = 0;
  return walkField(kDbClassNodeFieldValue, field, [&](const uint8_t*) { return ++*count, true; });
}

int32_t DbKeyedCount2(int32_t field, int32_t* count) {
  *count = 0;
  return walkField(kDbClassElemFieldValue, field, [&](const uint8_t*) { return ++*count, true; });
}

int32_t DbKeyedCountPair(int32_t field, int32_t node, int32_t* count) {
  *count = 0;
  IndexWalk w(kDbClassNodeFieldValue, "id");
  const int32_t probe[2] = {field, node};
  if (int32_t st = w.start(probe); st != 0) return st;
  while (w.key()[0] == field && w.key()[1] == node) {
    ++*count;
    if (w.next() != 0) break;
  }
  return 0;
}

int32_t DbKeyedCountElemPair(int32_t field, int32_t element, int32_t* count) {
  *count = 0;
  IndexWalk w(kDbClassElemFieldValue, "elem_id");
  // The "elem_id" index has the element ahead of the field, so the probe and the key tests use
  // that order, the reverse of the "id" index.
  const int32_t probe[3] = {element, field, 0};
  if (int32_t st = w.start(probe); st != 0) return st;
  while (w.key()[0] == element && w.key()[1] == field) {
    ++*count;
    if (w.next() != 0) break;
  }
  return 0;
}

// first and last are positions within each record and must lie inside it. For type 1 with first 1
// and last 2, words is 2 * 3 = 6, the copy starts 4 * 1 * 3 = 12 bytes behind the header, and
// record n = 2 lands at values + 12.
int32_t DbKeyedRecordsGet3(int32_t field, int32_t valueType, int32_t* count, int32_t first, int32_t last,
                           int32_t* nodeIds, float* values) {
  const int32_t wpc = dbFieldWordsPerComponent(valueType);
  if (wpc == 0) return kDbBadFieldValueType;
  const int32_t room = *count;
  const int32_t words = (last - first + 1) * wpc;
  int32_t n = 0;
  int32_t st = 0;
  if (room > 0) {
    st = walkField(kDbClassNodeFieldValue, field, [&](const uint8_t* rec) {
      const auto* r = reinterpret_cast<const DbNodeFieldValueRecord*>(rec);
      nodeIds[n] = r->nodeId;
      copyWords(values + static_cast<size_t>(n) * words, rec + kDbNodeFieldValueHeader + 4 * first * wpc, words);
      return ++n < room;
    });
  }
  *count = n;
  return st;
}

int32_t DbKeyedRecordsGet1(int32_t field, int32_t valueType, int32_t* count, int32_t first, int32_t last,
                           int32_t extras, int32_t* extraCodes, int32_t* elementIds, int32_t* codes1,
                           int32_t* codes2, int32_t* codes3, int32_t* extraValues, float* values) {
  const int32_t wpc = dbFieldWordsPerComponent(valueType);
  if (wpc == 0) return kDbBadFieldValueType;
  const int32_t room = *count;
  const int32_t words = (last - first + 1) * wpc;
  int32_t n = 0;
  int32_t st = 0;
  if (room > 0) {
    st = walkField(kDbClassElemFieldValue, field, [&](const uint8_t* rec) {
      DbElemFieldValueRecord r;
      std::memcpy(&r, rec, sizeof r);
      elementIds[n] = r.elementId;
      codes1[n] = r.code1;
      codes2[n] = r.code2;
      codes3[n] = r.code3;
      // The extra arrays may be null when extras is 0, so they must not be touched outside this
      // test.
      if (extras != 0) {
        extraValues[n] = r.extraValue;
        extraCodes[n] = r.extraCode;
      }
      copyWords(values + static_cast<size_t>(n) * words, rec + kDbElemFieldValueHeader + 4 * first * wpc, words);
      return ++n < room;
    });
  }
  *count = n;
  return st;
}

// Copies only the first value of each matching record. No match, or a room of 0, gives
// kDbStoreNotFound.
int32_t DbKeyedRecordsGetPair(int32_t field, int32_t node, int32_t valueType, int32_t* count, float* values) {
  const int32_t wpc = dbFieldWordsPerComponent(valueType);
  if (wpc == 0) return kDbBadFieldValueType;
  const int32_t room = *count;
  IndexWalk w(kDbClassNodeFieldValue, "id");
  const int32_t probe[2] = {field, node};
  if (int32_t st = w.start(probe); st != 0) return st;
  int32_t n = 0;
  while (n < room && w.key()[0] == field && w.key()[1] == node) {
    const uint8_t* rec = nullptr;
    if (int32_t st = w.record(&rec); st != 0) return st;
    copyWords(values + static_cast<size_t>(n) * wpc, rec + kDbNodeFieldValueHeader, wpc);
    ++n;
    if (w.next() != 0) break;
  }
  *count = n;
  return n == 0 ? kDbStoreNotFound : 0;
}

int32_t DbKeyedRecordsGetElemPair(int32_t field, int32_t valueType, int32_t* count, int32_t element,
                                  int32_t* extraCodes, int32_t* codes1, int32_t* codes2, int32_t* codes3,
                                  int32_t* extraValues, float* values) {
  const int32_t wpc = dbFieldWordsPerComponent(valueType);
  if (wpc == 0) return kDbBadFieldValueType;
  const int32_t room = *count;
  IndexWalk w(kDbClassElemFieldValue, "elem_id");
  const int32_t probe[3] = {element, field, 0};
  if (int32_t st = w.start(probe); st != 0) return st;
  int32_t n = 0;
  while (w.key()[0] == element && w.key()[1] == field) {
    // Tested only after the key has matched, so exactly room records end with 0 and one more gives
    // kDbMoreThanRoom. With room 2 and 3 matches, two records are delivered and *count is 2.
    if (n == room) {
      *count = n;
      return kDbMoreThanRoom;
    }
    const uint8_t* rec = nullptr;
    if (int32_t st = w.record(&rec); st != 0) return st;
    DbElemFieldValueRecord r;
    std::memcpy(&r, rec, sizeof r);
    codes1[n] = r.code1;
    codes2[n] = r.code2;
    codes3[n] = r.code3;
    extraCodes[n] = r.extraCode;
    extraValues[n] = r.extraValue;
    copyWords(values + static_cast<size_t>(n) * wpc, rec + kDbElemFieldValueHeader, wpc);
    ++n;
    if (w.next() != 0) break;
  }
  *count = n;
  return n == 0 ? kDbStoreNotFound : 0;
}
