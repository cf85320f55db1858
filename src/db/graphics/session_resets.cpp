// The group caches and the preference cache hold rows of the open database:
// the session empties them at undo and close.
#include "db/graphics/groups.h"
#include "db/pref/preferences.h"
#include "db/util/session_reset.h"

namespace {

void resetGroupCaches() { DbGetGroupInfo(nullptr); }
void resetPreferenceCache() { DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr); }

const bool g_registered = [] {
  DbRegisterSessionReset(DbSessionStep::GroupInfoReset, resetGroupCaches);
  DbRegisterSessionReset(DbSessionStep::PreferenceReset, resetPreferenceCache);
  return true;
}();

}  // namespace
