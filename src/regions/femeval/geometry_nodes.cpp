/*
 * Reads stored curve and surface blobs, projects mesh nodes or points onto them and keeps those
 * whose foot lies within a tolerance on each axis. A second group walks hard geometry and geometry
 * records to gather the (kind, id) pairs attached to a curve or surface, and a third turns element
 * edge and face definitions into corner tables. Blob copies and work arrays belong to Buffer
 * objects and go with their scope. The surface projection grid is a separate word-pool handle,
 * which the exits after its creation must release by hand.
 */
#include "regions/femeval/geometry_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/node_queries.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/geometry/hard_geom_index.h"
#include "db/pref/named_settings.h"
#include "db/pref/preferences.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/region_lists.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/body_topology.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/memory/word_pool.h"
#include "utilities/output/message_display.h"

namespace {

// The status that ends a hard geometry walk when no entity is left; appendHardGeometry turns it
// into 0.
constexpr int32_t kHardGeomEnd = 13000213;
// Entity classes of the hard geometry walk. They are one lower than the kinds written to the
// lists: a point is class 0 but kind 1, a curve class 1 but kind 2.
constexpr int32_t kPointClass = 0;
constexpr int32_t kCurveClass = 1;
constexpr int32_t kSurfaceClass = 2;
constexpr int32_t kBoxSamples = 21;
// With 99 nodes RegnNodeOnSurface projects each one; from 100 on it first computes a surface box
// and projects just the nodes inside it.
constexpr int32_t kBoxFromNodes = 100;

// A work buffer of memory application 33, freed on every path.
class Buffer {
 public:
  // Zero bytes allocates nothing and still counts as ok(). A failed allocation shows only through
  // ok(), so test that before using as().
  explicit Buffer(uint64_t bytes) : bytes_(bytes) {
    if (bytes > 0) p_ = MemAlloc(kRegnIdsApplication, bytes, __FILE__, __LINE__);
  }
  ~Buffer() {
    if (p_) MemFree(kRegnIdsApplication, p_, __FILE__, __LINE__);
  }
  // A copy would free the same block a second time.
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  bool ok() const { return p_ != nullptr || bytes_ == 0; }
  template <class T>
  T* as() const {
    return static_cast<T*>(p_);
  }

