// The unidirectional material of a short-fibre composite, fetched and
// checked, with the warning when a 3D one is not a fibre or ribbon
// Halpin-Tsai composite.
#include "materials/sfc/short_fibre.h"

#include "materials/util/comp/material_messages.h"
#include "materials/util/comp/named_constituent.h"
#include "materials/util/comp/ply_props.h"
#include "materials/util/record_words.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kSevError = 4;
constexpr int32_t kSevNote = 7;
constexpr int32_t kHalpinTsai = 3;

} // namespace

extern "C" {

int32_t MAT_SFC_GET_UNIMAT(const char* name, const int32_t* length, const int32_t* dimensions, float* record,
                           char* nameOut, int32_t* lengthOut, int32_t* is3D, int32_t* anyGroup1, int32_t* modelsOK,
                           int32_t* anyFieldStiffness)
{
    NamedConstituent c;
    *modelsOK = 1;
    *anyGroup1 = 0;
    // The property fetch takes all four summary flags, but only noGroup1 is read back here.
    int32_t allGroup1 = 1, noGroup1 = 1, allCode10 = 1, noCode10 = 1;
    if (matFetchNamedConstituent(name, *length, "unidirectional", &c) != 0)
        return 1;
    // The name goes out before the checks below, so it is already set when one of them returns 1.
    std::memcpy(nameOut, c.name, sizeof c.name);
    *lengthOut = kMatNameLength;
    *is3D = c.directionality == 4 || c.directionality == 5 ? 0 : 1;
    // A planar unimat cannot be turned out of its plane by a second angle, so this pair is
    // refused. With dimensions 1 it passes, and is3D 0 tells the caller to average in the plane.
    if (*dimensions == 2 && *is3D == 0) {
        matShowNamed(kMsgUnimatTwoDims2D, kSevError, c.name, kMatNameLength);
        return 1;
    }
    const int32_t width = kMatNameLength;
    if (MAT_GET_CONSTITUENT_PROPS(&c.id, c.name, &width, &c.directionality, &c.materialType, &c.hasValues, &allGroup1,
                                  &noGroup1, &allCode10, &noCode10, modelsOK, anyFieldStiffness, record) != 0)
        return 1;
    // When modelsOK comes back 0, anyGroup1 keeps its 0 whatever the fetch found.
    if (*modelsOK != 0)
        *anyGroup1 = noGroup1 == 0 ? 1 : 0;
    if (*modelsOK != 0 && *is3D != 0) {
        // Word 37 is held as a real, so it is rounded before the comparison. A code other than 2
        // or 4, or a type other than 3, only shows a note: the result is still 0.
        const long code = std::lround(matrec::at(record, 37));
        if (c.materialType != kHalpinTsai || (code != 2 && code != 4))
            matShowNamed(kMsgUnimatNotHalpinTsai, kSevNote, c.name, kMatNameLength);
    }
    return 0;
}

} // extern "C"
