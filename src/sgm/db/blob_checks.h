#pragma once
// The structure of a geometry blob checked before it is used: the header
// (type of the kind, length, tail index) and the type data its type lays
// down: counts and the words they imply within the length, flags that select
// a layout, positions inside the blob, and embedded curve, surface and solid
// blobs checked in turn (a trimmed surface's loops and edges, a composite's
// members, a solid's faces). A blob from outside (a database file, a
// reader's model) passes this before any evaluator sees it.
#include <cstdint>

// kind 2 curve (types 101-121), 3 surface (1001-1050) or 4 solid
// (2001-2020); 1 point, 174 plane and 175 vector blobs are six words; other
// kinds pass. room is how many words the blob may take (its record); null
// when the blob is sound, else what is wrong with it.
const char* SgmBlobStructureFault(int32_t kind, const int32_t* blob, int64_t room);

// The counts that open a NURBS curve's and a NURBS surface's type data,
// against the words that type data may take: null when they lay down a
// sound blob. A reader's spline is asked this before it is built.
const char* SgmNurbCurveCountsFault(int64_t count, int64_t order, int64_t dimension, int64_t rational,
                                    int64_t words);
const char* SgmNurbSurfaceCountsFault(int64_t nu, int64_t nv, int64_t ku, int64_t kv, int64_t rational,
                                      int64_t words);
