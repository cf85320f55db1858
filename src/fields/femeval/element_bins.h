#pragma once
// Candidate elements of a point: a uniform binning of the element centres
// (4 divisions along every axis of positive extent), a scan of all element
// boxes, and a ranking of all elements by centre distance. Distances are
// measured in element sizes; boxes hold xmin, xmax, ymin, ymax, zmin, zmax,
// size per element, centres 3 reals per element.
#include <cstdint>

inline constexpr int32_t kFldBinsNoMemory = 30001401;

// Divisions per axis of the bins built last (for tests); 0 when not built.
void FldBinDivisions(int32_t divisions[3]);

extern "C" {

// n entries of (distance, 1-based element index), distance ascending; after
// the candidates, fillers (1.1 r, 1). 0, or 30001401 when the work arrays
// cannot be allocated. rebuild 1 reserves the work arrays afresh.
int32_t FLD_BIN_SCAN(const int32_t* rebuild, const int32_t* nelem, const float* r, const float* x, const float* y,
                     const float* z, const float* centres, const float* boxes, float* distOut, int32_t* indexOut);
int32_t FLD_BOX_SCAN(const int32_t* rebuild, const int32_t* nelem, const float* r, const float* x, const float* y,
                     const float* z, const float* centres, const float* boxes, float* distOut, int32_t* indexOut);
// Every element by centre distance over size, ascending.
void FLD_RANK_BY_CENTRE(const float* x, const float* y, const float* z, const float* centres, const int32_t* nelem,
                        float* distOut, int32_t* indexOut, const float* boxes);
// Frees the work arrays and clears the bins.
void FLD_BINS_RELEASE();

int32_t FLD_BINS_RESERVE(const int32_t* n);
int32_t FLD_BINS_BUILD(const int32_t* n, const float* centres, const float* boxes);
// 0-based bin of a point, x fastest; cells limited to the edge cells.
int32_t FLD_BIN_OF_POINT(const float* x, const float* y, const float* z);
void FLD_BINS_FREE();
// Orders two candidate record pointers by their double distance.
int FldBinCompareDist(const void* a, const void* b);

} // extern "C"
