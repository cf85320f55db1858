#pragma once
// The per-type section bodies shared by the bar and the tapered-beam forms:
// one station's checks, properties, recovery points, shear factors and end
// values.
#include <cstdint>

namespace beams {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kFloor = 1e-12;  // area and denominator floor

// The dimensions of one station: d[1] is DIM1, d[m + 1] the NSM.
struct Dims
{
    const double* p;
    double operator[](int k) const { return p[k - 1]; }
};

struct SectionValues
{
    double A = 0, I1 = 0, I2 = 0, I12 = 0, J = 0, NSM = 0;
    double bar[8] = {};   // recovery points about the centroid
    double beam[8] = {};  // recovery points about the tapered form's reference point
    double K1 = 0, K2 = 0;
    double CW = 0, N1 = 0, N2 = 0;  // end values of the tapered form
    double endArea = 0;             // area held by the last slot of the tapered form
    bool hasI12 = false;            // the bar form writes I12 only for the types that list it
    bool partial = false;           // a failed status after the values were written
};

// Checks a station and fills s; returns 0 or the failing check's code.
// tapered selects the tapered form's variations of the formulas.
using SectionBody = int32_t (*)(Dims d, bool tapered, SectionValues& s);

enum class SectionKind : int32_t {
    Rod, Tube, L, I, Chan, T, Box, Bar, H, Z, Box1, Cross, Hexa, Hat, T1, I1, Chan1, Chan2, T2
};

struct SectionType
{
    SectionBody body;
    int32_t dimensions;  // m: NSM follows DIMm
    int32_t defining;    // the dimension whose 0 marks an undefined station
};

const SectionType& sectionType(SectionKind kind);

// Every per-type routine first hands its input header on.
inline void copyHeader(const int32_t* in, const int32_t* length, int32_t* out)
{
    for (int32_t k = 0; k < *length; ++k)
        out[k] = in[k];
}

}  // namespace beams

// X(routine suffix, kind) for the types whose two routines share the plain
// argument list; TUBE and CROSS take an OPTION in the tapered form.
#define F7_BEAM_PLAIN_TYPES(X)                                                                  \
    X(ROD, Rod) X(L, L) X(I, I) X(CHAN, Chan) X(T, T) X(BOX, Box) X(BAR, Bar) X(H, H) X(Z, Z)  \
    X(BOX1, Box1) X(HEXA, Hexa) X(HAT, Hat) X(T1, T1) X(I1, I1) X(CHAN1, Chan1) X(CHAN2, Chan2) \
    X(T2, T2)
#define F7_BEAM_ALL_TYPES(X) F7_BEAM_PLAIN_TYPES(X) X(TUBE, Tube) X(CROSS, Cross)
