// The exact conversion: the core's segments over the face's parent
// surface, with the parent's ranges mapping the unit square of the loops
// onto the face's parameter box.
#include "pgm/face_exact_conversion.h"

#include <algorithm>

#include "pgm/face_conversion_core.h"
#include "pgm/surface_disassembly.h"
#include "platform/kernel/kernel.h"
#include "sgm/builders/builders.h"
#include "sgm/db/blob_measures.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// Builds a sub-surface or a trimmed surface from a face blob. The core first writes the loop
// segments and the parameter box, then the parent surface is taken out as a blob of its own. When
// the caller asks for it, a lone loop of four segments goes to the sub-surface builder; if that
// refuses, or was not tried, the trimmed-surface builders run on the same segments. The parent is
// then located inside the finished block so that the box can be written into it.
constexpr int32_t kApp = 15;
constexpr int32_t kCompany = 52054;
// The result area in words, 4,000,000 / 4 = 1,000,000, because the size checks below compare word
// counts.
constexpr int32_t kResultWords = kFaceAreaBytes / 4;
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

void* take(int32_t bytes)
{
    void* block = nullptr;
    return MemGet(1, bytes, &block) == 0 ? block : nullptr;
}

void give(void* block)
{
    MemGet(2, 0, &block);
}

// On success the out block passes to the caller; on failure fail() releases it and *result stays
// null. The other blocks are released on both paths by the guard.
int32_t convert(bool tryUntrimmed, const int32_t* face, int32_t** result)
{
    *result = nullptr;
    auto* out = static_cast<int32_t*>(take(kFaceAreaBytes));
    auto* segments = static_cast<float*>(take(kFaceAreaBytes));
    int32_t loops = 0;
    int32_t* spl = nullptr;
    int32_t* cpl = nullptr;
    int32_t* spc = nullptr;
    void* perLoop = nullptr;
    int32_t* parent = nullptr;
    // Holds the addresses of the pointers that are filled in later, so the destructor sees their
    // final values; segments is already set and is held by value.
    struct Release {
        float* segments;
        int32_t** spl;
        int32_t** cpl;
        int32_t** spc;
        void** perLoop;
        int32_t** parent;
        ~Release()
        {
            give(segments);
            give(*spl);
            give(*cpl);
            give(*spc);
            give(*perLoop);
            MemFree(kApp, *parent, __FILE__, __LINE__);
        }
    } release{segments, &spl, &cpl, &spc, &perLoop, &parent};
    auto fail = [&](int32_t code) {
        give(out);
        return code;
    };
    if (out == nullptr || segments == nullptr) {
        return fail(kFaceNoMemory);
    }
    double box[4] = {};
    if (const int32_t code = PSFace2TrimSfCore(0, face, &loops, &spl, &cpl, &spc, segments, box); code != 0) {
        return fail(code);
    }
    // Two words per loop, working room for the trimmed-surface builder.
    if ((perLoop = take(8 * loops)) == nullptr) {
        return fail(kFaceNoMemory);
    }
    int32_t status = 0;
    SgmDisassembleParasolidSurf(face, -1.0f, 0, &parent, &status);
    if (status != 0 || parent == nullptr) {
        return fail(2);
    }
    float area = -1.0f;
    SgmBlobGetSurfaceArea(face, &area);
    const int32_t xform = 0;
    if (tryUntrimmed && loops == 1 && spl[0] == 4) {
        float saved[4];
        // The sub-surface attempt overwrites the parent's ranges in words 18 to 21, so they are
        // kept here for the trimmed route.
        std::copy(BlobReals(parent, 18), BlobReals(parent, 22), saved);
        for (int k = 0; k < 4; ++k) {
            SetBlobReal(parent, 18 + k, static_cast<float>(box[k]));
        }
        // A copy of the parent, or the parent and a region block.
        if (int64_t{parent[1]} + 24 * 4 + 3000 > kResultWords) {
            // This ends the whole conversion instead of moving on to the trimmed route. A parent
            // of up to 1,000,000 - 3,096 = 996,904 words passes.
            return fail(kFaceNoRoom);
        }
        // The builder takes four sides of one segment each: the loop's four
        // segments, whatever curves they came from (the segments-per-curve
        // table holds only as many entries as the loop has curves).
        const int32_t edges = 4;
        const int32_t perSide[4] = {1, 1, 1, 1};
        SRF_BUILD_SUBSURFACE_X(&edges, parent, perSide, segments, &kCompany, &xform, kIdentity, &area, out, &status);
        // A non-zero status is no failure of the conversion: the saved ranges go back and the
        // trimmed builders take over, writing over the same out block.
        if (status == 0) {
            out[4] = face[4];
            *result = out;
            return 0;
        }
        for (int k = 0; k < 4; ++k) {
            SetBlobReal(parent, 18 + k, saved[k]);
        }
    }
    int32_t words = 0;
    // Reports the words needed, so it must run before the second builder, which is given no
    // capacity for out.
    GEO_BUILD_TRIMMED_SURFACE_A(parent, &loops, spl, cpl, spc, &words);
    if (words > kResultWords) {
        return fail(kFaceNoRoom);
    }
    // The segments lie in the unit square, so the builder gets 0 to 1 in both directions; the real
    // ranges go into the parent afterwards.
    const double zero = 0.0;
    const double one = 1.0;
    const double faceArea = area;
    GEO_BUILD_TRIMMED_SURFACE_B(parent, &loops, spl, cpl, spc, segments, &zero, &one, &zero, &one, &kCompany, &xform,
                                kIdentity, &faceArea, static_cast<int32_t*>(perLoop), out);
    int32_t loopCount = 0;
    int32_t loopData = 0;
    int32_t at = 0;
    double ignored[4];
    PSFace2TrimSfBlobParams(out, &loopCount, &loopData, ignored, &at);
    out[4] = face[4];
    // The position at counts from 1, hence the - 1: a parent at 61 has its ranges in words 78 to
    // 81.
    for (int k = 0; k < 4; ++k) {
        SetBlobReal(out, at - 1 + 18 + k, static_cast<float>(box[k]));
    }
    *result = out;
    return 0;
}

} // namespace

