#pragma once
// A constituent named by the user's text: "m:" before a material's name
// names that material, a blank text is said with the constituent's role,
// and the material's header is read.
#include <cstdint>

inline constexpr int32_t kMsgConstituentBlank = 28004421;
inline constexpr int32_t kMsgConstituentMissing = 28004418;

struct NamedConstituent {
    char name[32];  // blank-padded, without the prefix
    int32_t id = 0;
    int32_t directionality = 0;
    int32_t materialType = 0;
    int32_t hasValues = 0;
};

// 0, or 1 with the failure posted (severity 4): a blank name (28004421
// with role), no such material (28004418 with the name), another database
// status as its own message.
int32_t matFetchNamedConstituent(const char* text, int32_t length, const char* role, NamedConstituent* out);
