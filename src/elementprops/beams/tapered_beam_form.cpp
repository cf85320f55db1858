// Tapered-beam form: up to 11 stations of one section type, each with its
// properties and recovery points, and the beam-wide shear factors, warping
// constants and centroid offsets of the two ends.
#include "feak7/beam_sections.h"

#include "elementprops/beams/section_formulas.h"

namespace {

using namespace beams;

constexpr int kStations = 11;
// The last defined station always lands in this slot, however few stations are given.
constexpr int kEndSlot = 10;
// Slot t starts at 1 + 16 * t, so slot 10 fills 161 to 176 and ends just before kK1.
constexpr int kSlotValues = 16;
// Positions in the 193-value record, counted from 0.
constexpr int kK1 = 177, kK2 = 178, kCwA = 183, kCwB = 184, kN1A = 189, kN2A = 190, kN1B = 191, kN2B = 192;

// Selects which helper fills the record; with None it stays all zero.
enum class Solver { None, Tube, Cross };

// Runs the type's body on each station up to the last defined one. A failing check returns at
// once, leaving the slots of earlier stations written and the shear factors unset.
void taperedBeam(SectionKind kind, Solver solver, const int32_t* IHEAD, const int32_t* NIHEAD, int32_t* OHEAD,
                 const double* DIMS, const int32_t* ND, double* VALUES, int32_t* STATUS)
{
    *STATUS = 0;
    // Must come before the station counts, which overwrite entries 2 and 3 of the copied header.
    copyHeader(IHEAD, NIHEAD, OHEAD);
    const SectionType& type = sectionType(kind);
    // A tube with two dimensions has five values per station (SO, XXB, DIM1, DIM2, NSM), so ND is
    // 55.
    const int32_t stride = *ND / kStations;
    // Station s: SO, XXB, DIM1 .. DIMm, NSM.
    auto station = [&](int s) { return DIMS + s * stride; };
    // DIM1 sits at index 2 of a station, hence the offset of 1 to the defining dimension.
    auto defined = [&](int s) { return station(s)[1 + type.defining] != 0; };

    bool allDefined = true;
    for (int32_t s = 0; s < kStations; ++s) {
        if (!defined(s)) {
            // s is counted from 0, so the index of the first undefined station equals the number
            // of defined ones before it.
            BEAMLIB_STATION_COUNTS(&OHEAD[2], &OHEAD[3], &s);
            allDefined = false;
            break;
        }
    }
    if (allDefined) {
        OHEAD[3] = 0;
        // Two last stations at the same XXB count as one position here, giving 9 instead of 10.
        OHEAD[2] = station(10)[1] == station(9)[1] ? 9 : 10;
    }

    VALUES[0] = 0;
    double record[30] = {};
    SectionValues last;
    for (int s = 0; s < kStations; ++s) {
        // The end slot test comes first so that station 11 is never read. With stations 0 to 2
        // defined, the slots used are 0, 1 and 10, and slots 2 to 9 keep what the caller had
        // there.
        const int t = s == kEndSlot || !defined(s + 1) ? kEndSlot : s;
        SectionValues v;
        const int32_t status = type.body(Dims{station(s) + 2}, true, v);
        if (status != 0) {
            *STATUS = status;
            return;
        }
        double* slot = VALUES + 1 + kSlotValues * t;
        slot[0] = station(s)[0];
        slot[1] = station(s)[1];
        slot[2] = t == kEndSlot ? v.endArea : v.A;
        slot[3] = v.I1;
        slot[4] = v.I2;
        slot[5] = v.I12;
        slot[6] = v.J;
        slot[7] = v.NSM;
        for (int k = 0; k < 8; ++k)
            slot[8 + k] = v.beam[k];
        // The helper's value replaces J in the intermediate slots only; the end slot keeps the
        // body's J.
        if (solver == Solver::Cross && t != kEndSlot) {
            BEAMLIB_CROSS_HELPER(station(s) + 2, record);
            slot[6] = record[4];
        }
        // With a single defined station both this block and the next run, so the two ends get
        // equal values.
        if (s == 0) {
            VALUES[kCwA] = v.CW;
            VALUES[kN1A] = v.N1;
            VALUES[kN2A] = v.N2;
        }
        if (t == kEndSlot) {
            VALUES[kCwB] = v.CW;
            VALUES[kN1B] = v.N1;
            VALUES[kN2B] = v.N2;
            last = v;
            if (solver == Solver::Tube)
                BEAMLIB_TUBE_HELPER(station(s) + 2, station(s) + 3, record);
            break;
        }
    }
    const bool outline = kind == SectionKind::Tube || kind == SectionKind::Cross;
    // Tube and cross take their factors from the record, which gives zero when no helper has run;
    // the other types use those of the last station.
    VALUES[kK1] = outline ? record[14] : last.K1;
    VALUES[kK2] = outline ? record[15] : last.K2;
}

}  // namespace

