/*
 * Finds integer and logical settings by walking a linked list that hangs on one shared head; the
 * first entry with the name decides, so a wrong type there ends the search despite later
 * duplicates.
 */
#include "db/pref/named_settings.h"

#include <cstring>

namespace {

struct Settings {
  EnvPrefEntry* head = nullptr;
};
Settings settings;

int32_t get(const char* name, int32_t type, int32_t* value) {
  for (const EnvPrefEntry* e = settings.head; e; e = e->next) {
    if (!name || !e->name || std::strcmp(e->name, name) != 0) continue;
    if (e->type != type) return kEnvPrefOtherType;
    *value = e->value;
    return 0;
  }
  return kEnvPrefAbsent;
}

}  // namespace

EnvPrefEntry*& EnvPrefList() { return settings.head; }

int32_t EnvPrefGetLogical(const char* name, int32_t* value) { return get(name, kEnvPrefLogical, value); }
int32_t EnvPrefGetInt(const char* name, int32_t* value) { return get(name, kEnvPrefInt, value); }
