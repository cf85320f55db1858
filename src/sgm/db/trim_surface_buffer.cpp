// The trimmed-surface buffer: one converted kernel face at a time, made by
// the face conversions and read back by the refit and the surface writer.
#include "sgm/db/trim_surface_buffer.h"

#include <cstring>

#include "db/pref/preferences.h"
#include "pgm/face_conversion_driver.h"
#include "pgm/face_exact_conversion.h"
#include "sgm/builders/builders.h"
#include "sgm/db/blob_measures.h"
#include "sgm/db/surface_refit.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kNoMemory = 1000025;
constexpr int32_t kNotConverted = 21011004;
constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kTrimmedSurface = 1002;
constexpr float kDefaultTolerance = 0.005f;

// A null block means the buffer is empty; bytes then reads 0. The starting state words 1, 0, 0, 0
// are the ones SgmTrimSfBufferReset puts back.
struct TrimSfBuffer {
    void* block = nullptr;
    int32_t bytes = 0;
    int32_t state[4] = {1, 0, 0, 0};
    int32_t fitMode = 0;
} g_buffer;

// What the make's mode 1 does.
void release()
{
    // SgmTrimSfBufferCopy ends here too, so a caller that wants the fit mode has to ask before
    // copying; afterwards it reads 0.
    g_buffer.fitMode = 0;
    SgmTrimSfBufferReset();
}

void give(int32_t*& blob)
{
    void* block = blob;
    // MemGet works on a void pointer, so the caller's typed pointer is not touched by the call and
    // is cleared separately.
    MemGet(2, 0, &block);
    blob = nullptr;
}

// The exact form refitted at the geometric tolerance, as a block of its own.
int32_t refitExact(const int32_t* face, int32_t** result)
{
    int32_t* exact = nullptr;
    int32_t code = PSFace2TrimSfExact(face, &exact);
    if (code == 0 && exact[0] == kTrimmedSurface) {
        float tolerance = kDefaultTolerance;
        if (DbGetRealPreference(303, &tolerance) != 0) {
            // Assigned again so that a value left behind by the failed lookup is not used.
            tolerance = kDefaultTolerance;
        }
        int32_t* refitted = nullptr;
        code = SurfaceRefit(2, exact, 0, 0, tolerance, &refitted);
        void* block = nullptr;
        // The refitted blob is copied into a MemGet block before the mode 1 call below, so the
        // caller can hand it to give like the other conversion results. Word 1 is the length in
        // words: 250 there means 1000 bytes.
        if (code == 0 && refitted != nullptr && MemGet(1, 4 * refitted[1], &block) == 0) {
            std::memcpy(block, refitted, 4 * static_cast<size_t>(refitted[1]));
            *result = static_cast<int32_t*>(block);
        } else {
            // Success without a usable copy becomes 1000025, while a refit's own code is kept.
            code = code == 0 ? kNoMemory : code;
        }
        SurfaceRefit(1, nullptr, 0, 0, tolerance, &refitted);
    } else if (code == 0) {
        code = kNotConverted;
    }
    give(exact);
    return code;
}

} // namespace

extern "C" int32_t SgmTrimSfBufferMake(int32_t mode, const int32_t* blob)
{
    release();
    g_buffer.fitMode = mode == 2 ? 1 : 0;
    if (mode == 1) {
        return 0;
    }
    if (blob == nullptr || blob[0] != kMdcSurface) {
        return kNotConverted;
    }
    int32_t* result = nullptr;
    // Starting at 1 counts as a failed exact conversion, which sends mode 2 straight to the fit.
    // The other modes try the exact form, then the fit, then the refitted exact form, each step
    // running when the one before failed; running out of memory in the first step ends the chain.
    int32_t code = 1;
    if (mode != 2) {
        code = PSFace2TrimSfExact(blob, &result);
        if (code == kNoMemory) {
            return kNoMemory;
        }
    }
    if (code != 0) {
        code = PSFace2TrimSfFit(0, blob, &result);
    }
    if (code != 0) {
        code = refitExact(blob, &result);
    }
    if (code == 0) {
        code = SgmTrimSfBufferPublish(blob, result);
    }
    // The buffer holds a copy of its own, so the conversion's block goes back on success and
    // failure alike.
    give(result);
    return code == 0 || code == kNoMemory ? code : kNotConverted;
}

void SgmTrimSfBufferReset()
{
    MemGet(2, 0, &g_buffer.block);
    g_buffer.bytes = 0;
    g_buffer.state[0] = 1;
    g_buffer.state[1] = g_buffer.state[2] = g_buffer.state[3] = 0;
}

int32_t SgmTrimSfBufferPublish(const int32_t* face, int32_t* result)
{
    // Reset, not release, is called here: SgmTrimSfBufferMake has already set the fit mode, and
    // release would clear it.
    SgmTrimSfBufferReset();
    float area = -1.0f;
    SgmBlobGetSurfaceArea(face, &area);
    SetBlobReal(result, 26, area);
    // Words 22, 23 and 26 are filled in before the memcpy below, otherwise the held copy would
    // lack them.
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
    // The blob is dropped even when capacity was too small, so the size must be asked for first; a
    // second call returns status 1.
    release();
}

extern "C" int32_t SgmTrimSfBufferFitMode()
{
    return g_buffer.fitMode;
}