 private:
  uint64_t bytes_;
  void* p_ = nullptr;
};

// text may be null; the message then carries no strings.
void post(int32_t code, int32_t severity, const int32_t* ints, const char* text) {
  const char* strings[1] = {text};
  msgtoformc(code, severity, kRegnApplicationBase, ints, nullptr, text ? 1 : 0, strings);
}

int32_t noMemory() {
  post(kRegnMemAllocCode, 4, nullptr, nullptr);
  return kRegnMemAllocCode;
}

// A stored curve (2) or surface (3) blob copied into buf; 0, or the read's
// status (1 when the buffer cannot be had: *memory set).
int32_t readBlob(int32_t kind, int32_t id, std::vector<Buffer*>& keep, const int32_t** blob, bool* memory) {
  *memory = false;
  int32_t words = 0, status = 0;
  SgmDbGetBlobSize(kind, id, &words, &status);
  if (status != 0) return status;
  if (words <= 0) return 1;
  auto* buf = new Buffer(4 * static_cast<uint64_t>(words));
  // Handed to keep before the read, so the buffer is released whether or not the read succeeds.
  keep.push_back(buf);
  if (!buf->ok()) {
    *memory = true;
    return 1;
  }
  if (kind == 2)
    SgmDbGetCurve(id, words, buf->as<int32_t>(), &status);
  else
    SgmDbGetSurface(id, words, buf->as<int32_t>(), &status);
  *blob = buf->as<int32_t>();
  // *blob is set even when the read failed; callers may use it only with status 0.
  return status;
}

// Owns the buffers behind the blob pointers that readBlob hands out. Those pointers die with this
// object, so it must outlive each use of them.
struct Blobs {
  std::vector<Buffer*> kept;
  ~Blobs() {
    for (Buffer* b : kept) delete b;
  }
};

// Largest coordinate difference, and whether all three lie below limit.
double boxDistance(const float* a, const double* b) {
  // The largest single difference, not the straight-line distance: differences 0.3, 0.4 and 0 give
  // 0.4, not 0.5.
  double d = 0;
  for (int32_t k = 0; k < 3; ++k) d = std::max(d, std::fabs(double(a[k]) - b[k]));
  return d;
}
bool within(const float* a, const double* b, double limit) {
  // The comparison is negated so that a NaN coordinate fails. A difference equal to limit is
  // outside.
  for (int32_t k = 0; k < 3; ++k)
    if (!(std::fabs(double(a[k]) - b[k]) < limit)) return false;
  return true;
}
bool withinOrOn(const float* a, const double* b, double limit) {
  // As within, but a difference equal to limit still counts.
  for (int32_t k = 0; k < 3; ++k)
    if (!(std::fabs(double(a[k]) - b[k]) <= limit)) return false;
  return true;
}

bool inBox(const float* p, const float* box) {
  // box holds the three low bounds, then the three high ones; a point on a bound is inside.
  for (int32_t k = 0; k < 3; ++k)
    if (p[k] < box[k] || p[k] > box[3 + k]) return false;
  return true;
}

// The node coordinates (3 a node); 0, or the posted 48000004.
int32_t nodeCoordinates(int32_t n, const int32_t* ids, float* xyz, int32_t* frames) {
  // frames takes two outputs of n words each, so it needs room for 2 * n words.
  if (DbGetNodesData(n, ids, frames, frames + n, xyz) != 0) {
    post(kRegnNodeDataUnreadable, 1, nullptr, nullptr);
    return kRegnNodeDataUnreadable;
  }
  return 0;
}

// On a face, whether the foot (u, v) counts: inside or on the loops, or the
// nearest boundary point evaluates within tol of p (its point into at).
bool onFace(const int32_t* blob, bool classifyX, double u, double v, const float* p, double tol, double* at) {
  int32_t where = -1;
  if (classifyX)
    PtClassifyX(blob, u, v, nullptr, &where);
  else
    PtClassify(blob, u, v, &where);
  // The projection itself is accepted here, and at keeps what the caller put in it.
  if (where == 0 || where == 1) return true;
  double bu = 0, bv = 0, t = 0;
  int32_t loop = 0, segment = 0;
  // The foot is off the face, but p may still be close to its rim: the nearest boundary parameters
  // are evaluated and p is compared with that point.
  SRF_NEAREST_BOUNDARY_D(blob, &u, &v, &bu, &bv, &t, &loop, &segment);
  double result[21] = {};
  int32_t status = 0;
  SgmEvalSurfaceD(blob, bu, bv, 1, result, &status);
  if (status != 0) return false;
  // Copied before the tolerance test, so at holds the boundary point even when the answer is
  // false.
  std::memcpy(at, result, 3 * sizeof(double));
  return withinOrOn(p, result, tol);
}

// Hard geometry attached to an owner: curves (2, h) unless pointsOnly,
// and points (1, p); hard curves also into curves when given. The end of
// the walk is 0.
int32_t appendHardGeometry(int32_t ownerClass, int32_t ownerId, DbIntList* list, std::vector<int32_t>* curves,
                           bool pointsOnly = false) {
  int32_t cls = 0, id = 0;
  uint8_t data[16];
  int32_t st = mDbGetFirstEntityHardGeom(ownerClass, ownerId, &cls, &id, data);
  // The next call is not given the owner, so the walk keeps its place outside this function. Do
  // not start another walk inside the loop.
  for (; st == 0; st = mDbGetNextEntityHardGeom(&cls, &id, data)) {
    if (cls == kCurveClass && !pointsOnly) {
      listAdd(list, 2);
      listAdd(list, id);
      if (curves) curves->push_back(id);
    } else if (cls == kPointClass) {
      listAdd(list, 1);
      listAdd(list, id);
    }
  }
  return st == kHardGeomEnd ? 0 : st;
}

// Hard geometry of the owner, then the hard points (only) of its hard
// curves: the hard curves of a hard curve are not the owner's.
int32_t appendHardGeometryDeep(int32_t ownerClass, int32_t ownerId, DbIntList* list) {
  // The hard curves are collected first and visited once the owner's own walk is over, so the two
  // walks never nest.
  std::vector<int32_t> curves;
  int32_t st = appendHardGeometry(ownerClass, ownerId, list, &curves);
  for (const int32_t c : curves) {
    const int32_t cst = appendHardGeometry(kCurveClass, c, list, nullptr, true);
    // The first failure is the one returned, yet the remaining curves are still tried.
    if (st == 0) st = cst;
  }
  return st;
}

}  // namespace

