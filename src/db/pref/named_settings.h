#pragma once
// Named settings a host may place in memory before it calls the system; each
// caller falls back to its own default when the lookup fails. Nothing in the
// system adds settings.
#include <cstdint>

inline constexpr int32_t kEnvPrefAbsent = 12002001;
inline constexpr int32_t kEnvPrefOtherType = 12002002;

// Value types of a setting.
inline constexpr int32_t kEnvPrefLogical = 1;
inline constexpr int32_t kEnvPrefInt = 3;

struct EnvPrefEntry {
  EnvPrefEntry* next;
  int32_t type;
  int32_t value;
  const char* name;  // NUL-terminated
};

// The head of the list (null: empty).
EnvPrefEntry*& EnvPrefList();

// Exact, case-sensitive name match; the output is written only on success.
int32_t EnvPrefGetLogical(const char* name, int32_t* value);
int32_t EnvPrefGetInt(const char* name, int32_t* value);
