#pragma once
// Callers of the beam-section routines for the tests: one section's
// dimensions in, the record and the status out.
#include "feak7/beam_sections.h"

#include <array>
#include <cstdint>
#include <vector>

namespace beamtest {

using PlainRoutine = void (*)(const int32_t*, const int32_t*, int32_t*, const int32_t*, const double*,
                              const int32_t*, double*, const int32_t*, int32_t*);
using OptionRoutine = void (*)(const int32_t*, const int32_t*, int32_t*, const int32_t*, const double*,
                               const int32_t*, const int32_t*, double*, const int32_t*, int32_t*);

constexpr double kUntouched = -777.0;

struct BarResult
{
    int32_t status = -1;
    std::array<double, 17> v{};  // v[0] is value 1
    double operator()(int k) const { return v[k - 1]; }
};

// The record starts as the caller's zeros unless fill says otherwise.
inline BarResult callBar(PlainRoutine routine, std::vector<double> dims, double fill = 0.0)
{
    dims.resize(9, 0.0);
    BarResult r;
    r.v.fill(fill);
    const int32_t head[2] = {1, 1}, length = 2, nd = 9, nv = 17;
    int32_t out[2] = {};
    routine(head, &length, out, &length, dims.data(), &nd, r.v.data(), &nv, &r.status);
    return r;
}

struct BeamResult
{
    int32_t status = -1;
    std::array<int32_t, 4> header{};
    std::array<double, 193> w{};  // w[0] is W(1)
    double W(int k) const { return w[k - 1]; }
    // Value j (1 to 16) of slot t: SO, XXB, A, I1, I2, I12, J, NSM, C1 .. F2.
    double slot(int t, int j) const { return w[1 + 16 * t + j - 1]; }
};

// Stations laid out with the given stride; nd as given (11 * stride by default).
inline BeamResult callBeam(PlainRoutine routine, const std::vector<double>& dims, int32_t nd)
{
    std::vector<double> padded(dims);
    padded.resize(padded.size() + 16, 0.0);
    BeamResult r;
    const int32_t head[4] = {1, 1, 1, 1}, length = 4, nv = 193;
    routine(head, &length, r.header.data(), &length, padded.data(), &nd, r.w.data(), &nv, &r.status);
    return r;
}

inline BeamResult callBeam(OptionRoutine routine, const std::vector<double>& dims, int32_t nd, int32_t option)
{
    std::vector<double> padded(dims);
    padded.resize(padded.size() + 16, 0.0);
    BeamResult r;
    const int32_t head[4] = {1, 1, 1, 1}, length = 4, nv = 193;
    routine(head, &length, r.header.data(), &length, padded.data(), &nd, &option, r.w.data(), &nv, &r.status);
    return r;
}

// One prismatic station (stride 0): SO, XXB, the dimensions, NSM 0.
inline std::vector<double> prismatic(const std::vector<double>& dims)
{
    std::vector<double> station{0.0, 0.0};
    station.insert(station.end(), dims.begin(), dims.end());
    return station;
}

}  // namespace beamtest
