#pragma once
// Beam cross-section library: section properties and stress-recovery points
// of nineteen standard sections and of general sections, in a bar form (17
// values) and a tapered-beam form (30 values through the entry, 193 in the
// per-type routines). Every argument is passed by address except where a
// comment says otherwise; arrays count from 1 in the descriptions; texts are
// blank-padded with their length following them.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One row per section type in the order of the entry's name comparison: the
// name, its dimension count and the two icon files of a user interface. 19
// rows and a closing row with a null name and count 0.
struct BeamSectionType
{
    const char* name;
    int32_t dimensions;
    const char* diagramIcon;
    const char* sectionIcon;
};
extern const struct BeamSectionType BeamSectionTypeTable[20];

// FORM 1 (bar) or 2 (tapered beam); TYPE one of the nineteen names or
// "GENERAL" (then DIMS hold the given property values). Result: 0, a
// dimension-check code (5101 to 5219), or 1 for an unknown FORM or more
// dimensions than the form takes (8 bar, 6 tapered), which writes nothing.
int32_t BEAMLIB_SECTION_PROPS(const int32_t* FORM, const char* TYPE, const int32_t* TYPE_LENGTH,
                              const float* DIMS, const int32_t* NDIMS, float* VALUES, int32_t* NVALUES);
// As above; bit 0 of OPTION chooses the outline solver for TUBE and CROSS in
// the tapered form (the plain entry passes 1).
int32_t BEAMLIB_SECTION_PROPS_OPT(const int32_t* FORM, const char* TYPE, const int32_t* TYPE_LENGTH,
                                  const float* DIMS, const int32_t* NDIMS, const int32_t* OPTION,
                                  float* VALUES, int32_t* NVALUES);
// FORM by value: spreads the given values of a GENERAL section over the
// output layout of the form; any other FORM writes nothing.
void BEAMLIB_GENERAL_MAP(int32_t FORM, const float* GIVEN, float* VALUES, int32_t* NVALUES);

// The per-type routines share one argument list: input header and its
// length, output header and its length, dimensions and their count ND,
// values and their count NV, status. The bar routines fill values 1 to 17.
#define F7_BEAMLIB_ARGS                                                                     \
    const int32_t *IHEAD, const int32_t *NIHEAD, int32_t *OHEAD, const int32_t *NOHEAD,     \
        const double *DIMS, const int32_t *ND, double *VALUES, const int32_t *NV, int32_t *STATUS
// TUBE and CROSS of the tapered form take the OPTION after ND.
#define F7_BEAMLIB_OPTION_ARGS                                                              \
    const int32_t *IHEAD, const int32_t *NIHEAD, int32_t *OHEAD, const int32_t *NOHEAD,     \
        const double *DIMS, const int32_t *ND, const int32_t *OPTION, double *VALUES,        \
        const int32_t *NV, int32_t *STATUS

void BEAMLIB_BAR_ROD(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_TUBE(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_L(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_I(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_CHAN(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_T(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_BOX(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_BAR(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_H(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_Z(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_BOX1(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_CROSS(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_HEXA(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_HAT(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_T1(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_I1(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_CHAN1(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_CHAN2(F7_BEAMLIB_ARGS);
void BEAMLIB_BAR_T2(F7_BEAMLIB_ARGS);

// Tapered form: ND / 11 is the station stride; VALUES is the 193-value
// record; output-header positions 3 and 4 get the station counts.
void BEAMLIB_BEAM_ROD(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_TUBE(F7_BEAMLIB_OPTION_ARGS);
void BEAMLIB_BEAM_L(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_I(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_CHAN(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_T(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_BOX(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_BAR(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_H(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_Z(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_BOX1(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_CROSS(F7_BEAMLIB_OPTION_ARGS);
void BEAMLIB_BEAM_HEXA(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_HAT(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_T1(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_I1(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_CHAN1(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_CHAN2(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_T2(F7_BEAMLIB_ARGS);
// TUBE and CROSS as if OPTION bit 0 were set.
void BEAMLIB_BEAM_TUBE_ALT(F7_BEAMLIB_ARGS);
void BEAMLIB_BEAM_CROSS_ALT(F7_BEAMLIB_ARGS);

// S defined stations before the first undefined one: 2 gives (1, 1), 3 gives
// (1, 2), any other S gives (S - 2, 0).
void BEAMLIB_STATION_COUNTS(int32_t* FIRST, int32_t* SECOND, const int32_t* S);

// Outline-based values of TUBE and CROSS: the section's outline handed to the
// general section solver, its 30 single-precision results widened into
// RECORD. 1 for an absent record or buffer, else the solver's result.
int32_t BEAMLIB_TUBE_HELPER(const double* R1, const double* R2, double* RECORD);
int32_t BEAMLIB_TUBE_SP(double R1, double R2, double* RECORD);          // radii by value
int32_t BEAMLIB_TUBE_SP_OUTLINE(float R1, float R2, float* BUFFER);     // radii by value
int32_t BEAMLIB_CROSS_HELPER(const double* DIMS, double* RECORD);       // DIM1 to DIM4
int32_t BEAMLIB_CROSS_SP(const double* DIMS, double* RECORD);
int32_t BEAMLIB_CROSS_SP_OUTLINE(const float* DIMS, float* BUFFER);

#ifdef __cplusplus
}
#endif
