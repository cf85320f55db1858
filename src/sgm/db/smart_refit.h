#pragma once
// The smart refit: the blob of a curve, surface or solid turned into a
// free-standing blob of the system's own making that stays within a
// tolerance of the source. Curves go through an iterative piecewise-cubic
// fit, surfaces through the surface refit, solids through the six-face
// refit; swept surfaces and solids may be refitted member by member,
// keeping their own type.
#include <array>
#include <cstdint>

#include "utilities/memory/block_arena.h"

// Written before each work area of a curve fit: a changed guard means the
// builder wrote past its area, and the fit is tried again with more room.
inline constexpr std::array<int32_t, 4> kCurveFitGuard = {0x3C7A19E5, 0x6D02B4F1, 0x1E95C38A, 0x72F0D64B};
inline constexpr int32_t kCurveFitOverrun = -1000;

// whole non-zero: surfaces refitted whole, solids by the six-face refit,
// failures returned. whole 0: swept surfaces and solids member by member,
// and a failure gives 0 with the source. tolerance <= 0: a fifth of the
// geometric tolerance. *result: a MemAlloc block (application 15) that the
// caller frees, or the source itself. 0; 13000022 a blob that cannot be
// refitted; 38002000 nothing usable was made; 1000025 no memory; or the
// failing step's status.
int32_t SgmDbSmartRefit(const int32_t* blob, int32_t whole, double tolerance, const int32_t** result);

// One blob being refitted; member refits make items of their own. Working
// blobs come from the call's arena. The destructor releases a result held
// by the surface refit.
class SmartRefitItem {
public:
    SmartRefitItem(TxMemBlk* arena, const int32_t* source, double tolerance, double target);
    ~SmartRefitItem() { releaseResult(); }
    SmartRefitItem(const SmartRefitItem&) = delete;
    SmartRefitItem& operator=(const SmartRefitItem&) = delete;

    int32_t refitCurve();
    // The fit of one pass: at most maxPoints / 4 samples, the curve into the
    // buffer's first 2 maxPoints words, work areas behind it.
    int32_t tryCurveFit(const int32_t* curve, float fitTolerance, int32_t* buffer, int32_t maxPoints);
    int32_t lineFallback();
    int32_t refitSurface(int32_t whole);
    int32_t refitSolid(int32_t whole);
    int32_t refitSixFace();
    // out: an arena copy of the refitted member, or the member itself.
    int32_t refitMemberCurve(const int32_t* member, const int32_t** out);
    int32_t refitMemberSurface(const int32_t* member, const int32_t** out);
    // The member at type-data word tailWord of blob refitted and spliced in.
    int32_t spliceMemberCurve(int32_t tailWord, const int32_t* blob);
    int32_t spliceMemberSurface(int32_t tailWord, const int32_t* blob);
    void releaseResult();

    int32_t growCapacity = 0;
    int32_t uniformSampling = 0;
    int32_t lastPointCount = 0;
    int32_t reverted = 0;
    float lastLengthError = -1;
    float lastDeviation = -1;
    double tolerance;
    double target;
    // 0 not refittable, 1 curve, 2 surface refitted whole (held by the
    // surface refit), 3 spliced from refitted members, 4 solid, 5 line.
    int32_t kind;
    const int32_t* source;
    const int32_t* result = nullptr;

private:
    using MemberRefit = int32_t (SmartRefitItem::*)(const int32_t*, const int32_t**);
    int32_t spliceMember(int32_t tailWord, const int32_t* blob, MemberRefit refit);
    int32_t* words(int64_t n);
    const int32_t* copyOf(const int32_t* blob);
    int32_t splice(int32_t at, const int32_t* member, const int32_t* refitted, const int32_t* blob);
    int32_t spliceTwo(int32_t at, bool firstIsSurface, bool secondIsSurface);
    const int32_t* memberAt(const int32_t* blob, int32_t at) const;

    TxMemBlk* arena_;
    // A copy of the source that the measures may write their caches into.
    int32_t* work_ = nullptr;
};

// The builder the curve fit calls (GEO_BUILD_PW_CUBIC_CURVE's arguments);
// tests put others in.
using SmartRefitFitBuilder = void (*)(const float*, const int32_t*, const int32_t*, int32_t*, float*, int32_t*,
                                      int32_t*, const float*, int32_t*, float*, const int32_t*);
struct SmartRefitSettings {
    SmartRefitFitBuilder fitBuilder;
};
SmartRefitSettings& SmartRefitSettingsRef();
void SmartRefitStateReset();
