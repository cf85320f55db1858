// The fitting kernel's state, with its reset for tests.
#include "sgm/kernel/fit/fit_state.h"

#include "utilities/memory/tracked_alloc.h"

namespace {
SgmFitState gState;
}

SgmFitState& SgmFitStateGet()
{
  return gState;
}

SgmFitServices& SgmFitServicesGet()
{
  return gState.services;
}

void SgmFitStateReset()
{
  MemGet(2, 0, &gState.result);
  for (auto*& t : gState.runs) {
    void* p = t;
    MemGet(2, 0, &p);
    t = nullptr;
  }
  gState = SgmFitState{};
}
