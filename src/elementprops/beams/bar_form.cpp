// Bar form: the 17 values of a prismatic section about its centroid.
#include "feak7/beam_sections.h"

#include "elementprops/beams/section_formulas.h"

namespace {

using namespace beams;

// Runs the section's body with the tapered flag off and spreads its values over the 17 slots.
// VALUES[5] is not written, and VALUES[16] only for sections that have an I12, so the caller must
// clear the array first, as sectionProps does.
void barForm(SectionKind kind, const int32_t* IHEAD, const int32_t* NIHEAD, int32_t* OHEAD, const double* DIMS,
             double* VALUES, int32_t* STATUS)
{
    copyHeader(IHEAD, NIHEAD, OHEAD);
    SectionValues s;
    const int32_t status = sectionType(kind).body(Dims{DIMS}, false, s);
    *STATUS = status;
    // After a failed test VALUES stays as it came, unless the body marked its values partial: then
    // K1 and K2 alone are held back.
    if (status != 0 && !s.partial)
        return;
    VALUES[0] = s.A;
    VALUES[1] = s.I1;
    VALUES[2] = s.I2;
    VALUES[3] = s.J;
    VALUES[4] = s.NSM;
    for (int k = 0; k < 8; ++k)
        VALUES[6 + k] = s.bar[k];
    if (status == 0) {
        VALUES[14] = s.K1;
        VALUES[15] = s.K2;
    }
    if (s.hasI12)
        VALUES[16] = s.I12;
}

}  // namespace

extern "C" {

// The unnamed parameters, the lengths of the output header, DIMS and VALUES, are ignored.
#define F7_DEFINE_BAR_ROUTINE(NAME, KIND)                                                       \
    void BEAMLIB_BAR_##NAME(const int32_t* IHEAD, const int32_t* NIHEAD, int32_t* OHEAD, const int32_t*, \
                            const double* DIMS, const int32_t*, double* VALUES, const int32_t*,  \
                            int32_t* STATUS)                                                     \
    {                                                                                            \
        barForm(SectionKind::KIND, IHEAD, NIHEAD, OHEAD, DIMS, VALUES, STATUS);                  \
    }
F7_BEAM_ALL_TYPES(F7_DEFINE_BAR_ROUTINE)
#undef F7_DEFINE_BAR_ROUTINE

}  // extern "C"