// Each entry of nodeIds is listed at most once, as the search stops at the first curve within tol.
// foundIds therefore needs room for nNodes ids. nearCount and maxDistance are only raised, never
// reset, so the caller must initialise them.
int32_t RegnNodeOnCurve(float tol, int32_t nCurves, const int32_t* curveIds, int32_t nNodes, const int32_t* nodeIds,
                        int32_t* nFound, int32_t* foundIds, float wideTol, int32_t* nearCount, float* maxDistance) {
  // These argument errors return before *nFound is set.
  if (nCurves <= 0) return kRegnNoCurves;
  if (nNodes <= 0) return kRegnNoNodes;
  if (!(tol > 0)) return kRegnBadTolerance;
  *nFound = 0;
  Blobs blobs;
  std::vector<const int32_t*> curves;
  for (int32_t i = 0; i < nCurves; ++i) {
    const int32_t* blob = nullptr;
    bool memory = false;
    if (readBlob(2, curveIds[i], blobs.kept, &blob, &memory) != 0) {
      if (memory) return noMemory();
      // An unreadable curve is reported and left out; the call fails for it only when no curve
      // remains. Lack of memory ends the call at once.
      post(kRegnCurveUnreadable, 2, &curveIds[i], nullptr);
      continue;
    }
    curves.push_back(blob);
  }
  if (curves.empty()) {
    post(kRegnNoCurveRead, 2, nullptr, "invalid");
    return kRegnNoCurveRead;
  }
  // Per node three floats and two integers, per curve a box of six floats.
  Buffer xyz(12 * uint64_t(nNodes)), frames(8 * uint64_t(nNodes)), boxes(24 * uint64_t(curves.size()));
  if (!xyz.ok() || !frames.ok() || !boxes.ok()) return noMemory();
  if (const int32_t st = nodeCoordinates(nNodes, nodeIds, xyz.as<float>(), frames.as<int32_t>()); st != 0) return st;
  float* box = boxes.as<float>();
  for (size_t c = 0; c < curves.size(); ++c) {
    float* b = box + 6 * c;
    for (int32_t k = 0; k < 3; ++k) {
      // Low starts above high, the empty form of a box that is grown by minimum and maximum.
      b[k] = 400000.0f;
      b[3 + k] = -400000.0f;
    }
    CRV_BOUNDING_BOX(curves[c], b);
    for (int32_t k = 0; k < 3; ++k) {
      // Widened so that rounding in the box cannot drop a node near its edge: with tol 0.01 each
      // side moves out by 0.1. A node outside is neither projected nor counted in nearCount.
      b[k] -= 10 * tol;
      b[3 + k] += 10 * tol;
    }
  }
  for (int32_t i = 0; i < nNodes; ++i) {
    const float* p = xyz.as<float>() + 3 * i;
    for (size_t c = 0; c < curves.size(); ++c) {
      if (!inBox(p, box + 6 * c)) continue;
      float t = 0, q[3] = {};
      CRV_PROJECT_POINT(p, curves[c], &t, q);
      const double foot[3] = {q[0], q[1], q[2]};
      if (within(p, foot, wideTol)) ++*nearCount;
      if (within(p, foot, tol)) {
        foundIds[(*nFound)++] = nodeIds[i];
        *maxDistance = std::max(*maxDistance, float(boxDistance(p, foot)));
        // Later curves are not tried for this node, so a node where two curves meet is found once.
        break;
      }
    }
  }
  return 0;
}

