#pragma once
// The lattice of an element with p points per direction (2, 3, 4) in d
// dimensions (1, 2, 3): p^d positions numbered in the node order of the full
// element BAR<p>, QUAD<p^2> or HEX<p^3>, abscissae 0, 1/(p-1), ..., 1.
#include <cstdint>

// Position number (1-based) of the lattice point with 0-based indices (i, j, k)
// along u, v, w; 0 for a lattice that is not tabled.
int32_t FldLatticePosition(int32_t d, int32_t p, int32_t i, int32_t j, int32_t k);
// The 0-based indices of a position; false for a position outside the lattice.
bool FldLatticeIndices(int32_t d, int32_t p, int32_t position, int32_t ijk[3]);

extern "C" {

// The position of a node from its d natural coordinates, each matched to an
// abscissa to 2 significant digits (0.33 and 0.67 for p = 4); 0, or 1 when
// a coordinate matches none (or the lattice is not tabled).
int32_t FLD_LATTICE_NODE_INDEX(const float* natural, int32_t* indexOut, const int32_t* d, const int32_t* p);

} // extern "C"
