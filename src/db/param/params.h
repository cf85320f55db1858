#pragma once
// Parameters of the model: count, ids and one parameter's values. Out label
// buffers need 40 bytes, external label and description 256.
#include <cstdint>

inline constexpr int32_t kDbNoSuchParam = 13000228;

int32_t DbGetNumParams(int32_t* count);
// The first wanted ids of the scan; positions past the last parameter stay.
int32_t DbGetParamIds(int32_t wanted, int32_t* ids);
int32_t DbGetParam(int32_t id, char* label, char* externLabel, char* description, int32_t* category,
                   float* defaultValue, float* regenValue, float* modValue, int32_t* useCount);
