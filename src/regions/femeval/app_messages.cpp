/*
 * Collects the parameters of a numbered message and hands them to the message routines, to be
 * posted, written to a channel or returned as a string. The region messages derived from it fill
 * their parameters from a region and the failed check, in the order the message text takes them.
 * Two of them also choose their type when given 0, using the database names kept in g_posted,
 * which all messages of a family share until RegnMessagesReset clears them. A code of 0 marks a
 * message that shows nothing.
 */
#include "regions/femeval/app_messages.h"

#include <cstring>

#include "db/fa/lbc/lbc.h"
#include "db/pref/preferences.h"
#include "db/util/database_session.h"
#include "feak7/picklist.h"
#include "regions/femeval/app_region.h"
#include "utilities/output/message_display.h"
#include "utilities/output/message_string.h"

namespace {

constexpr int32_t kTextWidth = 80;
constexpr int32_t kStringCapacity = 257;
constexpr int32_t kFileNameCapacity = 256;
constexpr int32_t kPicklistCapacity = 128;

// The database each posting family last chose its type for.
struct PostedOn {
  std::string incongruent;
  std::string unassociated;
} g_posted;

// The open database's file name, or unknown when none is open.
std::string databaseName(const char* unknown) {
  char name[kFileNameCapacity + 1] = {};
  if (DbGetDatabaseFileName(kFileNameCapacity, name) != 0) return unknown;
  return name;
}

// Type 0: repeat on the database remembered, else first on a new one.
int32_t automaticType(int32_t type, std::string& remembered, const char* unknown, int32_t repeatType) {
  // An explicit type passes through and leaves the remembered name alone, so it does not count as
  // the first message on a database.
  if (type != 0) return type;
  std::string name = databaseName(unknown);
  if (name == remembered) return repeatType;
  // Just the last name is kept. Type 0 on databases A, A, B, A gives 3, the repeat type, 3, 3.
  remembered = name;
  return 3;
}

}  // namespace

AppMessage::AppMessage(int32_t code) : code_(code) {}

void AppMessage::addString(const std::string& text) {
  // Parameters beyond kAppMessageParams are dropped without notice, which keeps the fixed arrays
  // within bounds.
  if (stringCount_ < kAppMessageParams) strings_[stringCount_++] = text;
}

void AppMessage::addReal(float value) {
  if (realCount_ < kAppMessageParams) reals_[realCount_++] = value;
}

void AppMessage::addInt(int32_t value) {
  if (intCount_ < kAppMessageParams) ints_[intCount_++] = value;
}

int32_t AppMessage::post(int32_t type, int32_t applicationBase) {
  if (code_ == 0) return kAppMessageNothingShown;
  const char* strings[kAppMessageParams];
  // The pointers refer into strings_, so they hold for the call below. Entries from stringCount_
  // on stay unset, which is why the count goes along.
  for (int32_t i = 0; i < stringCount_; ++i) strings[i] = strings_[i].c_str();
  return msgtoformc(code_, type, applicationBase, ints_, reals_, stringCount_, strings);
}

int32_t AppMessage::toText(int32_t type, int32_t applicationBase, int32_t channel) const {
  if (code_ == 0) return kAppMessageNothingShown;
  const char* strings[kAppMessageParams];
  for (int32_t i = 0; i < stringCount_; ++i) strings[i] = strings_[i].c_str();
  msgtotextc(code_, type, applicationBase, ints_, reals_, stringCount_, strings, kTextWidth, channel);
  return 0;
}

std::string AppMessage::toString(int32_t type, int32_t applicationBase) const {
  if (code_ == 0) return std::string();
  const char* strings[kAppMessageParams];
  for (int32_t i = 0; i < stringCount_; ++i) strings[i] = strings_[i].c_str();
  char text[kStringCapacity + 1] = {};
  msgtostringc(code_, type, applicationBase, ints_, reals_, stringCount_, strings, kStringCapacity, text);
  return text;
}

void RegnAddRegionIdentity(AppMessage& message, const RegnAppRegion& region) {
  // Both branches add exactly two strings, so the parameters a caller adds afterwards keep the
  // same positions for a Load/BC and a region.
  if (region.lbcId() != 0) {
    char name[kDbLbcNameLength + 1] = {};
    message.addString("Load/BC");
    message.addString(DbGetLbcName(region.lbcId(), name) == 0 ? name : "******");
  } else {
    message.addString("Region");
    message.addString(region.name());
  }
}

RegnIncongruentGeoMsg::RegnIncongruentGeoMsg(const RegnAppRegion& region, const std::string& firstKind,
                                             const std::string& secondKind, int32_t i1, int32_t i2, int32_t i3,
                                             float r, int32_t code)
    : RegnMessage(code) {
  RegnAddRegionIdentity(*this, region);
  addString(firstKind);
  addString(secondKind);
  addInt(i1);
  addInt(i2);
  addInt(i3);
  addReal(r);
}

int32_t RegnIncongruentGeoMsg::post(int32_t type, int32_t applicationBase) {
  // The qualified call reaches the base class; a plain post would call this method again. A repeat
  // on the same database becomes type 2 here, but 1 for unassociated nodes.
  return AppMessage::post(automaticType(type, g_posted.incongruent, "******", 2), applicationBase);
}

RegnFaceByProximityMsg::RegnFaceByProximityMsg(const RegnAppRegion& region, int32_t count, int32_t code)
    : RegnMessage(code) {
  float percent = 0, angle = 0;
  // A preference that cannot be read or is out of range falls back to a default: 120 percent
  // becomes 20, while 0 and 100 are kept.
  if (DbGetRealPreference(1107, &percent) != 0 || percent < 0 || percent > 100) percent = 20;
  if (DbGetRealPreference(1108, &angle) != 0 || angle < 0 || angle > 90) angle = 30;
  addReal(percent);
  addReal(angle);
  RegnAddRegionIdentity(*this, region);
  addInt(count);
}

void RegnUnassocNodesFndMsg::fill(const RegnAppRegion& region, int32_t kind, int32_t geoId, int32_t count,
                                  float tol) {
  const char* kindWord = kind == 2 ? "Curve" : kind == 3 || kind == 4 ? "Surface" : "*****";
  // Kinds 3 and 4 share the word Surface but differ in the pick record: kind 3 with geometry id 12
  // gives {3, 5, -12, 0, 0, 0}, kind 4 has 7 in second place. Another kind leaves 0, and the
  // placeholder stands in for the picklist.
  const int32_t pickKind = kind == 2 ? 3 : kind == 3 ? 5 : kind == 4 ? 7 : 0;
  std::string pick = "*****";
  if (pickKind != 0) {
    // A working copy: the writer turns the bare geometry id in place.
    LpPickEntity record{3, pickKind, -geoId, 0, 0, 0};
    char text[kPicklistCapacity + 1] = {};
    int32_t length = 0;
    if (LpPicklistStringCreator(&record, 1, 0, kPicklistCapacity, text, &length) == 0)
      pick.assign(text, strnlen(text, kPicklistCapacity));
  }
  RegnAddRegionIdentity(*this, region);
  addString(pick);
  addInt(count);
  addReal(tol);
  addString(kindWord);
}

int32_t RegnUnassocNodesFndMsg::post(int32_t type, int32_t applicationBase) {
  return AppMessage::post(automaticType(type, g_posted.unassociated, "*****", 1), applicationBase);
}

// With both names empty again, the next type 0 message of each family gets type 3, even on a
// database already reported.
void RegnMessagesReset() { g_posted = PostedOn{}; }
