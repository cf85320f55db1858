// The face conversion driver: exact, else fit, and the result published in
// the trimmed-surface buffer for the refit to copy out.
#include "pgm/face_conversion_driver.h"

#include <cstdio>
#include <cstdlib>

#include "pgm/face_exact_conversion.h"
#include "pgm/face_fit_conversion.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/trim_surface_buffer.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// Empties the trimmed-surface buffer, then turns a 1010 blob into a block that is published there.
// The exact route goes first and the fit runs when it returns non-zero; both hand their block back
// through the same work pointer, which is released after publishing has been tried. Setting PS2TS
// in the environment adds messages on stdout and leaves the return codes unchanged.
constexpr int32_t kMdcSurface = 1010;

bool ps2ts()
{
    return std::getenv("PS2TS") != nullptr;
}

} // namespace

extern "C" int32_t PSFace2TrimSfFit(int32_t mode, const int32_t* face, int32_t** result)
{
    // Folds the stage codes of the fit into 1, so the message below prints 1 whichever stage
    // refused the face.
    const int32_t code = PSFace2TrimSfFit1(mode, face, result) == 0 ? 0 : 1;
    if (ps2ts()) {
        if (code == 0) {
            std::printf("*** Convert ParaSolidFace to TrimSurface \"Fit1\" Successful!\n");
        } else {
            std::printf("PSFace2TrimSfFit Error = %d\n", code);
        }
        std::fflush(stdout);
    }
    return code;
}

extern "C" int32_t PSFace2TrimSf(int32_t reset, const int32_t* blob)
{
    // Emptied before the blob is looked at, so a refused blob leaves no earlier result behind, and
    // a reset call never reads the blob.
    SgmTrimSfBufferReset();
    if (reset != 0) {
        return 0;
    }
    if (blob[0] != kMdcSurface) {
        return 1;
    }
    int32_t* work = nullptr;
    const int32_t exact = PSFace2TrimSfOtsExact(blob, &work);
    int32_t fit = 0;
    if (exact != 0) {
        fit = PSFace2TrimSfFit(0, blob, &work);
    }
    if (ps2ts()) {
        int32_t psId = 0;
        int32_t sfId = 0;
        int32_t kind = 0;
        if (SgmBlobGetPsTag(blob, &psId) != 0) {
            // Without a kernel tag the entity lookup is skipped and both numbers print as 0.
            psId = 0;
        } else if (SgmFindEntityTag(psId, &kind, &sfId) != 0) {
            sfId = 0;
        }
        if (exact == 0) {
            std::printf("*** Convert ParaSolidFace to TrimSurfaceOTS \"Exact\" Successful! -- psId=%d  sfId=%d\n", psId,
                        sfId);
        } else if (fit != 0) {
            std::printf("*** Convert ParaSolidFace to TrimSurface FAILED! -- psId=%d  sfId=%d\n", psId, sfId);
            std::printf("*** Exact_Failure_Code=%d   Fit_Failue_Code=%d\n", exact, fit);
        } else {
            std::printf("*** Convert ParaSolidFace to TrimSurface \"Fit\" Successful! -- psId=%d  sfId=%d\n", psId,
                        sfId);
        }
        std::fflush(stdout);
    }
    int32_t code = 1;
    if (work != nullptr && (exact == 0 || fit == 0)) {
        code = SgmTrimSfBufferPublish(blob, work) == 0 ? 0 : 1;
    }
    void* block = work;
    MemGet(2, 0, &block);
    return code;
}
