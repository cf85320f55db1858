#pragma once
// A double handed out as a float: below the smallest normal float in
// magnitude it becomes 0, beyond the largest float it is held at plus or
// minus the largest float (a NaN gives plus).
#include <cmath>

inline constexpr double kDbLargestFloat = 3.4028234663852886e38;

// Whether v is kept as a float without becoming infinite (a NaN is not).
inline bool dbFitsFloat(double v)
{
    return std::fabs(v) <= kDbLargestFloat;
}

inline float dbNarrowToFloat(double v)
{
    constexpr double kSmallest = 1.1754943508222875e-38;
    const double magnitude = std::fabs(v);
    if (magnitude < kSmallest) return 0.0f;
    if (dbFitsFloat(v)) return static_cast<float>(v);
    return v < 0 ? static_cast<float>(-kDbLargestFloat) : static_cast<float>(kDbLargestFloat);
}
