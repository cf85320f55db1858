#pragma once
// Kernel-backed blobs (curve 112, face 1010, parent surface 1035): their
// kernel tag, model-tag reference and stored entity; the loop data of face
// blobs and the loop counts of stored faces.
#include <cstdint>

inline constexpr int32_t kSgmNotKernelBacked = 13000022;
inline constexpr int32_t kSgmNoCadEntity = 13000138;
inline constexpr int32_t kSgmNotAFace = 38000402;
inline constexpr int32_t kSgmLoopMismatch = 1000025;

int32_t SgmBlobIsKernelBacked(const int32_t* blob);
int32_t SgmBlobGetPsTag(const int32_t* blob, int32_t* tag);

// sgmBlobPsTag for a blob whose type the caller has found kernel-backed:
// the word's place is checked, not the type again.
inline int32_t sgmKernelBlobTag(const int32_t* blob, int32_t* tag)
{
    const int64_t at = int64_t{blob[5]} - 1;
    if (at < 0 || at >= blob[1]) {
        return kSgmNotKernelBacked;
    }
    *tag = blob[at];
    return 0;
}
// SgmBlobGetPsTag in place, for the evaluators, which read the tag at every
// sample: the type-data word 0 of a kernel-backed blob, when the blob holds it.
inline int32_t sgmBlobPsTag(const int32_t* blob, int32_t* tag)
{
    const int32_t type = blob[0];
    if (type != 112 && type != 1010 && type != 1035) {
        return kSgmNotKernelBacked;
    }
    return sgmKernelBlobTag(blob, tag);
}
int32_t SgmBlobGetModelRef(const int32_t* blob, int32_t* reference);
int32_t SgmBlobGetCadModelId(const int32_t* blob, int32_t* id);

// The first model-tag record (in id order) of the kernel tag that has an
// entity association, and that association; then the tag's next ones.
int32_t SgmFindEntityTag(int32_t kernelTag, int32_t* kind, int32_t* id);
int32_t SgmNextEntityOfTag(int32_t* kind, int32_t* id);

// 1-based index of the loop-count word, counted from the given blob.
int32_t SgmBlobGetLoopDataIndex(const int32_t* blob, int32_t* index);
int32_t SgmBlobGetNumLoops(const int32_t* blob);
// Loops of a stored face; with check set the caller's loop count must match
// and perLoop (one int per loop) gets each loop's edge count.
void SgmDbGetNumLoopsFace(int32_t surfaceId, int32_t check, int32_t* loops, int32_t* edges, int32_t* perLoop,
                          int32_t* status);

// The stored surface of a kernel face and its loop count.
int32_t sgmKernelFaceLoops(const int32_t* blob, int32_t* surfaceId, int32_t* loops);
// The stored blob behind a face blob and the 0-based word of its loop count.
int32_t sgmLoopData(const int32_t* blob, const int32_t** stored, int32_t* word);
