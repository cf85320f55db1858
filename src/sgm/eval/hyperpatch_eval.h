#pragma once
// The Bernstein bases of the hyperpatch evaluator, kept between calls and
// shared by every ParametricTriCubic and TricubicNet cell: they depend on the
// parameters alone.
#include <cstdint>

struct HyperpatchBasisCache {
  bool valid = false;
  double at[3] = {};          // u, v, w the bases were computed for
  int32_t rows[3] = {};       // derivative rows each holds (1..4)
  double basis[3][16] = {};   // row r at [4 r .. 4 r + 3]
  long computed[3] = {};      // how often each was (re)computed
};
const HyperpatchBasisCache& HypevlDblCache();
// Forgets the bases and the counts.
void HypevlDblReset();
