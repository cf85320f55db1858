/*
 * Turns the numeric codes for a directionality, a kind of constant and an index within that kind
 * into readable names, and shows them with the material name in one message. The codes are
 * positions counted from 1 in the tables here, and a code without an entry gives a blank field
 * instead of a failure. The third Poisson ratio is the exception: its name depends on the default
 * analysis code in the database.
 */
#include "materials/util/bad_constant_report.h"

#include "db/pref/analysis_codes.h"
#include "utilities/output/message_display.h"
#include "utilities/strings/padded_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr int32_t kField = 32;
constexpr int32_t kSeverity = 2;
constexpr int32_t kMaterialsBase = 28000000;

constexpr const char* kDirectionalities[5] = {"isotropic", "orthotropic", "anisotropic", "2D orthotropic",
                                              "2D anisotropic"};
constexpr const char* kKinds[6] = {"engineering constant",          "elasticity matrix term",
                                   "2D stiffness term",             "thermal expansion coefficient",
                                   "moisture expansion coefficient", "thermal conductivity"};
// Names by index (from 1) of each kind; nu31 (6, 10) is chosen apart.
constexpr const char* kEngineering[10] = {"E11", "E22", "E33", "NU12", "NU23", nullptr, "G12", "G23", "G31", nullptr};
// The index fixes this order, which is not row by row: the normal and shear blocks come first and
// the terms coupling them follow, so index 12 is C66 and index 13 is C14.
constexpr const char* kElasticity[21] = {"C11", "C12", "C13", "C22", "C23", "C33", "C44", "C45", "C46", "C55", "C56",
                                         "C66", "C14", "C15", "C16", "C24", "C25", "C26", "C34", "C35", "C36"};
constexpr const char* k2DStiffness[6] = {"Q11", "Q12", "Q13", "Q22", "Q23", "Q33"};
constexpr const char* kThermal[6] = {"ALPHA11", "ALPHA22", "ALPHA33", "ALPHA12", "ALPHA23", "ALPHA31"};
constexpr const char* kMoisture[6] = {"BETA11", "BETA22", "BETA33", "BETA12", "BETA23", "BETA31"};
constexpr const char* kConductivity[6] = {"KAPPA11", "KAPPA12", "KAPPA13", "KAPPA22", "KAPPA23", "KAPPA33"};

// Analysis codes whose users call the third Poisson ratio nu31; the last is
// the structural solver under this system's own distribution prefix.
constexpr std::string_view kNu31Codes[4] = {"Brevik.Tarvex", "QUENDAL", "QUENDAL K5", "FEAK7/TARVEX"};

template <std::size_t N>
const char* byIndex(const char* const (&names)[N], int32_t index)
{
    // N is taken from the table, so the accepted range follows its size; 0 and negative codes give
    // nullptr like those past the end.
    return index >= 1 && index <= static_cast<int32_t>(N) ? names[index - 1] : nullptr;
}

bool defaultCodeSaysNu31()
{
    char code[kField + 1] = {};
    if (DbFGetDefaultAnalysisCode(code) != 0)
        return false;
    std::string_view name(code);
    // For an all-blank code find_last_not_of gives npos, and npos + 1 wraps to 0, so the name
    // becomes empty and matches no entry.
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    return std::find(std::begin(kNu31Codes), std::end(kNu31Codes), name) != std::end(kNu31Codes);
}

const char* constantName(int32_t directionality, int32_t kind, int32_t index)
{
    switch (kind) {
        case 1:
            // An isotropic material has just two named constants, at the positions E11 and NU12
            // take in the general table.
            if (directionality == 1)
                return index == 1 ? "E" : index == 4 ? "NU" : nullptr;
            // Both indices must be caught before the lookup, because the table holds nullptr at
            // them.
            if (index == 6 || index == 10)
                return defaultCodeSaysNu31() ? "NU31" : "NU13";
            return byIndex(kEngineering, index);
        case 2: return byIndex(kElasticity, index);
        case 3: return byIndex(k2DStiffness, index);
        case 4: return byIndex(kThermal, index);
        case 5: return byIndex(kMoisture, index);
        case 6: return byIndex(kConductivity, index);
        default: return nullptr;
    }
}

void putField(char* field, const char* text)
{
    utlCStrToFStr(kField, text ? text : "", field);
}

} // namespace

extern "C" {

void MAT_DIRECTIONALITY_NAME(const int32_t* code, char* text, const int32_t* length)
{
    std::memset(text, ' ', static_cast<std::size_t>(std::max(*length, 0)));
    const char* name = byIndex(kDirectionalities, *code);
    // A name longer than the buffer is cut, and no terminator is written; a length of 0 or less
    // leaves the text untouched.
    if (name)
        std::memcpy(text, name, std::min(std::strlen(name), static_cast<std::size_t>(std::max(*length, 0))));
}

void MAT_REPORT_BAD_CONSTANT(const char* name, const int32_t* nameLength, const int32_t* directionality,
                             const int32_t* kind, const int32_t* index)
{
    // Four blank-padded fields of 32 characters lie side by side without terminators, in the order
    // directionality, material, kind, constant.
    char fields[4 * kField];
    const int32_t width = kField;
    MAT_DIRECTIONALITY_NAME(directionality, fields, &width);
    std::memset(fields + kField, ' ', kField);
    // The clamp keeps a long material name from running into the kind field, and a negative length
    // from becoming a huge size.
    std::memcpy(fields + kField, name, static_cast<std::size_t>(std::clamp(*nameLength, 0, kField)));
    putField(fields + 2 * kField, byIndex(kKinds, *kind));
    putField(fields + 3 * kField, constantName(*directionality, *kind, *index));
    msgtoformfc(kMsgBadConstant, kSeverity, kMaterialsBase, nullptr, nullptr, fields, kField);
}

} // extern "C"
