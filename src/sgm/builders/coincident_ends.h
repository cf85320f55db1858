#pragma once
// The start curve of a chain of curves given by their end points.
#include <cstdint>

extern "C" {
// n curves' start points S and end points E (3 reals each) and end tangents
// T (6 reals each: at the start, then at the end). index: the first curve
// with an end that no other curve's end meets within tol; when every end
// meets another, the first curve that starts at a corner (tangents turning
// by more than one degree); 1 when there is neither.
void PTS_FIND_COINCIDENT(const int32_t* n, const float* tol, const float* S, const float* E, const float* T,
                         int32_t* index);
}
