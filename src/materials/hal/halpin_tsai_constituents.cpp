// The fibre and matrix of a Halpin-Tsai composite: fetched, checked, and
// warned about when they do not suit the kind of reinforcement.
#include "materials/hal/halpin_tsai.h"

#include "materials/util/comp/material_messages.h"
#include "materials/util/comp/named_constituent.h"
#include "materials/util/comp/ply_props.h"
#include "materials/util/record_words.h"
#include "utilities/output/message_display.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kSevError = 4;
constexpr int32_t kSevNote = 7;
constexpr int32_t kIsotropic = 1, kOrthotropic = 2, kAnisotropic = 3;

using matrec::at;

// The wording handed to matFetchNamedConstituent as the constituent's role; codes other than 3, 4
// and 5 count as plain fibres.
const char* roleOf(int32_t code)
{
    if (code == 3 || code == 4)
        return "fiber/ribbon";
    return code == 5 ? "particulate" : "fiber";
}

// |a - b| / |b| > 1 percent.
bool differs(double a, double b)
{
    // Relative to b: 10.2 against 10 differs, 10.05 against 10 does not. With b = 0 a nonzero a
    // always differs, while 0 against 0 gives NaN and compares as equal, so callers treat zero
    // references separately.
    return std::fabs(a - b) / std::fabs(b) > 0.01;
}

// Steps shared by the fibre and the matrix; the record is filled.
int32_t fetch(const char* text, int32_t length, const char* role, float* record, char* nameOut, int32_t* lengthOut,
              int32_t* allGroup1, int32_t* noGroup1, int32_t* allCode10, int32_t* noCode10, int32_t* modelsOK,
              int32_t* fieldStiffness, int32_t* directionality)
{
    NamedConstituent c;
    if (matFetchNamedConstituent(text, length, role, &c) != 0)
        return 1;
    // Copied ahead of the directionality test, so the caller has the name even when the material
    // is then refused. nameOut must hold the full fixed width, and the length reported is that
    // width, not the trimmed one.
    std::memcpy(nameOut, c.name, sizeof c.name);
    *lengthOut = kMatNameLength;
    // Directionality codes 4 and 5 are refused with an error before any properties are read.
    if (c.directionality == 4 || c.directionality == 5) {
        matShowNamed(kMsgHal2DConstituent, kSevError, c.name, kMatNameLength);
        return 1;
    }
    *directionality = c.directionality;
    const int32_t width = kMatNameLength;
    return MAT_GET_CONSTITUENT_PROPS(&c.id, c.name, &width, &c.directionality, &c.materialType, &c.hasValues,
                                     allGroup1, noGroup1, allCode10, noCode10, modelsOK, fieldStiffness, record);
}

} // namespace

