#pragma once
// The constitutive models a material is defined for, and the models
// specified with their option codes.
#include <cstdint>

// One row per model id. A model id the catalogue lacks removes the rows this
// call inserted and gives 13000164; rows of earlier calls stay.
int32_t DbCreateMatlConstModelDefn(int32_t materialId, const int32_t* modelIds, int32_t count);
// options: five option codes.
int32_t DbCreateConstitutiveModelsSpecified(int32_t materialId, int32_t modelId, const int32_t* options,
                                            int16_t activeFlag);
// 0 for an unknown material.
int32_t DbCountMatlConstModelDefns(int32_t materialId, int32_t* count);
// modelIds sized by the count.
int32_t DbGetMatlConstModelDefns(int32_t materialId, int32_t* modelIds);