extern "C" int32_t PSFace2TrimSfExact(const int32_t* face, int32_t** result)
{
    return convert(false, face, result);
}

extern "C" int32_t PSFace2TrimSfOtsExact(const int32_t* face, int32_t** result)
{
    return convert(true, face, result);
}

extern "C" int32_t PSFace2TrimSfBlobParams(const int32_t* blob, int32_t* loops, int32_t* loopData, double* box,
                                           int32_t* parent)
{
    *loops = *loopData = *parent = 0;
    // The unit box stays in place for the kinds below that have no box of their own to read, and
    // for the error returns.
    box[0] = box[2] = 0;
    box[1] = box[3] = 1;
    const int32_t type = blob[0];
    if (type == 1002 || type == 1030) {
        int32_t index = 0;
        if (SgmBlobGetLoopDataIndex(blob, &index) != 0) {
            return 1;
        }
        // Positions returned count from 1. For 1002 the parent is reached through a relative
        // offset: blob[5] = 30 and blob[30] = 12 give 30 + 12 - 1 = 41. For 1030 the blob is its
        // own parent, and the loop count, offset and box follow one another from index.
        if (type == 1002) {
            *loops = blob[27];
            *loopData = index - 1 + blob[28];
            *parent = blob[5] + blob[blob[5]] - 1;
            for (int k = 0; k < 4; ++k) {
                box[k] = BlobReal(blob, 29 + k);
            }
        } else {
            *loops = blob[index - 1];
            *loopData = index - 1 + blob[index];
            *parent = 1;
            for (int k = 0; k < 4; ++k) {
                box[k] = BlobReal(blob, index + 1 + k);
            }
        }
        return 0;
    }
    if (type == 1010 || type == 1035) {
        int32_t n = 0;
        PK_TAG_t* tags = nullptr;
        // Word 27 holds the kernel face tag. If the query fails the count stays 0 and the function
        // still returns 0.
        if (PK_FACE_ask_loops(blob[27], &n, &tags) == 0) {
            *loops = n;
        }
        PK_MEMORY_free(tags);
        *loopData = 27;
        *parent = 1;
        return 0;
    }
    if (type >= 1001 && type <= 1050) {
        *loopData = 1;
        *parent = 1;
        return 2;
    }
    return 1;
}
