#pragma once
// Mesh nodes and points related to geometry: which nodes lie on a curve or
// a surface within a tolerance (a box test on the three coordinate
// differences), which geometry counts as the same for node association,
// the corner and end tables of element topologies and the switch of the
// face selection by proximity. The node, point and association routines
// return a status; the topology tables throw.
#include <cstdint>
#include <vector>

#include "db/util/int_list.h"

inline constexpr int32_t kRegnNoCurves = 1111;
inline constexpr int32_t kRegnNoNodes = 3333;
inline constexpr int32_t kRegnBadTolerance = 4444;
inline constexpr int32_t kRegnCurveUnreadable = 1000564;
inline constexpr int32_t kRegnNoCurveRead = 1000547;
inline constexpr int32_t kRegnSurfaceUnreadable = 1000716;
inline constexpr int32_t kRegnNoSurfaceRead = 1000707;
inline constexpr int32_t kRegnNodeDataUnreadable = 48000004;

// The nodes (in the given order) within tol of one of the curves, each
// tried in order; nearCount counts the nodes within wideTol, maxDistance is
// the largest coordinate difference of a node found.
int32_t RegnNodeOnCurve(float tol, int32_t nCurves, const int32_t* curveIds, int32_t nNodes, const int32_t* nodeIds,
                        int32_t* nFound, int32_t* foundIds, float wideTol, int32_t* nearCount, float* maxDistance);
// The same for the first surface; on a face only inside its loops, or
// within tol of its nearest boundary point.
int32_t RegnNodeOnSurface(float tol, int32_t nSurfaces, const int32_t* surfaceIds, int32_t nNodes,
                          const int32_t* nodeIds, int32_t* nFound, int32_t* foundIds, float wideTol,
                          int32_t* nearCount, float* maxDistance);
// Flags (1) the first of the points that lies on the surface and stops
// there; projected gets the projections of the points up to it.
int32_t RegnPointOnSurface(float tol, int32_t surfaceId, int32_t nPoints, const float* points, float* projected,
                           int32_t* onSurface);
// The proximity code's entry to RegnPointOnSurface.
int32_t RegnProxPointOnSurface(float tol, int32_t surfaceId, int32_t nPoints, const float* points, float* projected,
                               int32_t* onSurface);

// (kind, id) pairs (1 point, 2 curve, 3 surface) appended to list: the
// entity itself, its hard curves and points, and for a surface its edge
// curves with theirs, then its vertices.
int32_t RegnGetGeomAssocToCurve(int32_t curveId, DbIntList* list);
int32_t LbcGetGeomAssocToCurve(int32_t curveId, DbIntList* list);
int32_t RegnGetGeomAssocToSurface(int32_t surfaceId, DbIntList* list);

// The (kind, id) pairs that assoc (RegnGetGeomAssocToSurface or
// LbcGetGeomAssocToCurve) gives for the entity; a failure throws
// RegnDbException naming it.
std::vector<int32_t> RegnAssociatedPairs(int32_t (*assoc)(int32_t, DbIntList*), const char* name, int32_t id);
// The first words of the entries of a curve's vertex list (kind 2), a
// surface's edge list (3) or a solid's face list (4), and the record's
// label; RegnDbException naming the failing read.
std::vector<int32_t> RegnGeometryList(int32_t kind, int32_t id, int32_t* label = nullptr);

// Per face the 1-based node positions of its corners (8 a face) and their
// count (6 entries); returns the face count. RegnDbException on failure.
int32_t RegnFemEdgeFaceDefs(int32_t topology, int32_t* corners, int32_t* cornerCounts);
// Per edge its (first, last) node positions; returns the edge count.
int32_t RegnFemEdgeEnds(int32_t topology, int32_t* ends);

// Setting "fem_geo_lbc_prox_check", else logical preference 1106, else 0.
void RegnProxCheckSetting(int32_t* on);