// Reads just surfaceIds[0]; nSurfaces is only checked to be positive. As in RegnNodeOnCurve,
// nearCount and maxDistance build on the caller's values and foundIds needs room for nNodes ids.
int32_t RegnNodeOnSurface(float tol, int32_t nSurfaces, const int32_t* surfaceIds, int32_t nNodes,
                          const int32_t* nodeIds, int32_t* nFound, int32_t* foundIds, float wideTol,
                          int32_t* nearCount, float* maxDistance) {
  if (nSurfaces <= 0) return kRegnNoCurves;
  if (nNodes <= 0) return kRegnNoNodes;
  if (!(tol > 0)) return kRegnBadTolerance;
  *nFound = 0;
  Blobs blobs;
  const int32_t* blob = nullptr;
  bool memory = false;
  // Handle of the parameter grid, made once for the surface and shared by the projections of all
  // nodes.
  int64_t grid = 0;
  int32_t status = readBlob(3, surfaceIds[0], blobs.kept, &blob, &memory);
  if (memory) return noMemory();
  if (status == 0) SRF_PARAM_GRID(blob, &grid, &status);
  if (status != 0) {
    MEM_FREE_WORDS(&grid);
    post(kRegnSurfaceUnreadable, 2, &surfaceIds[0], nullptr);
    return kRegnSurfaceUnreadable;
  }
  const bool face = SgmBlobIsFace(blob) != 0;
  Buffer xyz(12 * uint64_t(nNodes)), frames(8 * uint64_t(nNodes));
  if (!xyz.ok() || !frames.ok()) {
    MEM_FREE_WORDS(&grid);
    return noMemory();
  }
  // nodeCoordinates has already posted the message; what is left to do here is release the grid.
  if (const int32_t st = nodeCoordinates(nNodes, nodeIds, xyz.as<float>(), frames.as<int32_t>()); st != 0) {
    MEM_FREE_WORDS(&grid);
    return st;
  }
  float box[6] = {};
  const bool boxed = nNodes >= kBoxFromNodes;
  if (boxed) SRF_BOUNDING_BOX_X(blob, &kBoxSamples, &kBoxSamples, box);
  for (int32_t i = 0; i < nNodes; ++i) {
    const float* p = xyz.as<float>() + 3 * i;
    // Nodes outside the box are skipped before the nearCount test too.
    if (boxed && !inBox(p, box)) continue;
    const double pd[3] = {p[0], p[1], p[2]};
    double u = -1, v = -1, res[12] = {};
    SRF_PROJECT_POINT_2(pd, blob, &grid, &u, &v, res);
    if (within(p, res, wideTol)) ++*nearCount;
    if (!within(p, res, tol)) continue;
    // Starts as the projection; onFace replaces it when the boundary point is what brings the node
    // in, so maxDistance is measured to the accepted point.
    double at[3] = {res[0], res[1], res[2]};
    // The loop test applies to faces alone; on a plain surface the distance decides.
    if (face && !onFace(blob, true, u, v, p, tol, at)) continue;
    foundIds[(*nFound)++] = nodeIds[i];
    *maxDistance = std::max(*maxDistance, float(boxDistance(p, at)));
  }
  MEM_FREE_WORDS(&grid);
  return 0;
}

// onSurface is cleared for all points, but projected is written only up to the first hit. If the
// third of five points is on the surface, onSurface becomes 0 0 1 0 0 and the last two projections
// stay untouched.
int32_t RegnPointOnSurface(float tol, int32_t surfaceId, int32_t nPoints, const float* points, float* projected,
                           int32_t* onSurface) {
  if (nPoints <= 0) return kRegnNoNodes;
  if (!(tol > 0)) return kRegnBadTolerance;
  std::fill(onSurface, onSurface + nPoints, 0);
  Blobs blobs;
  const int32_t* blob = nullptr;
  bool memory = false;
  if (readBlob(3, surfaceId, blobs.kept, &blob, &memory) != 0) {
    if (memory) return noMemory();
    post(kRegnSurfaceUnreadable, 2, &surfaceId, nullptr);
    return kRegnSurfaceUnreadable;
  }
  const bool face = SgmBlobIsFace(blob) != 0;
  for (int32_t i = 0; i < nPoints; ++i) {
    const float* p = points + 3 * i;
    const double pd[3] = {p[0], p[1], p[2]};
    double u = -1, v = -1, res[12] = {};
    SRF_PROJECT_POINT(pd, blob, &u, &v, res);
    double at[3] = {res[0], res[1], res[2]};
    bool on = within(p, res, tol);
    if (on && face) on = onFace(blob, false, u, v, p, tol, at);
    // Written for a miss as well. On a face this can be the nearest boundary point instead of the
    // projection.
    for (int32_t k = 0; k < 3; ++k) projected[3 * i + k] = float(at[k]);
    if (on) {
      onSurface[i] = 1;
      break;
    }
  }
  return 0;
}

