// The library's entry: a type name and a section's dimensions to the 17 bar
// values or the 30 tapered-beam values, and the GENERAL section's mapping.
#include "feak7/beam_sections.h"

namespace {

constexpr int32_t kBarValues = 17;
constexpr int32_t kBeamValues = 30;
constexpr int32_t kWorkValues = 193;
constexpr int32_t kDimensionSlots = 9;
constexpr int32_t kBarDimensions = kDimensionSlots - 1;     // and the NSM slot
constexpr int32_t kBeamDimensions = kDimensionSlots - 3;    // SO, XXB and the NSM slot

using PlainRoutine = void (*)(const int32_t*, const int32_t*, int32_t*, const int32_t*, const double*,
                              const int32_t*, double*, const int32_t*, int32_t*);
using OptionRoutine = void (*)(const int32_t*, const int32_t*, int32_t*, const int32_t*, const double*,
                               const int32_t*, const int32_t*, double*, const int32_t*, int32_t*);

struct Routines
{
    const char* name;
    PlainRoutine bar;
    PlainRoutine beam;          // null for the two types whose tapered form takes the OPTION
    OptionRoutine optionBeam;
};

// Compared in this order; the first match wins.
const Routines kRoutines[] = {
    {"ROD", BEAMLIB_BAR_ROD, BEAMLIB_BEAM_ROD, nullptr},
    {"TUBE", BEAMLIB_BAR_TUBE, nullptr, BEAMLIB_BEAM_TUBE},
    {"L", BEAMLIB_BAR_L, BEAMLIB_BEAM_L, nullptr},
    {"I", BEAMLIB_BAR_I, BEAMLIB_BEAM_I, nullptr},
    {"CHAN", BEAMLIB_BAR_CHAN, BEAMLIB_BEAM_CHAN, nullptr},
    {"T", BEAMLIB_BAR_T, BEAMLIB_BEAM_T, nullptr},
    {"BOX", BEAMLIB_BAR_BOX, BEAMLIB_BEAM_BOX, nullptr},
    {"BAR", BEAMLIB_BAR_BAR, BEAMLIB_BEAM_BAR, nullptr},
    {"H", BEAMLIB_BAR_H, BEAMLIB_BEAM_H, nullptr},
    {"Z", BEAMLIB_BAR_Z, BEAMLIB_BEAM_Z, nullptr},
    {"BOX1", BEAMLIB_BAR_BOX1, BEAMLIB_BEAM_BOX1, nullptr},
    {"CROSS", BEAMLIB_BAR_CROSS, nullptr, BEAMLIB_BEAM_CROSS},
    {"HEXA", BEAMLIB_BAR_HEXA, BEAMLIB_BEAM_HEXA, nullptr},
    {"HAT", BEAMLIB_BAR_HAT, BEAMLIB_BEAM_HAT, nullptr},
    {"T1", BEAMLIB_BAR_T1, BEAMLIB_BEAM_T1, nullptr},
    {"I1", BEAMLIB_BAR_I1, BEAMLIB_BEAM_I1, nullptr},
    {"CHAN1", BEAMLIB_BAR_CHAN1, BEAMLIB_BEAM_CHAN1, nullptr},
    {"CHAN2", BEAMLIB_BAR_CHAN2, BEAMLIB_BEAM_CHAN2, nullptr},
    {"T2", BEAMLIB_BAR_T2, BEAMLIB_BEAM_T2, nullptr},
};

// Blank-padded equality: trailing blanks ignored, letters compared exactly.
bool paddedEquals(const char* text, int32_t length, const char* name)
{
    int32_t k = 0;
    for (; name[k] != '\0'; ++k)
        if (k >= length || text[k] != name[k])
            return false;
    for (; k < length; ++k)
        if (text[k] != ' ')
            return false;
    return true;
}

const Routines* findRoutines(const char* text, int32_t length)
{
    for (const Routines& r : kRoutines)
        if (paddedEquals(text, length, r.name))
            return &r;
    return nullptr;
}

int32_t sectionProps(int32_t form, const char* type, int32_t typeLength, const float* dims, int32_t count,
                     int32_t option, float* values, int32_t* valueCount)
{
    if (paddedEquals(type, typeLength, "GENERAL")) {
        BEAMLIB_GENERAL_MAP(form, dims, values, valueCount);
        return 0;
    }
    // The dimension buffer holds 9 slots; a longer list is refused before
    // anything is written.
    const bool bar = form == 1;
    if ((form != 1 && form != 2) || count < 0 || count > (bar ? kBarDimensions : kBeamDimensions))
        return 1;

    double work[kWorkValues] = {};
    double buffer[kDimensionSlots] = {};
    const int32_t first = bar ? 0 : 2;  // the tapered form leads with SO and XXB
    for (int32_t k = 0; k < count; ++k)
        buffer[first + k] = dims[k];
    const int32_t nd = first + count + 1;
    const int32_t headLength = bar ? 2 : 4;
    const int32_t head[4] = {1, 1, 1, 1};
    int32_t outHead[4] = {};
    int32_t status = 0;
    const Routines* routines = findRoutines(type, typeLength);
    if (bar) {
        const int32_t nv = kBarValues;
        if (routines)
            routines->bar(head, &headLength, outHead, &headLength, buffer, &nd, work, &nv, &status);
        for (int32_t k = 0; k < kBarValues; ++k)
            values[k] = static_cast<float>(work[k]);
        *valueCount = kBarValues;
        return status;
    }
    const int32_t nv = kWorkValues;
    if (routines && routines->beam)
        routines->beam(head, &headLength, outHead, &headLength, buffer, &nd, work, &nv, &status);
    else if (routines)
        routines->optionBeam(head, &headLength, outHead, &headLength, buffer, &nd, &option, work, &nv, &status);
    // End A's slot, then the beam-wide values.
    for (int32_t k = 0; k < 14; ++k)
        values[k] = static_cast<float>(work[3 + k]);
    for (int32_t k = 0; k < 16; ++k)
        values[14 + k] = static_cast<float>(work[177 + k]);
    *valueCount = kBeamValues;
    return status;
}

}  // namespace

