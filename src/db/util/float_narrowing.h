#pragma once
// A double handed out as a float: below the smallest normal float in
// magnitude it becomes 0, beyond the largest float it is held at plus or
// minus the largest float (a NaN gives plus).
#include <cmath>

inline float dbNarrowToFloat(double v)
{
    constexpr double kSmallest = 1.1754943508222875e-38;
    constexpr double kLargest = 3.4028234663852886e38;
    const double magnitude = std::fabs(v);
    if (magnitude < kSmallest) return 0.0f;
    if (magnitude <= kLargest) return static_cast<float>(v);
    return v < 0 ? static_cast<float>(-kLargest) : static_cast<float>(kLargest);
}
