/*
 * Derives directions and local frames for FEM entities from the curve, surface or solid they
 * belong to, rather than from the element's shape. LBC_EVAL_FEM_ENTITIES drives the work: it gets
 * the nodes of each entity, finds their parameters on the geometry or projects the entity's point,
 * and calls the frame routine for the geometry type. Those routines hold a frame as three rows,
 * one per axis, and the driver turns them into columns at the end. A geometry blob lives in the
 * word pool, is owned by a PoolBlob, and is reused while consecutive entities share the same
 * geometry.
 */
#include "loadsbcs/femeval/geometry_frames.h"

#include <cstring>
#include <vector>

#include "db/fem/mesh_queries.h"
#include "db/fem/node_queries.h"
#include "db/fem/node_table.h"
#include "db/util/maintenance.h"
#include "feak7/exported_stubs.h"
#include "femeval/geometry_blob.h"
#include "femeval/int_search.h"
#include "loadsbcs/femeval/call_report.h"
#include "loadsbcs/femeval/elem_loc_params.h"
#include "pgm/kernel_surface_eval.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/topology_lists.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "utilities/memory/word_pool.h"

namespace {

constexpr float kCurveTol = 1e-6f;
constexpr float kSurfaceTol = 1e-10f;
constexpr int32_t kKernelFace = 1010;
constexpr int32_t kMaxEntityNodes = 64;

template <class T>
T* poolAt(int64_t index) {
  // Indices count 4-byte words from 1, so index 3 is 8 bytes past the base.
  return reinterpret_cast<T*>(static_cast<char*>(mempoolbase()) + (index - 1) * 4);
}

// A blob read by LBC_GET_GEOM_BLOB, released on scope exit.
struct PoolBlob {
  int64_t blob = 0, grid = 0;
  // Covers the early returns of the functions below. A copy of the object would free the same
  // blocks again, so it should be passed by reference if at all.
  ~PoolBlob() { release(); }
  void release() {
    MEM_FREE_WORDS(&blob);
    MEM_FREE_WORDS(&grid);
  }
  int32_t read(int32_t kind, int32_t id) {
    // The old blob goes before the new one is read, so a pointer taken from data() is no longer
    // valid after this.
    release();
    return LBC_GET_GEOM_BLOB(&kind, &id, &blob, &grid);
  }
  const int32_t* data() const { return poolAt<int32_t>(blob); }
};

void cross(const float* a, const float* b, float* w) {
  const int32_t one = 1;
  VEC_CROSS_N(&one, a, b, w);
}

// (u, v) against a face: 0 inside, -10 on, -20 outside (all accepted);
// another answer rejects.
int32_t classifyOnFace(const int32_t* blob, float u, float v) {
  // Starts at a rejecting value, so a check that fails or sets nothing does not let the point
  // through.
  int32_t code = 1;
  if (blob[0] == kKernelFace) {
    // The kernel check takes doubles, the other one the floats as they are.
    const double du = u, dv = v;
    if (PS_FACE_POINT_CHECK(blob, &du, &dv, &code) != 0) return 1;
  } else {
    TRIM_UV_INSIDE(blob, &u, &v, &code);
  }
  return code;
}

// The surface frame (rows Pu, N x Pu, N = Pu x Pv) and point at (u, v);
// false when the evaluation or the face classification fails. last gets
// the classification.
bool surfaceFrame(const int32_t* blob, bool face, float u, float v, float* point, float* rows, int32_t* last) {
  // Level 1 asks for first derivatives: r holds the point in entries 0 to 2, Pu in 6 to 8 and Pv
  // in 9 to 11. point and rows are written only after every check has passed.
  const int32_t level = 1;
  float r[12];
  int32_t status = 0;
  SgmEvalSurfaceFloat(blob, &u, &v, &level, r, &status);
  if (status != 0) return false;
  if (face) {
    *last = classifyOnFace(blob, u, v);
    if (*last != 0 && *last != -10 && *last != -20) return false;
  }
  std::memcpy(point, r, 3 * sizeof(float));
  // A caller that wants points alone passes null rows.
  if (rows) {
    float* x = rows;
    float* y = rows + 3;
    float* z = rows + 6;
    std::memcpy(x, r + 6, 3 * sizeof(float));
    // Pu and Pv need not be perpendicular, so y is built from the normal. Pu = (2, 0, 0) and Pv =
    // (1, 3, 0) give z = (0, 0, 6) and y = z x Pu = (0, 12, 0); scaling to unit length comes last.
    cross(r + 6, r + 9, z);
    cross(z, x, y);
    for (float* axis : {x, y, z}) VEC_CLEAN_NORMALIZE(&kSurfaceTol, axis);
  }
  return true;
}

}  // namespace

