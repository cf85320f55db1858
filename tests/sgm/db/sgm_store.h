#pragma once
// A store with geometry records whose blobs the tests write, run outside
// production mode so that failure traces print.
#include <string>
#include <vector>

#include "db/geometry_fixture.h"

class SgmStore : public GeometryStore {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the stored blob of a curve (kind 2), surface (3) or solid (4).
    void setBlob(int32_t kind, int32_t id, const std::vector<int32_t>& words);
    const int32_t* storedBlob(int32_t kind, int32_t id);
    // Word w (0 to 2) of entry i of a surface's face-edge list (kind 3) or a
    // solid's face list (kind 4).
    void setEntryWord(int32_t kind, int32_t id, int32_t i, int32_t w, int32_t value);
};

// A zeroed blob with its type, length and tail index.
std::vector<int32_t> blobOf(int32_t type, int32_t length, int32_t tail);
// A TrimmedSurface of one loop of one segment over a plane: the least a
// sound face blob holds.
std::vector<int32_t> faceBlob();
// Appends a member blob's words at the end of a blob and fixes word 1.
void append(std::vector<int32_t>& blob, const std::vector<int32_t>& member);
