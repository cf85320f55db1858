// The six-face refit: break lists from an adaptive subdivision of each pair
// of opposite faces, a tricubic net over them, and a face-by-face check
// against the solid.
#include "sgm/db/six_face_refit.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kSolid6face = 2006;
// Word offset of the first stored face in a Solid6face; the other faces follow it end to end.
constexpr int32_t kFirstFaceWord = 28;
constexpr int32_t kMostAttempts = 14;
constexpr int32_t kMostBreaks = 100;
constexpr int32_t kCellWords = 192;
constexpr int32_t kNoFace = 38000003;
constexpr int32_t kNoMemory = 1000025;
constexpr int32_t kApplication = 15;

SixFaceRefitSettings defaults()
{
    return {GEO_BUILD_TRICUBIC_NET, GEO_BUILD_SURFACE_ON_SOLID, SRF_SRF_DEVIATION_C};
}

// The module's one kept result and the routines the refit calls. kept is a MemAlloc block owned
// here; words is the length the net builder wrote into the net's word 1, not the size that was
// allocated.
struct SixFaceState {
    int32_t* kept = nullptr;
    int32_t words = 0;
    SixFaceRefitSettings settings = defaults();
} state;

void releaseKept()
{
    MemFree(kApplication, state.kept, __FILE__, __LINE__);
    state.kept = nullptr;
    state.words = 0;
}

// Face `side` (0 or 1) of a solid direction (1 to 3): a Solid6face's stored
// face, in storage order, or the face built at that parameter.
int32_t faceOf(const int32_t* solid, int32_t direction, int32_t side, std::vector<int32_t>& buffer,
               const int32_t** face)
{
    if (solid[0] == kSolid6face) {
        int32_t at = kFirstFaceWord;
        // Each face holds its length in word 1, so the walk steps over 2 * (direction - 1) + side
        // faces: direction 2, side 1 passes three and lands on the fourth. A length of zero or
        // less, or one reaching the solid's end, means there is no next face.
        for (int32_t k = 0; k < 2 * (direction - 1) + side; ++k) {
            if (solid[at + 1] <= 0 || at + solid[at + 1] >= solid[1]) {
                return kNoFace;
            }
            at += solid[at + 1];
        }
        *face = solid + at;
        return 0;
    }
    // A built face lives in the caller's buffer and is valid only as long as that vector; a stored
    // face points into the solid itself.
    buffer.assign(static_cast<size_t>(30 + solid[1]), 0);
    const float value = static_cast<float>(side);
    int32_t st = 0;
    state.settings.faceBuilder(solid, &direction, &value, buffer.data(), &st);
    if (st != 0) {
        return kNoFace;
    }
    *face = buffer.data();
    return 0;
}

// The three break lists: direction i offers its faces' longer u list and
// longer v list (the second face's on a tie); each solid list keeps the
// longest offered. L0, L1, L2 become the net's v, w and u lists.
int32_t breakLists(const int32_t* solid, float tolerance, std::vector<float> lists[3])
{
    for (int32_t direction = 1; direction <= 3; ++direction) {
        std::vector<float> u, v;
        for (int32_t side = 0; side < 2; ++side) {
            std::vector<int32_t> buffer;
            const int32_t* face = nullptr;
            if (const int32_t st = faceOf(solid, direction, side, buffer, &face); st != 0) {
                return st;
            }
            float params[kMostBreaks];
            int32_t nu = 0, nv = 0, st = 0;
            SRF_SUBDIVIDE_UV(face, &tolerance, &kMostBreaks, &nu, &nv, params, &st);
            if (st != 0) {
                return kSixFaceNotReached;
            }
            // Both lists come back in params, the v breaks right after the nu u breaks.
            if (nu >= static_cast<int32_t>(u.size())) {
                u.assign(params, params + nu);
            }
            if (nv >= static_cast<int32_t>(v.size())) {
                v.assign(params + nu, params + nu + nv);
            }
        }
        // Direction 1 offers to L0 and L1, direction 2 to L1 and L2, direction 3 to L2 and L0, so
        // each list gets two offers. Between directions the earlier offer stays on a tie.
        for (auto [list, offered] : {std::pair{&lists[direction - 1], &u}, std::pair{&lists[direction % 3], &v}}) {
            if (offered->size() > list->size()) {
                *list = *offered;
            }
        }
    }
    return 0;
}

// Every face of the refit against the solid's; fails at the first beyond
// the tolerance.
int32_t check(const int32_t* solid, const int32_t* refit, float tolerance, float* deviation, bool* passed)
{
    *deviation = 0;
    *passed = true;
    for (int32_t direction = 1; direction <= 3; ++direction) {
        for (int32_t side = 0; side < 2; ++side) {
            std::vector<int32_t> ours, theirs;
            const int32_t* refitFace = nullptr;
            const int32_t* solidFace = nullptr;
            // The net is no Solid6face: its faces are always built.
            if (const int32_t st = faceOf(refit, direction, side, ours, &refitFace); st != 0) {
                return st;
            }
            if (const int32_t st = faceOf(solid, direction, side, theirs, &solidFace); st != 0) {
                return st;
            }
            float d = 0;
            // The tolerance is also the sampling limit, so the d of a failing face need not be its
            // full deviation, and the faces after it are not measured.
            state.settings.deviation(refitFace, solidFace, &tolerance, &tolerance, &d);
            *deviation = std::max(*deviation, d);
            if (d > tolerance) {
                *passed = false;
                return 0;
            }
        }
    }
    return 0;
}

