// The trimmed-surface buffer: one converted kernel face at a time, made by
// the face conversions and read back by the refit and the surface writer.
#include "sgm/db/trim_surface_buffer.h"

#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/db/blob_measures.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kNoMemory = 1000025;

struct TrimSfBuffer {
    void* block = nullptr;
    int32_t bytes = 0;
    int32_t state[4] = {1, 0, 0, 0};
    int32_t fitMode = 0;
} g_buffer;

// What the make's mode 1 does.
void release()
{
    g_buffer.fitMode = 0;
    SgmTrimSfBufferReset();
}

} // namespace

void SgmTrimSfBufferReset()
{
    MemGet(2, 0, &g_buffer.block);
    g_buffer.bytes = 0;
    g_buffer.state[0] = 1;
    g_buffer.state[1] = g_buffer.state[2] = g_buffer.state[3] = 0;
}

int32_t SgmTrimSfBufferPublish(const int32_t* face, int32_t* result)
{
    SgmTrimSfBufferReset();
    float area = -1.0f;
    SgmBlobGetSurfaceArea(face, &area);
    SetBlobReal(result, 26, area);
    SRF_CHECK_CLOSED(result, &result[22], &result[23]);
    const int32_t bytes = 4 * result[1];
    if (MemGet(1, bytes, &g_buffer.block) != 0) {
        return kNoMemory;
    }
    std::memcpy(g_buffer.block, result, static_cast<size_t>(bytes));
    g_buffer.bytes = bytes;
    return 0;
}

extern "C" int32_t SgmTrimSfBufferSize()
{
    return g_buffer.block != nullptr ? g_buffer.bytes : 0;
}

extern "C" void SgmTrimSfBufferCopy(int32_t capacity, int32_t* destination, int32_t* status)
{
    *status = 1;
    if (g_buffer.block != nullptr && destination != nullptr && capacity >= g_buffer.bytes) {
        std::memcpy(destination, g_buffer.block, static_cast<size_t>(g_buffer.bytes));
        *status = 0;
    }
    release();
}

extern "C" int32_t SgmTrimSfBufferFitMode()
{
    return g_buffer.fitMode;
}