int32_t RegnProxPointOnSurface(float tol, int32_t surfaceId, int32_t nPoints, const float* points, float* projected,
                               int32_t* onSurface) {
  return RegnPointOnSurface(tol, surfaceId, nPoints, points, projected, onSurface);
}

// Pairs are appended in the order found and duplicates are kept, so a point reached by two ways
// appears twice.
int32_t RegnGetGeomAssocToCurve(int32_t curveId, DbIntList* list) {
  listAdd(list, 2);
  listAdd(list, curveId);
  // A walk that fails only ends the hard geometry early.
  appendHardGeometryDeep(kCurveClass, curveId, list);
  void* record = nullptr;
  if (const int32_t st = mDbGetCurveReadKeyId(curveId, &record); st != 0) return st;
  std::vector<int32_t> vertices;
  if (const int32_t st = geomrec::listWords(record, geomrec::kCurvePointCount, geomrec::kCurvePoints, 4, vertices);
      st != 0)
    return st;
  for (const int32_t v : vertices) {
    listAdd(list, 1);
    listAdd(list, v);
  }
  return 0;
}

int32_t LbcGetGeomAssocToCurve(int32_t curveId, DbIntList* list) { return RegnGetGeomAssocToCurve(curveId, list); }

// Goes on after most failures and returns the earliest failing status, so the list may be partly
// filled when the result is not 0. An unreadable surface record ends it early, since the edges
// come from there.
int32_t RegnGetGeomAssocToSurface(int32_t surfaceId, DbIntList* list) {
  listAdd(list, 3);
  listAdd(list, surfaceId);
  int32_t first = appendHardGeometryDeep(kSurfaceClass, surfaceId, list);
  void* record = nullptr;
  if (const int32_t st = mDbGetSurfaceReadKeyId(surfaceId, &record); st != 0) return first != 0 ? first : st;
  std::vector<int32_t> edges;
  int32_t st = geomrec::listWords(record, geomrec::kSurfaceEdgeCount, geomrec::kSurfaceEdges,
                                  geomrec::kEdgeEntrySize, edges);
  if (first == 0) first = st;
  for (const int32_t c : edges) {
    listAdd(list, 2);
    listAdd(list, c);
    // One level only: the hard curves of an edge are added without their own hard points, unlike
    // those of the surface itself.
    st = appendHardGeometry(kCurveClass, c, list, nullptr);
    if (first == 0) first = st;
  }
  int32_t n = 0;
  st = DbGetFaceVertex(surfaceId, &n);
  if (first == 0) first = st;
  if (st == 0 && n > 0) {
    // One block holds the DbIdList header and the n ids behind it.
    Buffer block(sizeof(DbIdList) + 4 * uint64_t(n));
    if (!block.ok()) {
      post(kRegnMemAllocCode, 4, nullptr, nullptr);
      return -1;
    }
    DbIdList* vertices = block.as<DbIdList>();
    vertices->ownerId = surfaceId;
    vertices->count = n;
    st = DbGetFaceVertexList(vertices);
    if (first == 0) first = st;
    if (st == 0)
      for (int32_t i = 0; i < vertices->count; ++i) {
        listAdd(list, 1);
        listAdd(list, vertices->ids()[i]);
      }
  }
  return first;
}

std::vector<int32_t> RegnAssociatedPairs(int32_t (*assoc)(int32_t, DbIntList*), const char* name, int32_t id) {
  DbIntList list{};
  const int32_t st = assoc(id, &list);
  std::vector<int32_t> pairs(list.items, list.items + list.count);
  // Copied and freed before the status is checked, because the throw would otherwise leak the
  // list.
  RegnFreeIntList(&list);
  RegnThrowDbStatus(st, name, __FILE__, __LINE__);
  return pairs;
}

