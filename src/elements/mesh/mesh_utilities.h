#pragma once
// The mesh utilities' inner routines, by-reference convention: every
// argument by address, texts blank-padded with their length last, arrays
// from 1 in the comments, status as the result (0 success).
#include <cstdint>

extern "C" {

// ---- Pick-list id walking ----
// The id of the next item among kindFlags, 0 at the end or on failure;
// endFlag set once the list has ended, status the failed handle call's.
int32_t APP_NEXT_ID(const int32_t* handle, const int32_t* kindFlags, const char* text, const int32_t* reportFlag,
                    int32_t* endFlag, int32_t* status, int32_t textLength);
void APP_MOVE_PTR(const int32_t* handle, const char* text, const int32_t* reportFlag, int32_t* endFlag,
                  int32_t* status, int32_t textLength);
// Asks whether to go on past a missing entity of kind; 1 stop, 0 go on.
int32_t FEM_U_ASK_MISSING(const int32_t* kind, const int32_t* handle, int32_t* dontAsk);
// Repeated ids removed, first occurrences kept in order.
void FEM_U_UNIQUE_IDS(int32_t* ids, int32_t* n);
// count: in the number of curves to take (the capacity of ids), out the
// number of distinct curve ids found. 0 success, 1 failure.
int32_t FEM_U_EXTRACT_UNIQUE_CURVE_IDS(const char* text, int32_t* count, int32_t* ids, int32_t textLength);

// ---- Element orientation and materials ----
// table: n rows (element id, region id, angle); work 3n words.
int32_t FEM_U_ELEM_MATL_ORIENT(const int32_t* n, int32_t* table, int32_t* work);
// v, axes (first, second, normal), shape, first edge e; angle in radians.
// 0, -1 (no length, or normal to the element), 1 (a quadrilateral's edge
// without length; the angle is written).
int32_t FEM_U_ELEM_ANGLE(const float* v, const float* axes, const int32_t* shape, const float* edge, float* angle);
// m elements of slots node ids; out 3 centroid, 9 axis and 3 edge reals each.
int32_t FEM_U_ELEM_GEOMETRY(const int32_t* m, const int32_t* slots, const int32_t* nodeIds, const int32_t* shapes,
                            const int32_t* nodeCounts, float* centroids, float* axes, float* edges);
int32_t FEM_U_ELEM_CENTROIDS(const int32_t* rows, const int32_t* m, const int32_t* slots, const float* coords,
                             const int32_t* nodeCounts, const int32_t* typeOfElem, const float* weights,
                             const int32_t* typeCounts, float* centroids);
int32_t FEM_U_ELEM_AXES(const int32_t* rows, const int32_t* m, const int32_t* slots, const float* coords,
                        const int32_t* nodeCounts, const int32_t* shapes, float* axes);
int32_t FEM_U_ELEM_EDGE_VECTORS(const int32_t* rows, const int32_t* m, const int32_t* slots, const float* coords,
                                const int32_t* nodeCounts, const int32_t* shapes, float* edges);
// table: n rows (element id, region id); work 2n + 1 words; pairs
// (element id, material id), capacity pairs.
int32_t FEM_U_ELEM_MATERIALS(const int32_t* n, int32_t* table, int32_t* work, const int32_t* capacity,
                             int32_t* count, int32_t* pairs);
// materials: room for 1000 ids; more gives -1.
int32_t FEM_U_REGION_MATERIALS(const int32_t* regionId, const int32_t* capacity, int32_t* count,
                               int32_t* materials);
int32_t FEM_U_REGION_PLY_ANGLES(const int32_t* m, const int32_t* layer, const int32_t* regionIds, float* angles);

} // extern "C"

inline constexpr int32_t kFemUPoolExhausted = 29001001;
inline constexpr int32_t kFemUMaterialRoom = 1000;
inline constexpr float kFemUDegToRad = 0.017453292f;

// Sorts table (nrow rows of ncol words) on its region column 2 and writes
// the groups into work (at least 2n + 1 words): words 1..G the distinct
// region ids ascending, n+1..n+G each group's first row, n+G+1 then n+1.
// Gives G.
int32_t FemURegionGroups(int32_t n, int32_t ncol, int32_t* table, int32_t* work);
