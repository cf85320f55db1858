#pragma once
// The fitting kernel's process-wide state (not reentrant, one call at a time).
#include <cstdint>

#include "sgm/kernel/fit/fit_kernel.h"

struct SgmFitState {
  void* result = nullptr; // the conversion's held blob
  bool holding = false;
  int32_t* runs[2] = {};  // per direction: first and last knot position of each run
  int32_t spans[2] = {};
  SgmFitServices services;
};
SgmFitState& SgmFitStateGet();
