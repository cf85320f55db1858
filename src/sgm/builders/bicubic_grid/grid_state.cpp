// The bicubic grid builder's module state and the steps' scratch frames.
#include <cstdlib>

#include "sgm/builders/bicubic_grid/bicubic_grid.h"
#include "utilities/memory/tracked_alloc.h"

namespace {
BiCubicGridState gGrid{.memGet = MemGet};
} // namespace

BiCubicGridState& BiCubicGridStateRef() { return gGrid; }

void BiCubicGridStateReset() { gGrid = BiCubicGridState{.memGet = MemGet}; }

GridScratchFrame::GridScratchFrame() : mark_(gGrid.scratchUsed) {}

GridScratchFrame::~GridScratchFrame() { gGrid.scratchUsed = mark_; }

double* GridScratchFrame::take(int64_t doubles) {
  // The driver sizes the block for the longest line; asking for more is a
  // fault of this module, never to be met by writing past the block.
  if (gGrid.scratchUsed + doubles > gGrid.scratchSize) std::abort();
  double* p = gGrid.scratch + gGrid.scratchUsed;
  gGrid.scratchUsed += doubles;
  return p;
}