extern "C" {

int32_t BEAMLIB_SECTION_PROPS(const int32_t* FORM, const char* TYPE, const int32_t* TYPE_LENGTH,
                              const float* DIMS, const int32_t* NDIMS, float* VALUES, int32_t* NVALUES)
{
    return sectionProps(*FORM, TYPE, *TYPE_LENGTH, DIMS, *NDIMS, 1, VALUES, NVALUES);
}

int32_t BEAMLIB_SECTION_PROPS_OPT(const int32_t* FORM, const char* TYPE, const int32_t* TYPE_LENGTH,
                                  const float* DIMS, const int32_t* NDIMS, const int32_t* OPTION,
                                  float* VALUES, int32_t* NVALUES)
{
    return sectionProps(*FORM, TYPE, *TYPE_LENGTH, DIMS, *NDIMS, *OPTION, VALUES, NVALUES);
}

void BEAMLIB_GENERAL_MAP(int32_t FORM, const float* GIVEN, float* VALUES, int32_t* NVALUES)
{
    // Given: A, I1, I2, I12, J, the four points, K1, K2 and, for the
    // tapered form, CW and N1, N2 of both ends.
    if (FORM == 1) {
        VALUES[0] = GIVEN[0];
        VALUES[1] = GIVEN[1];
        VALUES[2] = GIVEN[2];
        VALUES[3] = GIVEN[4];
        VALUES[16] = GIVEN[3];
    } else if (FORM == 2) {
        for (int k = 0; k < 5; ++k)
            VALUES[k] = GIVEN[k];
        VALUES[20] = GIVEN[15];
        VALUES[21] = GIVEN[16];
        for (int k = 0; k < 4; ++k)
            VALUES[26 + k] = GIVEN[17 + k];
    } else {
        return;
    }
    for (int k = 0; k < 10; ++k)
        VALUES[6 + k] = GIVEN[5 + k];
    *NVALUES = FORM == 1 ? kBarValues : kBeamValues;
}

}  // extern "C"
