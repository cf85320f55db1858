#pragma once
// The field weight of one integration sample: its point (words 1-3) mapped
// by the 4 x 4 transform into the field's frame, the field evaluated there.
#include <cstdint>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/props/outside_services.h"

// The field's status; f holds the value on 0.
inline int32_t FieldWeightAt(const float* sample, const int32_t* field, const float* transform, float* f) {
  float p[3] = {sample[0], sample[1], sample[2]};
  const int32_t one = 1, three = 3;
  PTS_BLOCK_XFORM(p, &one, &one, transform);
  return FIELD_EVAL_AT_POINTS(field, &one, &three, &one, p, f);
}
