#pragma once
// Storing a curve blob as a curve entity: the record with its blob and end
// vertices, the label check, the degenerate check and the search for a
// stored curve that coincides with it.
#include <cstdint>

// label in and out: 0 lets the store choose; on return the label of the
// curve that stands for the blob (1000040: a coinciding stored curve's).
// The blob's word 20 gets the curve's length.
void SgmDbWriteCurve(int32_t* blob, float tolerance, int32_t* label, int32_t* existsCreateAll,
                     int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll, int32_t* status);