extern "C" {

int32_t MAT_HAL_CHECK_FRACTIONS(const float* vf, const float* vm)
{
    const float s = *vf + *vm;
    // Written as a negation so that a NaN sum is refused too.
    if (!(s > 0.0f)) {
        matShowNamed(kMsgHalNoFractions, kSevError, nullptr, 0);
        return 1;
    }
    // The margin keeps rounding in the sum from raising the note: 0.9999999 passes quietly, 0.95
    // is reported. Either way the result is 0 and the caller goes on.
    if (s < 1.0f - 1e-6f) {
        char blank[kMatNameLength];
        // The name field is blank-padded without a terminator, so an empty name is all spaces and
        // its length is passed along.
        std::memset(blank, ' ', sizeof blank);
        msgtoformfc(kMsgHalFractionsShort, kSevNote, kMatMessageBase, nullptr, &s, blank, kMatNameLength);
    }
    return 0;
}

int32_t MAT_IS_ISOTROPIC_CONSISTENT(const float* record)
{
    // With any of the three constants undefined there is nothing to compare, and the record counts
    // as consistent.
    if (!matrec::defined(record, 2) || !matrec::defined(record, 5) || !matrec::defined(record, 8))
        return 0;
    const double e = at(record, 2), nu = at(record, 5), g = at(record, 8);
    // For E = 0 the relation E = 2 (1 + nu) G holds only with G = 0 or nu = -1; testing it here
    // also avoids dividing by zero in differs.
    if (e == 0.0)
        return g != 0.0 && nu != -1.0 ? 1 : 0;
    // E = 10, nu = 0.25 and G = 4 agree exactly; G = 4.2 gives 10.5, 5 percent off, and returns 1.
    return differs(2.0 * (1.0 + nu) * g, e) ? 1 : 0;
}

int32_t MAT_CHECK_TRANSVERSE_ISOTROPY(const float* record)
{
    const double e1 = at(record, 2), e2 = at(record, 3), e3 = at(record, 4);
    const double nu12 = at(record, 5), nu23 = at(record, 6), nu31 = at(record, 7);
    const double g12 = at(record, 8), g23 = at(record, 9), g31 = at(record, 10);
    // The 2-3 plane must be isotropic: E3 equal to E2, and G23 tied to E2 and nu23. A zero
    // reference value skips its test here and in the two below.
    const bool transverse = e2 == 0.0 || (!differs(e3, e2) && !differs(2.0 * (1.0 + nu23) * g23, e2));
    const bool shear = g12 == 0.0 || !differs(g31, g12);
    // Reciprocity turns nu31 into nu13 = E1 * nu31 / E3, which must match nu12. With E1 = 140, E3
    // = 10 and nu31 = 0.02 it is 0.28, too far from nu12 = 0.3.
    const bool poisson = e3 == 0.0 || nu12 == 0.0 || !differs(e1 * nu31 / e3, nu12);
    return transverse && shear && poisson ? 0 : 1;
}

// Only a failure in fetch returns 1. A fibre that does not suit the reinforcement code gets a note
// and the call still succeeds.
int32_t MAT_HAL_GET_FIBER(const char* name, const int32_t* length, const int32_t* code, float* record,
                          char* nameOut, int32_t* lengthOut, int32_t* allGroup1, int32_t* noGroup1,
                          int32_t* allCode10, int32_t* noCode10, int32_t* modelsOK, int32_t* fieldStiffness)
{
    int32_t directionality = 0;
    if (fetch(name, *length, roleOf(*code), record, nameOut, lengthOut, allGroup1, noGroup1, allCode10, noCode10,
              modelsOK, fieldStiffness, &directionality) != 0)
        return 1;
    // With unusable models the suitability checks are skipped, so no note is shown.
    if (*modelsOK == 0)
        return 0;
    int32_t warning = 0;
    switch (*code) {
    // Codes 1 and 2 use one value for E2 and E3, hence the test for symmetry about axis 1. An
    // orthotropic fibre that passes it raises no note.
    case 1:
    case 2:
        if (directionality == kIsotropic)
            warning = kMsgHalIsotropicFibre;
        else if (directionality == kAnisotropic ||
                 (directionality == kOrthotropic && MAT_CHECK_TRANSVERSE_ISOTROPY(record) != 0))
            warning = kMsgHalFibreNotTransverse;
        break;
    // A ribbon has its own E2 and E3, so an orthotropic one is accepted without the symmetry test.
    case 3:
    case 4:
        if (directionality == kIsotropic)
            warning = kMsgHalIsotropicFibre;
        else if (directionality == kAnisotropic)
            warning = kMsgHalAnisotropicRibbon;
        break;
    case 5:
        // Particulate composites get a single E, G and nu, so the reinforcement must be isotropic
        // and its three constants must agree.
        if (directionality != kIsotropic || MAT_IS_ISOTROPIC_CONSISTENT(record) != 0)
            warning = kMsgHalNotIsotropic;
        break;
    default:
        break;
    }
    if (warning != 0)
        matShowNamed(warning, kSevNote, nameOut, kMatNameLength);
    return 0;
}

int32_t MAT_HAL_GET_MATRIX(const char* name, const int32_t* length, float* record, char* nameOut,
                           int32_t* lengthOut, int32_t* allGroup1, int32_t* noGroup1, int32_t* allCode10,
                           int32_t* noCode10, int32_t* modelsOK, int32_t* fieldStiffness)
{
    int32_t directionality = 0;
    if (fetch(name, *length, "matrix", record, nameOut, lengthOut, allGroup1, noGroup1, allCode10, noCode10,
              modelsOK, fieldStiffness, &directionality) != 0)
        return 1;
    // Unlike for the fibre, the consistency test runs even when modelsOK is 0; only the
    // directionality test depends on it.
    if ((*modelsOK != 0 && directionality != kIsotropic) || MAT_IS_ISOTROPIC_CONSISTENT(record) != 0)
        matShowNamed(kMsgHalNotIsotropic, kSevNote, nameOut, kMatNameLength);
    return 0;
}

int32_t MAT_HAL_GET_CONSTITUENTS(const char* fibreName, const int32_t* fibreLength, const char* matrixName,
                                 const int32_t* matrixLength, const int32_t* code, char* fibreOut,
                                 int32_t* fibreOutLength, char* matrixOut, int32_t* matrixOutLength,
                                 float* fibreRecord, float* matrixRecord, int32_t* fibreGroup1,
                                 int32_t* matrixGroup1, int32_t* modelsOK, int32_t* anyFieldStiffness)
{
    *modelsOK = 1;
    *fibreGroup1 = 1;
    *matrixGroup1 = 1;
    *anyFieldStiffness = 0;
    // The fibre and matrix calls share noGroup1, allCode10 and noCode10, whereas the group-1 and
    // field-stiffness flags are kept apart for each material and combined below.
    int32_t noGroup1 = 1, allCode10 = 1, noCode10 = 1, fibreField = 0, matrixField = 0;
    // The fibre comes first; if it fails, the matrix is not fetched and its record and name are
    // left unwritten.
    if (MAT_HAL_GET_FIBER(fibreName, fibreLength, code, fibreRecord, fibreOut, fibreOutLength, fibreGroup1,
                          &noGroup1, &allCode10, &noCode10, modelsOK, &fibreField) != 0)
        return 1;
    if (MAT_HAL_GET_MATRIX(matrixName, matrixLength, matrixRecord, matrixOut, matrixOutLength, matrixGroup1,
                           &noGroup1, &allCode10, &noCode10, modelsOK, &matrixField) != 0)
        return 1;
    *anyFieldStiffness = fibreField != 0 || matrixField != 0 ? 1 : 0;
    const int32_t bothGroup1 = *fibreGroup1 != 0 && *matrixGroup1 != 0 ? 1 : 0;
    int32_t anyGroup1 = 0;
    // Any nonzero status of the model check is reduced to 1.
    return MAT_CHECK_CONSTITUENT_MODELS(&bothGroup1, &noGroup1, &allCode10, &noCode10, modelsOK, &anyGroup1) != 0
               ? 1
               : 0;
}

} // extern "C"
