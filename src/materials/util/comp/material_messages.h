#pragma once
// Messages of the material code: one string argument in a field of 32
// characters (a material name, or blank), application base 28000000.
#include <cstdint>
#include <string_view>

inline constexpr int32_t kMatMessageBase = 28000000;
inline constexpr int32_t kMatNameLength = 32;

// Shows code with the name (length characters, blank-padded to 32; a null
// name shows a blank field); returns the display's answer.
int32_t matShowNamed(int32_t code, int32_t severity, const char* name, int32_t length);
// The same with a terminated text.
int32_t matShowText(int32_t code, int32_t severity, const char* text);

// Whether a blank-padded action text is word (trailing blanks ignored).
bool matActionIs(const char* action, int32_t length, std::string_view word);
// 28003087 (severity 4): the action is neither "Create" nor "Modify".
void matShowBadAction();
// Code with two terminated names in fields of 32 characters and the reals
// (may be null).
int32_t matShowTwoNames(int32_t code, int32_t severity, const char* first, const char* second, const float* reals);
