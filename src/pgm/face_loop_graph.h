#pragma once
// The trimming loops of one kernel-backed face as the kernel's trimmed
// output gives them: loops of parameter-space B-curves, with the pieces of a
// face on a periodic surface joined across the seam into one set.
#include <cstdint>

struct EdsPsTrimCurve {
    double* vertices = nullptr; // vertexCount points of dimension doubles
    double* knots = nullptr;    // expanded, knotCount doubles
    int32_t pieceCount = 0;
    int32_t knotCount = 0;
    int32_t dimension = 0; // 2 polynomial, 3 rational (third value the weight)
    int32_t order = 0;
    int32_t vertexCount = 0;
    int32_t periodic = 0;
    int32_t seamKind = 0; // 0 none, 1 straight on a u seam, 2 on a v seam
    EdsPsTrimCurve* next = nullptr;
};

struct EdsPsTrimLoop {
    int32_t curveCount = 0;
    int32_t pieceCount = 0;
    int32_t setIndex = 0;
    int32_t shifted = 0;
    EdsPsTrimLoop* next = nullptr;
    EdsPsTrimCurve* first = nullptr;
};

struct EdsPsTrimmedSurface {
    const int32_t* blob = nullptr; // 112, 1010 or 1035
    int32_t loopCount = 0;
    int32_t pieceCount = 0;
    EdsPsTrimLoop* first = nullptr;
    EdsPsTrimLoop* last = nullptr;
};

inline constexpr int32_t kEdsPsBadArgument = 20000;
inline constexpr int32_t kEdsPsNoMemory = 20001;
inline constexpr int32_t kEdsPsNoLoops = 20020;

// Fills the graph from its face blob: 0, 20000, 20001, 20020, 1 (sets not
// joined) or a kernel code; the graph is empty after every failure.
int32_t Build(EdsPsTrimmedSurface* graph);
// Frees every loop and curve and zeroes the counts: 0, or 20000 for null.
int32_t Clear(EdsPsTrimmedSurface* graph);
// Joins the trim sets of a face on the kernel surface across its seams.
int32_t MergeSets(EdsPsTrimmedSurface* graph, int32_t surface);
