#pragma once
// The id of a reader's coordinate frame, as the frame and node exports and
// the nodal loads read it.

#include "feak7/model_items.h"

#include <cstdint>

// The frame's id, read through its geometric and item parts; fallback when
// the frame leaves it unwritten or has no such part.
int32_t ImportFrameId(IFMCoordinateFrame* frame, int32_t fallback);

// A frame whose id the database held already (another model's) is stored
// under the next free id; the nodes and loads of this import that name the
// reader's id name the stored one. Of reader frames of one id the first
// counts. The driver forgets them as an import starts and ends.
void ImportForgetFrameIds();
void ImportNoteFrameId(int32_t readerId, int32_t storedId);
// The id the reader's frame was stored under; readerId when it was not moved.
int32_t ImportStoredFrameId(int32_t readerId);
