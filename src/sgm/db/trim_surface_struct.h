#pragma once
// A face blob unfolded into loops and edges before it is written: every
// edge carries its own CurveOnSurface blob made from the edge's trimming
// segments. Records come zeroed from the tracked allocator (application 7).
#include <cstdint>

struct SgmTrimLoop;
struct SgmTrimEdge;

struct SgmTrimSurf {
    int32_t flag;
    int32_t numLoops;
    int32_t numEdges;
    int32_t spare;
    int32_t* surface;  // the face blob described, not owned
    SgmTrimLoop* firstLoop;
};

struct SgmTrimLoop {
    int32_t value;
    SgmTrimSurf* owner;
    SgmTrimLoop* next;
    // A second, doubly linked chaining; the first loop keeps both empty.
    SgmTrimLoop* previous;
    SgmTrimLoop* alternativeNext;
    int32_t numEdges;
    int32_t loopCode;  // 102 outer loop, 101 the others
    SgmTrimEdge* firstEdge;
};

struct SgmTrimEdge {
    int32_t flag;
    SgmTrimLoop* owner;
    SgmTrimEdge* next;
    SgmTrimEdge* previous;
    int32_t reserved[4];
    int32_t* second;  // released with the edge
    int32_t* curve;   // the edge's CurveOnSurface blob, owned
};

inline constexpr int32_t kSgmOuterLoopCode = 102;
inline constexpr int32_t kSgmInnerLoopCode = 101;
inline constexpr int32_t kSgmNoLoops = 38000464;

// Each a zeroed record, or none with status 1000025.
SgmTrimSurf* SgmAllocTrimSurf(int32_t* status);
SgmTrimLoop* SgmAllocTrimLoop(int32_t* status);
SgmTrimEdge* SgmAllocTrimEdge(int32_t* status);

// A loop of surf with edgeCount edges. link 1 chains it after previous by
// the alternative link, 2 by previous's next link; any other: none, -1.
SgmTrimLoop* SgmTrimLoopBuild(SgmTrimSurf* surf, SgmTrimLoop* previous, int32_t link, int32_t edgeCount,
                              int32_t value, int32_t loopCode, int32_t loopNumber, int32_t* status);
// Edge edgeNumber of the loop, linked after previous.
SgmTrimEdge* SgmEstablishEdge(SgmTrimLoop* loop, SgmTrimEdge* previous, int32_t loopNumber, int32_t edgeNumber,
                              int32_t* status);

extern "C" {
// The edge's curve blob into buffer (also for a kernel face, from its stored
// edge curve); 1 when the loop or edge does not exist.
int32_t sgmdbextedgts(const int32_t* blob, int32_t loopNumber, int32_t edgeNumber, int32_t* buffer);
}
// The same for trimmed and composite trimmed surfaces into a new block of
// (parent length + 13 x segments + 51) words; 1 also when none can be had.
int32_t SgmExtractEdgeCurve(const int32_t* blob, int32_t loopNumber, int32_t edgeNumber, int32_t** curve);

// unused: not read. 38000003 for no blob, 38000464 for a face without
// loops or a loop without edges.
void SgmMakeTrimSurfStruct(int32_t* blob, int32_t unused, SgmTrimSurf** structure, int32_t* status);
// Every loop, edge, edge blob and the structure; nothing for null.
void SgmFreeTrimmedSurface(SgmTrimSurf* structure);
