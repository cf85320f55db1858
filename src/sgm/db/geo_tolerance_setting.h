#pragma once
// The geometric tolerance (real preference 303) as the store's refits read
// it, and a temporary setting of it that is put back on every return.
#include <cstdint>

inline constexpr int32_t kSgmGeoTolerancePreference = 303;

// The preference, or 0.005 when it cannot be read.
float SgmDbGeoTolerance();

// Saves the preference's value when it is made and writes that value back
// when it goes, if it could be read.
class SgmGeoToleranceSetting {
public:
    SgmGeoToleranceSetting();
    ~SgmGeoToleranceSetting();
    SgmGeoToleranceSetting(const SgmGeoToleranceSetting&) = delete;
    SgmGeoToleranceSetting& operator=(const SgmGeoToleranceSetting&) = delete;

    // The setter's status; with nothing saved, the read's status and no write,
    // so that a value is never left behind.
    int32_t set(float value);
    // The saved value, or 0.005 when none could be read.
    float saved() const { return saved_ ? old_ : 0.005f; }

private:
    float old_ = 0;
    int32_t readStatus_ = 0;
    bool saved_ = false;
};
