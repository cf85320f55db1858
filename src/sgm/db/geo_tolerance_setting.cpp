/*
 * Reads the geometric tolerance and lets a caller change it for the lifetime of an object whose
 * destructor restores it.
 */
#include "sgm/db/geo_tolerance_setting.h"

#include "db/pref/preferences.h"

float SgmDbGeoTolerance()
{
    float value = 0;
    return DbGetRealPreference(kSgmGeoTolerancePreference, &value) == 0 ? value : 0.005f;
}

SgmGeoToleranceSetting::SgmGeoToleranceSetting()
{
    readStatus_ = DbFGetPreference(kSgmGeoTolerancePreference, nullptr, nullptr, &old_, nullptr);
    saved_ = readStatus_ == 0;
}

SgmGeoToleranceSetting::~SgmGeoToleranceSetting()
{
    // After a failed read old_ holds no preference value, so writing it back would overwrite the
    // stored one.
    if (saved_) {
        DbFSetPreference(kSgmGeoTolerancePreference, 3, 0, 0, old_, nullptr);
    }
}

int32_t SgmGeoToleranceSetting::set(float value)
{
    if (!saved_) {
        return readStatus_;
    }
    return DbFSetPreference(kSgmGeoTolerancePreference, 3, 0, 0, value, nullptr);
}
