#pragma once
// Numbered preferences of the model database, read through a one-entry
// cache. Text values hold up to 32 characters; out texts need 33 bytes.
// Out arguments may be null.
#include <cstdint>

inline constexpr int32_t kDbNoSuchPreference = 13000088;
// The event sent after each change: (136, 4, preference number).
inline constexpr int32_t kDbPreferenceChangedEvent = 136;

// Number 0 empties the cache (the reset of the session's close and undo).
int32_t DbFGetPreference(int32_t number, int32_t* intValue, int32_t* logicalValue, float* realValue, char* text);
int32_t DbGetLogicalPreference(int32_t number, int32_t* logicalValue);
int32_t DbGetRealPreference(int32_t number, float* realValue);

// Type 1 integer, 2 logical, 3 real, 4 text; another type stores no value.
int32_t DbFAddPreference(int32_t number, int32_t type, int32_t intValue, int32_t logicalValue, float realValue,
                         const char* text);
// Sets the value the type names; the stored type stays.
int32_t DbFSetPreference(int32_t number, int32_t type, int32_t intValue, int32_t logicalValue, float realValue,
                         const char* text);
int32_t DbSetIntPreference(int32_t number, int32_t intValue);
int32_t DbSetRealPreference(int32_t number, float realValue);

extern "C" {
// By-reference reader: the four values of a preference, the text blank-padded
// to textLength; on failure the outputs stay. dataType is not used.
int32_t DB_GET_PREF(const int32_t* number, const int32_t* dataType, int32_t* intValue, int32_t* logicalValue,
                    float* realValue, char* text, const int32_t* textLength);
}