// One build at the working tolerance, checked at the caller's tolerance. Status 0 with passed
// false means a net was built but a face is too far off, the only outcome the caller retries; a
// nonzero status ends the refit.
int32_t attempt(const int32_t* solid, float tolerance, float working, float* deviation, int32_t maxWords,
                int32_t iterate, bool* passed)
{
    *passed = false;
    std::vector<float> lists[3];
    if (const int32_t st = breakLists(solid, working, lists); st != 0) {
        return st;
    }
    const int64_t n0 = static_cast<int64_t>(lists[0].size()), n1 = static_cast<int64_t>(lists[1].size()),
                  n2 = static_cast<int64_t>(lists[2].size());
    // 192 words a cell, then the three lists and 31 words more. Lists of 5, 4 and 3 breaks make 4
    // * 3 * 2 = 24 cells, so 4608 + 12 + 31 = 4651 words.
    const int64_t predicted = (kCellWords * n2 - kCellWords) * std::max<int64_t>(n1 - 1, 0) *
                                  std::max<int64_t>(n0 - 1, 0) +
                              n0 + n1 + n2 + 31;
    // Refused before anything is allocated. The second bound applies only to a single attempt on a
    // Solid6face: one of 2000 words allows a net of up to 20000.
    if ((maxWords > 0 && predicted > maxWords) ||
        (iterate == 0 && solid[0] == kSolid6face && predicted > 10 * int64_t{solid[1]})) {
        return kSixFaceNotReached;
    }
    // Keeps the byte count, four to a word, within an int32.
    if (predicted > INT32_MAX / 4) {
        return kNoMemory;
    }
    auto* net = static_cast<int32_t*>(MemAlloc(kApplication, 4 * static_cast<uint64_t>(predicted), __FILE__, __LINE__));
    if (net == nullptr) {
        return kNoMemory;
    }
    std::memset(net, 0, 4 * static_cast<size_t>(predicted));
    // Counts and lists must be permuted alike: L2 for u, L0 for v, L1 for w.
    const int32_t nu = static_cast<int32_t>(n2), nv = static_cast<int32_t>(n0), nw = static_cast<int32_t>(n1);
    int32_t st = 0;
    state.settings.netBuilder(&nu, &nv, &nw, lists[2].data(), lists[0].data(), lists[1].data(), solid, net, &st);
    if (st != 0) {
        MemFree(kApplication, net, __FILE__, __LINE__);
        return st;
    }
    // The earlier result goes only once the new net is built. The new net is kept before its
    // length and faces are tested, so a refit that ends in kSixFaceNotReached can still leave a
    // net that SixFaceRefitSize reports.
    releaseKept();
    state.kept = net;
    state.words = net[1];
    if (maxWords > 0 && net[1] > maxWords) {
        return kSixFaceNotReached;
    }
    return check(solid, net, tolerance, deviation, passed);
}

} // namespace

int32_t SixFaceRefit(const int32_t* solid, float tolerance, float* deviation, int32_t maxWords, int32_t iterate)
{
    *deviation = 0;
    if (solid == nullptr || solid[1] <= 0) {
        return kNoFace;
    }
    try {
        // With tolerance 0.01 the subdivision runs at 0.1, then 0.01, then 0.001, while the check
        // stays at 0.01. The coarse start lets a small net win when it is already close enough.
        float working = 10 * tolerance;
        for (int32_t n = 1;; ++n) {
            bool passed = false;
            if (const int32_t st = attempt(solid, tolerance, working, deviation, maxWords, iterate, &passed);
                st != 0) {
                return st;
            }
            if (passed) {
                return 0;
            }
            if (iterate == 0 || n == kMostAttempts) {
                return kSixFaceNotReached;
            }
            working /= 10;
        }
    } catch (const std::bad_alloc&) {
        // The break lists and face buffers are vectors, which throw; this gives them the same
        // status as a failed MemAlloc.
        return kNoMemory;
    }
}

int32_t SixFaceRefitEntry(const int32_t* solid, float tolerance, float* deviation, int32_t maxWords)
{
    return SixFaceRefit(solid, tolerance, deviation, maxWords, 0);
}

int32_t SixFaceRefitSize()
{
    return state.kept != nullptr ? state.words : 0;
}

// capacity counts words, not bytes. With nothing kept, a capacity of 0 succeeds and leaves the
// buffer untouched.
int32_t SixFaceRefitCopy(int32_t capacity, int32_t* buffer)
{
    if (capacity < SixFaceRefitSize()) {
        return 38000001;
    }
    if (state.kept != nullptr) {
        std::memcpy(buffer, state.kept, 4 * static_cast<size_t>(state.words));
    }
    releaseKept();
    return 0;
}

int32_t SixFaceRefitFree()
{
    releaseKept();
    return 0;
}

// A routine put in through this reference serves every later refit until SixFaceRefitStateReset.
SixFaceRefitSettings& SixFaceRefitSettingsRef()
{
    return state.settings;
}

void SixFaceRefitStateReset()
{
    releaseKept();
    state.settings = defaults();
}