// A kind other than 2 or 3 is read as a solid. The entry size defaults to that of edge entries,
// which the face list shares; only the curve's vertex list uses 4.
std::vector<int32_t> RegnGeometryList(int32_t kind, int32_t id, int32_t* label) {
  void* record = nullptr;
  int32_t countOffset = 0, listOffset = 0, entrySize = geomrec::kEdgeEntrySize;
  if (kind == 2) {
    RegnThrowDbStatus(mDbGetCurveReadKeyId(id, &record), "mDbGetCurveReadKeyId", __FILE__, __LINE__);
    countOffset = geomrec::kCurvePointCount;
    listOffset = geomrec::kCurvePoints;
    entrySize = 4;
  } else if (kind == 3) {
    RegnThrowDbStatus(mDbGetSurfaceReadKeyId(id, &record), "mDbGetSurfaceReadKeyId", __FILE__, __LINE__);
    countOffset = geomrec::kSurfaceEdgeCount;
    listOffset = geomrec::kSurfaceEdges;
  } else {
    RegnThrowDbStatus(mDbGetSolidReadKeyId(id, &record), "mDbGetSolidReadKeyId", __FILE__, __LINE__);
    countOffset = geomrec::kSolidFaceCount;
    listOffset = geomrec::kSolidFaces;
  }
  if (label) *label = geomrec::word(record, geomrec::kLabel);
  std::vector<int32_t> ids;
  RegnThrowDbStatus(geomrec::listWords(record, countOffset, listOffset, entrySize, ids), "dbAddressForRead",
                    __FILE__, __LINE__);
  return ids;
}

// Corners are derived from the ends of each face's edges. A face with edges 1-2, 2-3, 3-4 and 4-1
// offers 1 2 2 3 3 4 4 1 and keeps 1 2 3 4, count 4. At most six faces are filled, though the full
// face count is returned, and unused corner slots are left as they were.
int32_t RegnFemEdgeFaceDefs(int32_t topology, int32_t* corners, int32_t* cornerCounts) {
  std::fill(cornerCounts, cornerCounts + 6, 0);
  int32_t id = topology, order = 0, edgeCount = 0, edges[4 * 64] = {};
  char name[64] = {};
  RegnThrowDbStatus(DbFGetElemEdgeDef(&id, name, &order, &edgeCount, edges), "DbFGetElemEdgeDef", __FILE__,
                    __LINE__);
  int32_t faceCount = 0, faceEdges = 0, faceNodes = 0, codes[16] = {}, faceEdgeList[4 * 16] = {};
  id = topology;
  RegnThrowDbStatus(DbFGetElemFaceDef(&id, name, &faceCount, &faceEdges, &faceNodes, codes, faceEdgeList, nullptr),
                    "DbFGetElemFaceDef", __FILE__, __LINE__);
  const int32_t last = order;  // nodes per edge - 1
  for (int32_t f = 0; f < faceCount && f < 6; ++f) {
    int32_t* list = corners + 8 * f;
    int32_t& n = cornerCounts[f];
    auto add = [&](int32_t position) {
      // Neighbouring edges share an end, so repeats are dropped; the limit of 8 keeps a face
      // within its own slots.
      if (n < 8 && std::find(list, list + n, position) == list + n) list[n++] = position;
    };
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t e = faceEdgeList[4 * f + k];
      // Edge numbers are 1-based. A 0 or out-of-range entry is skipped, which lets a face have
      // fewer than four edges.
      if (e <= 0 || e > edgeCount) continue;
      add(edges[4 * (e - 1)]);
      // Each edge has a row of four positions. With order 2 the ends are entries 0 and 2, and the
      // middle node is passed over.
      add(edges[4 * (e - 1) + last]);
    }
  }
  return faceCount;
}

// ends needs room for two entries per edge. A row 1 9 2 of an order 2 edge gives the ends 1 and 2.
int32_t RegnFemEdgeEnds(int32_t topology, int32_t* ends) {
  int32_t id = topology, order = 0, edgeCount = 0, edges[4 * 64] = {};
  char name[64] = {};
  RegnThrowDbStatus(DbFGetElemEdgeDef(&id, name, &order, &edgeCount, edges), "DbFGetElemEdgeDef", __FILE__,
                    __LINE__);
  for (int32_t e = 0; e < edgeCount; ++e) {
    ends[2 * e] = edges[4 * e];
    ends[2 * e + 1] = edges[4 * e + order];
  }
  return edgeCount;
}

void RegnProxCheckSetting(int32_t* on) {
  int32_t value = 0;
  // A setting that can be read decides alone, even when it is 0; the preference is asked only when
  // that read fails.
  if (EnvPrefGetInt("fem_geo_lbc_prox_check", &value) == 0) {
    *on = value != 0;
    return;
  }
  *on = DbGetLogicalPreference(1106, &value) == 0 && value != 0;
}