extern "C" {

// For category 2 the nodes are those the caller associated with the entity, and nodeIds needs room
// for all of them. Otherwise they are read from the database by code: 17 a face, 18 an edge,
// anything else the whole element. A failing read is reported and its own status returned.
int32_t LBC_ELEM_ENTITY_NODES(const int32_t* category, const int32_t* id, const int32_t* elemTypeCode,
                              const int32_t* subId, const int32_t* count, const int32_t* givenIds, int32_t* nodeCount,
                              int32_t* nodeIds) {
  if (*category == 2) {
    *nodeCount = *count;
    std::memcpy(nodeIds, givenIds, sizeof(int32_t) * size_t(*count > 0 ? *count : 0));
    return 0;
  }
  int32_t positions[kMaxEntityNodes];
  float natural[3 * kMaxEntityNodes];
  int32_t st = 0;
  const char* callee = "DbFGetElemNodes";
  if (*elemTypeCode == 17) {
    callee = "DbFGetAllFaceNodes";
    st = DbFGetAllFaceNodes(1, id, subId, nodeCount, nodeIds, natural, positions);
  } else if (*elemTypeCode == 18) {
    callee = "DbFGetAllElemEdgeNodes";
    st = DbFGetAllElemEdgeNodes(1, id, subId, nodeCount, nodeIds, natural, positions);
  } else {
    st = DbFGetElemNodes(*id, nodeCount, nodeIds);
  }
  if (st != 0) LbcReportCall(1, callee, "LBC_ELEM_ENTITY_NODES", st);
  return st;
}

// Gives each node three parameters on a curve (kind 2), surface (3) or solid (4); any other kind
// returns zeros with success. Parameters the geometry does not have are 0, so a curve uses only
// the first and a surface the first two.
int32_t LBC_NODE_GEOM_PARAMS(const int32_t* kind, const int32_t* blob, const int64_t* grid, const int32_t* nodeCount,
                             const int32_t* nodeIds, float* params) {
  const int32_t n = *nodeCount > 0 ? *nodeCount : 0;
  std::memset(params, 0, sizeof(float) * 3 * size_t(n));
  if (*kind < 2 || *kind > 4) return 0;
  int32_t first = 0;
  for (int32_t i = 0; i < n; ++i) {
    float* uvw = params + 3 * i;
    int32_t k = 0, geometryId = 0;
    float stored[3] = {};
    if (const int32_t st = mDbGetNodeGeometry(nodeIds[i], &k, &geometryId, stored); st != 0) {
      // The first error is kept and the loop goes on, so the remaining nodes still get parameters;
      // the failed node keeps the zeros set at the start.
      if (first == 0) first = st;
      continue;
    }
    if (k == *kind) {
      std::memcpy(uvw, stored, sizeof stored);
      continue;
    }
    float p[3];
    if (const int32_t st = DbFGetNode(nodeIds[i], p); st != 0) {
      if (first == 0) first = st;
      continue;
    }
    float result[12];
    uvw[0] = uvw[1] = uvw[2] = -1.0f;
    if (*kind == 3) {
      SRF_PROJECT_POINT_R_12(p, blob, grid, &uvw[0], &uvw[1], result);
      uvw[2] = 0.0f;
    } else if (*kind == 2) {
      CRV_PROJECT_POINT_2(p, blob, &uvw[0], result);
      uvw[1] = uvw[2] = 0.0f;
    } else {
      SOL_PROJECT_POINT_X(p, blob, &uvw[0], &uvw[1], &uvw[2], result);
    }
  }
  // Parameters across the seam of closed geometry: a disabled entry here.
  FIX_UVW_ON_CLOSED_GEOM();
  return first;
}

// Parameters come three per point, of which a curve reads the first. One point that cannot be
// evaluated, or has no usable tangent, fails the whole call.
int32_t LBC_CURVE_POINTS_TANGENTS(const int32_t* curveId, const int32_t* count, const float* params, float* points,
                                  float* tangents) {
  PoolBlob curve;
  if (curve.read(2, *curveId) != 0) return kLbcCurveFramesFailed;
  const int32_t level = 1;
  for (int32_t i = 0; i < *count; ++i) {
    float r[12];
    int32_t status = 0;
    SgmEvalCurveFloat(curve.data(), &params[3 * i], &level, r, &status);
    if (status != 0) return kLbcCurveFramesFailed;
    std::memcpy(points + 3 * i, r, 3 * sizeof(float));
    // For a curve the first derivative follows the point directly, in entries 3 to 5.
    std::memcpy(tangents + 3 * i, r + 3, 3 * sizeof(float));
    if (VEC_CLEAN_NORMALIZE(&kCurveTol, tangents + 3 * i) != 0) return kLbcCurveFramesFailed;
  }
  return 0;
}

// Puts the unit tangent in the first row of each frame and leaves the rest to LbcCurveOrientRows.
// That call receives count by address as well, so the caller must reread it afterwards.
int32_t LBC_CURVE_FRAMES(const int32_t* curveId, int32_t* count, const float* params, float* points, float* frames) {
  std::vector<float> tangents(3 * size_t(*count > 0 ? *count : 0));
  if (LBC_CURVE_POINTS_TANGENTS(curveId, count, params, points, tangents.data()) != 0) return kLbcCurveFramesFailed;
  for (int32_t i = 0; i < *count; ++i) std::memcpy(frames + 9 * i, &tangents[3 * size_t(i)], 3 * sizeof(float));
  return LbcCurveOrientRows(*curveId, *count, points, frames, count, true);
}

// Reads two of the three parameters per point. With wantFrames 0 frames is not touched. Points
// before a failing one are already written when the call returns its error.
int32_t LBC_SURFACE_FRAMES(const int32_t* surfaceId, const int32_t* wantFrames, const int32_t* count,
                           const float* params, float* points, float* frames) {
  PoolBlob surface;
  if (surface.read(3, *surfaceId) != 0) return kLbcSurfaceFramesFailed;
  // Only a face has a boundary to test the parameters against; a plain surface skips that check.
  const bool face = SgmBlobIsFace(surface.data()) != 0;
  int32_t last = 0;
  for (int32_t i = 0; i < *count; ++i) {
    if (!surfaceFrame(surface.data(), face, params[3 * i], params[3 * i + 1], points + 3 * i,
                      *wantFrames ? frames + 9 * i : nullptr, &last))
      return kLbcSurfaceFramesFailed;
  }
  return 0;
}

// Frames on a solid's face, with the normal following the sense in which the solid uses that face.
// A face the solid does not have is no error: count becomes 0 and the call succeeds.
int32_t LBC_SOLID_FACE_FRAMES(const int32_t* solidId, const int32_t* surfaceId, int32_t* count, const float* params,
                              float* points, float* frames) {
  int32_t faces = 0, status = 0;
  SgmDbGetNumFacesBody(*solidId, &faces, &status);
  if (status != 0 || faces < 0) return kLbcSolidFaceFramesFailed;
  // The extra entry keeps the arrays non-empty for a solid without faces.
  std::vector<int32_t> ids(size_t(faces) + 1), senses(size_t(faces) + 1), outward(size_t(faces) + 1);
  if (faces > 0) SgmDbGetGBdyFaceIds(*solidId, faces, ids.data(), senses.data(), outward.data(), &status);
  if (status != 0) return kLbcSolidFaceFramesFailed;
  const int32_t unsorted = 0;
  int32_t at = 0;
  if (faces == 0 || APP_FIND_IN_LIST(ids.data(), &faces, surfaceId, &unsorted, &at) == 0 || at < 1) {
    *count = 0;
    return 0;
  }
  // The position found in the list counts from 1.
  const bool reversed = senses[size_t(at) - 1] == 1;
  const int32_t want = 1;
  if (LBC_SURFACE_FRAMES(surfaceId, &want, count, params, points, frames) != 0) return kLbcSolidFaceFramesFailed;
  if (!reversed) return 0;
  for (int32_t i = 0; i < *count; ++i) {
    float* f = frames + 9 * i;
    // Turning z alone would leave a left-handed frame, so y is rebuilt while x is kept. From the
    // axes (1, 0, 0), (0, 1, 0), (0, 0, 1) the result is x = (1, 0, 0), y = (0, -1, 0), z = (0, 0,
    // -1).
    for (int32_t k = 6; k < 9; ++k) f[k] = -f[k];
    cross(f + 6, f, f + 3);
    if (VEC_CLEAN_NORMALIZE(&kCurveTol, f + 3) != 0) return kLbcSolidFaceFramesFailed;
  }
  return 0;
}

int32_t LBC_SURFACE_EDGE_FRAMES(const int32_t* surfaceId, const int32_t* curveId, const int32_t*, const float*,
                                float*, float*) {
  PoolBlob curve, surface;
  if (curve.read(2, *curveId) != 0 || surface.read(3, *surfaceId) != 0) return kLbcSurfaceFramesFailed;
  int32_t loops = 0, edges = 0, status = 0;
  std::vector<int32_t> perLoop(64);
  SgmDbGetNumLoopsFace(*surfaceId, 0, &loops, &edges, perLoop.data(), &status);
  if (status != 0) return kLbcSurfaceFramesFailed;
  // The face's edges with their senses come from a disabled entry, which
  // fails: an edge of a surface gets no frames.
  SGM_PDES_DB_GET_EDGE_USE();
  return kLbcSurfaceFramesFailed;
}

// Writes frames and directions for the entities that have usable geometry and leaves the entries
// of the others as they were, including everything when the entities are nodes (type 123). Any
// failure ends the call with -1.
int32_t LBC_EVAL_FEM_ENTITIES(const int32_t* category, const int32_t* femType, const int32_t* n,
                              const int32_t* /*topologies*/, const int32_t* ids, const int32_t* subIds,
                              const int32_t* assocCounts, const int32_t* assocNodes, const int32_t* locationsPerEntity,
                              const float* points, const int32_t* geoType, const int32_t* geoIds1,
                              const int32_t* geoIds2, float* frames, float* directions) {
  if (*femType == 123) return 0;
  const int32_t code = *femType == 154 ? 18 : *femType == 153 ? 17 : 0;
  const int32_t type = *geoType;
  // For types 146 and 149 the second id names the geometry that is evaluated and the first its
  // owner, a solid or a surface. kind is what gets read from the database: 2 for a curve, 3 for a
  // surface.
  const bool byGeoIds2 = type == 149 || type == 146;
  const int32_t kind = type == 149 ? 2 : type == 146 ? 3 : type;
  const float sign = type == 149 ? -1.0f : 1.0f;
  const bool curveLike = type == 2 || type == 149;
  PoolBlob blob;
  bool closed = false;
  // Separate cursors, as the arrays are packed differently: f for output locations, h for points,
  // l for associated nodes. Each must advance before the loop can skip an entity, or every later
  // entity would read and write the wrong entries.
  int32_t f = 0, h = 0, l = 0, previous = 0;
  for (int32_t e = 0; e < *n; ++e) {
    int32_t nodeCount = 0, nodeIds[kMaxEntityNodes];
    if (LBC_ELEM_ENTITY_NODES(category, &ids[e], &code, &subIds[e], &assocCounts[e], assocNodes + l, &nodeCount,
                              nodeIds) != 0)
      return -1;
    l += assocCounts[e];
    const int32_t locations = *category == 2 ? 1 : nodeCount;
    const int32_t geometryId = byGeoIds2 ? geoIds2[e] : geoIds1[e];
    // Every entity keeps its place in the output, with frames or without.
    const int32_t at = f;
    f += locations;
    const int32_t point = h;
    h += locationsPerEntity[e];
    if (geometryId == 0 || (type != 2 && type != 3 && type != 146 && type != 149)) continue;
    // previous starts at 0 and an id of 0 was skipped above, so the first usable entity always
    // reads its blob.
    if (geometryId != previous) {
      if (blob.read(kind, geometryId) != 0) return -1;
      previous = geometryId;
      closed = false;
      if (*category == 2 && kind == 3) {
        const int32_t* b = blob.data();
        int32_t uPeriodic = 0, vPeriodic = 0;
        // Looks for a surface that closes on itself, by the blob's own flags or, for a face, by
        // its periodic parameters. The answer is kept together with the blob for the following
        // entities.
        closed = b[22] == 1 || b[23] == 1 ||
                 (SgmBlobIsFace(b) && SgmPsSurfAskParams(b, &uPeriodic, &vPeriodic) == 0 && (uPeriodic || vPeriodic));
      }
    }
    std::vector<float> params(3 * size_t(nodeCount > 0 ? nodeCount : 1), 0.0f);
    int32_t count = locations;
    // Node parameters cannot be averaged across a seam: with a period of 1, nodes at 0.9 and 0.1
    // would give 0.5, the opposite side. The entity's own point is projected instead, which is
    // enough because closed is set only for category 2, with its single location.
    if (closed) {
      float res[12];
      params[0] = params[1] = -1.0f;
      SRF_PROJECT_POINT_R_12(points + 3 * point, blob.data(), &blob.grid, &params[0], &params[1], res);
      params[2] = 0.0f;
    } else {
      if (LBC_NODE_GEOM_PARAMS(&kind, blob.data(), &blob.grid, &nodeCount, nodeIds, params.data()) != 0) return -1;
      if (*category == 2) {
        const int32_t three = 3;
        float mean[3];
        VEC_SUM_ROWS(params.data(), &three, &nodeCount, mean);
        // The centre's parameters replace those of the first node, since the frame routines read
        // just count entries and count is 1 here.
        std::memcpy(params.data(), mean, sizeof mean);
      }
    }
    std::vector<float> rows(9 * size_t(count > 0 ? count : 1)), onGeometry(3 * size_t(count > 0 ? count : 1));
    int32_t st = 0;
    const int32_t want = 1;
    switch (type) {
      case 2: st = LBC_CURVE_FRAMES(&geometryId, &count, params.data(), onGeometry.data(), rows.data()); break;
      case 3: st = LBC_SURFACE_FRAMES(&geometryId, &want, &count, params.data(), onGeometry.data(), rows.data()); break;
      case 146:
        st = LBC_SOLID_FACE_FRAMES(&geoIds1[e], &geometryId, &count, params.data(), onGeometry.data(), rows.data());
        break;
      default:
        st = LBC_SURFACE_EDGE_FRAMES(&geoIds1[e], &geometryId, &count, params.data(), onGeometry.data(), rows.data());
        break;
    }
    if (st != 0) return -1;
    // The frame routines may change count, for instance to 0 for a face the solid lacks, so the
    // copy is bounded by both numbers and never runs into the next entity's entries.
    for (int32_t k = 0; k < count && k < locations; ++k) {
      const float* r = rows.data() + 9 * size_t(k);
      float* frame = frames + 9 * size_t(at + k);
      float* direction = directions + 3 * size_t(at + k);
      // The direction is the second axis for a curve and the normal for a surface.
      const float* axis = curveLike ? r + 3 : r + 6;
      for (int32_t c = 0; c < 3; ++c) direction[c] = sign * axis[c];
      // Rows become columns: entry 6 of r, the x component of the normal, lands in entry 2 of the
      // frame.
      for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) frame[3 * i + j] = r[3 * j + i];
    }
  }
  return 0;
}

}  // extern "C"
