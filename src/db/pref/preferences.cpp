/*
 * Reads, adds and changes numbered preference rows, with each database access going through
 * DbRunBlock and its own message texts. Reads pass through a shared cache of one preference: a
 * repeat of the same number is answered from memory, and another number replaces it. The typed and
 * by-reference entry points are thin forms of DbFGetPreference and DbFSetPreference. A change
 * empties the cache before it touches the row and sends its event only after the block returns 0.
 */
#include "db/pref/preferences.h"

#include <cstring>

#include "db/util/access_frame.h"
#include "db/util/model_rows.h"
#include "platform/schema/tables.h"
#include "sgm/db/event_notify.h"
#include "utilities/strings/padded_text.h"

namespace {

constexpr size_t kTextRoom = 32;

struct PreferenceCache {
  int32_t number = 0;  // 0: empty
  int32_t intValue = 0;
  int32_t logicalValue = 0;
  float realValue = 0;
  char text[kTextRoom + 1] = {};
};
PreferenceCache cache;

const DbBlockTexts kGetTexts{.source = "db/pref/fgetpref",
                             .line = 58,
                             .abortText = "DbAbort during get - preference",
                             .alertText = "DbAlert during get - preference",
                             .notFound = kDbNoSuchPreference};
const DbBlockTexts kAddTexts{.source = "db/pref/faddpref",
                             .line = 44,
                             .abortText = "DbAbort during set - preference",
                             .alertText = "DbAlert during set - preference"};
const DbBlockTexts kSetTexts{.source = "db/pref/fsetpref",
                             .line = 51,
                             .abortText = "DbAbort during set - preference",
                             .alertText = "DbAlert during set - preference",
                             .notFound = kDbNoSuchPreference};

// The value the type names; results are not kept.
void setValue(KdbRef<Preference>& p, int32_t type, int32_t intValue, int32_t logicalValue, float realValue,
              const char* text) {
  switch (type) {
    case 1: p.set_intPref(intValue); break;
    case 2: p.set_logPref(static_cast<int16_t>(logicalValue)); break;
    case 3: p.set_realPref(realValue); break;
    // A null text is stored as an empty string.
    case 4: p.set_charPref(text ? text : ""); break;
    default: break;
  }
}

}  // namespace

int32_t DbFGetPreference(int32_t number, int32_t* intValue, int32_t* logicalValue, float* realValue, char* text) {
  if (number == 0) {
    cache = PreferenceCache();
    return 0;
  }
  if (number != cache.number) {
    // After a failed read the cache holds nothing, so even a call for the number held before goes
    // to the database again.
    cache = PreferenceCache();
    int32_t st = DbRunBlock(kGetTexts, [&](DbChain& c) {
      KdbRef<Preference> p;
      c.then([&] { return Preference::lookup(p, number, Db::m_current); });
      c.apply([&] {
        // The values are collected aside and assigned as a whole, so an exception from one of the
        // getters leaves the cache empty, not half filled under a valid number.
        PreferenceCache read;
        read.intValue = p.intPref();
        read.logicalValue = p.logPref();
        read.realValue = p.realPref();
        KdbString s = p.charPref();
        DbCopyText(read.text, s, kTextRoom);
        read.number = number;
        cache = read;
      });
    });
    if (st != 0) return st;
  }
  // An engine exception or a warning leaves the cache empty and the outputs as they were.
  if (cache.number != number) return 0;
  // All four values are handed out whatever the type of the preference; the caller has to know
  // which one counts.
  if (intValue) *intValue = cache.intValue;
  if (logicalValue) *logicalValue = cache.logicalValue;
  if (realValue) *realValue = cache.realValue;
  if (text) std::memcpy(text, cache.text, std::strlen(cache.text) + 1);
  return 0;
}

int32_t DbGetLogicalPreference(int32_t number, int32_t* logicalValue) {
  return DbFGetPreference(number, nullptr, logicalValue, nullptr, nullptr);
}

int32_t DbGetRealPreference(int32_t number, float* realValue) {
  return DbFGetPreference(number, nullptr, nullptr, realValue, nullptr);
}

int32_t DbFAddPreference(int32_t number, int32_t type, int32_t intValue, int32_t logicalValue, float realValue,
                         const char* text) {
  return DbRunBlock(kAddTexts, [&](DbChain& c) {
    KdbRef<Preference> p;
    c.then([&] { return Preference::insert(p, number, Db::m_current); });
    c.apply([&] {
      // The stored type is written here and not in DbFSetPreference, which does not compare its
      // own type argument with it. Type 7, for example, is stored as 7 while setValue writes no
      // value.
      p.set_dataType(static_cast<int16_t>(type));
      setValue(p, type, intValue, logicalValue, realValue, text);
    });
  });
}

int32_t DbFSetPreference(int32_t number, int32_t type, int32_t intValue, int32_t logicalValue, float realValue,
                         const char* text) {
  // Emptied even if the change then fails; without this a later get of the same number would
  // return the value from before the change.
  cache = PreferenceCache();
  int32_t st = DbRunBlock(kSetTexts, [&](DbChain& c) {
    KdbRef<Preference> p;
    c.then([&] { return Preference::lookup(p, number, Db::m_current); });
    c.apply([&] { setValue(p, type, intValue, logicalValue, realValue, text); });
  });
  if (st != 0) return st;
  const int32_t changed[3] = {kDbPreferenceChangedEvent, 4, number};
  DbEventNotify(changed);
  return 0;
}

int32_t DbSetIntPreference(int32_t number, int32_t intValue) {
  return DbFSetPreference(number, 1, intValue, 0, 0.0f, nullptr);
}

int32_t DbSetRealPreference(int32_t number, float realValue) {
  return DbFSetPreference(number, 3, 0, 0, realValue, nullptr);
}

extern "C" int32_t DB_GET_PREF(const int32_t* number, const int32_t* /*dataType*/, int32_t* intValue,
                               int32_t* logicalValue, float* realValue, char* text, const int32_t* textLength) {
  // DbFGetPreference writes a terminated string of up to 33 bytes, which may not fit the caller's
  // textLength, so it goes through a local buffer. The buffer starts empty: a call that returns 0
  // without a value, such as one for number 0, gives blanks.
  char read[kTextRoom + 1] = {};
  int32_t st = DbFGetPreference(*number, intValue, logicalValue, realValue, read);
  if (st == 0 && text && textLength && *textLength > 0) utlCStrToFStr(*textLength, read, text);
  return st;
}
