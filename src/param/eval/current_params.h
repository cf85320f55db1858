#pragma once
// The current parameter table: the database's parameters (labels and regen
// values) as last loaded, and the substitution of parameter names in
// expression texts by their values.
#include <cstdint>
#include <string>

inline constexpr int32_t kParamNoMemory = 58001001;
// Bytes of one name: the label's first 32 characters and a terminator.
inline constexpr int32_t kParamNameBytes = 33;

// Reloads the table from the database.
int32_t ParamCurrent();
// Reloads the table and hands it out; the table stays owned here.
int32_t ParamGetCurrent(int32_t* count, char*** names, float** values);
// Tokens of letters, digits, "." and "_" (or an apostrophe and a letter)
// that equal a name, byte for byte, become its value as "%G"; the rest is
// copied. Always 0.
int32_t ParamSubstitute(const char* text, int32_t count, char* const* names, const float* values, std::string& out,
                        int32_t* tokens, int32_t* substituted);

// Tests: the table emptied and released.
void ParamCurrentReset();