extern "C" {

void BEAMLIB_STATION_COUNTS(int32_t* FIRST, int32_t* SECOND, const int32_t* S)
{
    // Two stations give 1 and 1, three give 1 and 2, and five give 3 and 0.
    if (*S == 2) {
        *FIRST = 1;
        *SECOND = 1;
    } else if (*S == 3) {
        *FIRST = 1;
        *SECOND = 2;
    } else {
        *FIRST = *S - 2;
        *SECOND = 0;
    }
}

#define F7_DEFINE_BEAM_ROUTINE(NAME, KIND)                                                             \
    void BEAMLIB_BEAM_##NAME(const int32_t* IHEAD, const int32_t* NIHEAD, int32_t* OHEAD, const int32_t*,      \
                             const double* DIMS, const int32_t* ND, double* VALUES, const int32_t*,            \
                             int32_t* STATUS)                                                                  \
    {                                                                                                          \
        taperedBeam(SectionKind::KIND, Solver::None, IHEAD, NIHEAD, OHEAD, DIMS, ND, VALUES, STATUS);         \
    }
F7_BEAM_PLAIN_TYPES(F7_DEFINE_BEAM_ROUTINE)
#undef F7_DEFINE_BEAM_ROUTINE

void BEAMLIB_BEAM_TUBE(const int32_t* IHEAD, const int32_t* NIHEAD, int32_t* OHEAD, const int32_t*,
                       const double* DIMS, const int32_t* ND, const int32_t* OPTION, double* VALUES,
                       const int32_t*, int32_t* STATUS)
{
    // Only the lowest bit of OPTION counts, so 3 selects the helper and 2 does not.
    taperedBeam(SectionKind::Tube, (*OPTION & 1) ? Solver::Tube : Solver::None, IHEAD, NIHEAD, OHEAD, DIMS, ND,
                VALUES, STATUS);
}

void BEAMLIB_BEAM_CROSS(const int32_t* IHEAD, const int32_t* NIHEAD, int32_t* OHEAD, const int32_t*,
                        const double* DIMS, const int32_t* ND, const int32_t* OPTION, double* VALUES,
                        const int32_t*, int32_t* STATUS)
{
    taperedBeam(SectionKind::Cross, (*OPTION & 1) ? Solver::Cross : Solver::None, IHEAD, NIHEAD, OHEAD, DIMS,
                ND, VALUES, STATUS);
}

void BEAMLIB_BEAM_TUBE_ALT(const int32_t* IHEAD, const int32_t* NIHEAD, int32_t* OHEAD, const int32_t*,
                           const double* DIMS, const int32_t* ND, double* VALUES, const int32_t*, int32_t* STATUS)
{
    taperedBeam(SectionKind::Tube, Solver::Tube, IHEAD, NIHEAD, OHEAD, DIMS, ND, VALUES, STATUS);
}

void BEAMLIB_BEAM_CROSS_ALT(const int32_t* IHEAD, const int32_t* NIHEAD, int32_t* OHEAD, const int32_t*,
                            const double* DIMS, const int32_t* ND, double* VALUES, const int32_t*,
                            int32_t* STATUS)
{
    taperedBeam(SectionKind::Cross, Solver::Cross, IHEAD, NIHEAD, OHEAD, DIMS, ND, VALUES, STATUS);
}

}  // extern "C"
