#pragma once
// Geometry records written through the store's class operations, with their
// blobs: points, straight curves between two points, bounded planes with
// their edge curves, solids of their faces, and nodes associated with
// geometry. Free of the test framework, so that benchmarks make their
// geometry the same way; the first failing step is kept in failure().
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "db/fem/node_table.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"
#include "db/util/btree_index.h"
#include "db/util/record_heap.h"
#include "db/util/table_class.h"
#include "sgm/db/store_blobs.h"

namespace f7test {

class GeometryRecordsBuilder {
 public:
  using P = std::array<float, 3>;

  // Empty when every step so far succeeded, else the first that failed.
  const std::string& failure() const { return failure_; }

  // The node's association with geometry (1 point, 2 curve, 3 surface,
  // 4 solid) and its parameters there.
  void associate(int32_t nodeId, int32_t kind, int32_t geometryId, P params = {0, 0, 0}) {
    DbPersistentPtr p{};
    if (!ok(mDbLookupNodeKeyId(nodeId, &p) == 0, "node lookup")) return;
    const int32_t forward[3] = {kind, geometryId, nodeId}, reverse[3] = {nodeId, kind, geometryId};
    ok(dbIndexInsert(dbClassIndex(kDbNodeClass, "geometry"), forward, &p) == 0, "node geometry index");
    ok(dbIndexInsert(dbClassIndex(kDbNodeClass, "geo_node_index"), reverse, params.data()) == 0,
       "node parameter index");
  }
  int32_t point(P xyz) {
    const int32_t id = record(0, {}, 4, 0, 0, &xyz);
    points_[id] = xyz;
    return id;
  }
  // A straight curve between two points, which list it.
  int32_t curve(int32_t a, int32_t b) {
    const int32_t id = record(1, {a, b}, 4, geomrec::kCurvePointCount, geomrec::kCurvePoints, nullptr);
    setBlob(1, id, lineBlob(points_[a], points_[b]).words);
    for (const int32_t p : {a, b}) ok(mDbAddPointRef(p, id) == 0, "point reference");
    return id;
  }
  // The plane x = o + u du + v dv bounded by its edge curves, which list it.
  int32_t plane(P o, P du, P dv, const std::vector<int32_t>& edges) {
    GeometryBlob blob = planeBlob();
    blob.Placement({du[0], dv[0], 0, o[0], du[1], dv[1], 0, o[1], du[2], dv[2], 1, o[2]});
    return surface(blob, edges);
  }
  int32_t surface(const GeometryBlob& blob, const std::vector<int32_t>& edges) {
    const int32_t id =
        record(2, edges, geomrec::kEdgeEntrySize, geomrec::kSurfaceEdgeCount, geomrec::kSurfaceEdges, nullptr);
    setBlob(2, id, blob.words);
    for (const int32_t c : edges) ok(mDbAddCurveRef(c, id) == 0, "curve reference");
    return id;
  }
  // A solid of the faces; each face lists it.
  int32_t solid(const std::vector<int32_t>& faces) {
    const int32_t id =
        record(3, faces, geomrec::kEdgeEntrySize, geomrec::kSolidFaceCount, geomrec::kSolidFaces, nullptr);
    for (const int32_t s : faces) {
      std::vector<int32_t> solids;
      ok(geomrec::storedListWords(geom::kSurface, s, geomrec::kSurfaceSolidCount, geomrec::kSurfaceSolids, 4,
                                  solids) == 0,
         "solids of a surface");
      solids.push_back(id);
      DbPersistentPtr list{};
      void* l = nullptr;
      if (!ok(mDbAllocRecord(0, &list, &l, 4 * int32_t(solids.size())) == 0, "solid list")) continue;
      for (size_t i = 0; i < solids.size(); ++i) geomrec::setWord(l, 4 * int32_t(i), solids[i]);
      void* a = nullptr;
      if (!ok(mDbGetSurfaceWriteKeyId(s, &a) == 0, "surface for writing")) continue;
      geomrec::setPointer(a, geomrec::kSurfaceSolids, list);
      geomrec::setWord(a, geomrec::kSurfaceSolidCount, int32_t(solids.size()));
    }
    return id;
  }

  // The box [lo, hi]: its 8 corner points, 12 edges, 6 faces x = lo, x = hi,
  // y = lo, y = hi, z = lo, z = hi with outward normals, and the solid.
  struct Box {
    int32_t solid = 0;
    std::array<int32_t, 6> faces{};
    std::map<std::array<int32_t, 3>, int32_t> corners;            // (0 or 1) a coordinate
    std::map<std::pair<int32_t, int32_t>, int32_t> edges;         // by their corner points
    int32_t edge(std::array<int32_t, 3> a, std::array<int32_t, 3> b) const {
      const int32_t pa = corners.at(a), pb = corners.at(b);
      return edges.at(std::make_pair(std::min(pa, pb), std::max(pa, pb)));
    }
  };
  Box box(P lo, P hi) {
    Box b;
    for (int32_t k = 0; k <= 1; ++k)
      for (int32_t j = 0; j <= 1; ++j)
        for (int32_t i = 0; i <= 1; ++i) b.corners[{i, j, k}] = point(at(lo, hi, {i, j, k}));
    auto edgeOf = [&](std::array<int32_t, 3> a, std::array<int32_t, 3> c) {
      const int32_t pa = b.corners[a], pc = b.corners[c];
      const auto key = std::make_pair(std::min(pa, pc), std::max(pa, pc));
      if (!b.edges.count(key)) b.edges[key] = curve(key.first, key.second);
      return b.edges[key];
    };
    // Each face: origin corner and the two corners its u and v lead to.
    struct Face {
      std::array<int32_t, 3> o, u, v;
    } faces[6] = {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}},
                  {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}},
                  {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}};
    for (int32_t f = 0; f < 6; ++f) {
      const Face& fc = faces[f];
      std::array<int32_t, 3> uv;
      for (int32_t k = 0; k < 3; ++k) uv[k] = fc.u[k] + fc.v[k] - fc.o[k];
      const P o = at(lo, hi, fc.o), pu = at(lo, hi, fc.u), pv = at(lo, hi, fc.v);
      b.faces[f] = plane(o, {pu[0] - o[0], pu[1] - o[1], pu[2] - o[2]}, {pv[0] - o[0], pv[1] - o[1], pv[2] - o[2]},
                         {edgeOf(fc.o, fc.u), edgeOf(fc.u, uv), edgeOf(uv, fc.v), edgeOf(fc.v, fc.o)});
    }
    b.solid = solid({b.faces.begin(), b.faces.end()});
    return b;
  }

 private:
  static P at(P lo, P hi, std::array<int32_t, 3> c) {
    return {c[0] ? hi[0] : lo[0], c[1] ? hi[1] : lo[1], c[2] ? hi[2] : lo[2]};
  }
  bool ok(bool good, const char* step) {
    if (!good && failure_.empty()) failure_ = step;
    return good;
  }
  // A record of the class (0 point to 3 solid) with its list, through the
  // class operations.
  int32_t record(int32_t classNumber, const std::vector<int32_t>& items, int32_t itemSize, int32_t countOffset,
                 int32_t listOffset, const P* xyz) {
    const DbClassOps* ops = dbClassOps(classNumber);
    DbPersistentPtr p{};
    void* a = nullptr;
    if (!ok(ops->allocate(classNumber, 0, &p) == 0 && dbAddressForWrite(p, &a) == 0, "record")) return 0;
    geomrec::setWord(a, geomrec::kLabel, 0);
    if (countOffset > 0) geomrec::setWord(a, countOffset, int32_t(items.size()));
    // Sound blobs: a straight line at the origin, a bounded plane a header
    // long, a body with its centre at the origin.
    const int32_t words = classNumber == 1 ? 27 : classNumber == 2 ? 27 : classNumber == 3 ? 31 : 8;
    if (!ok(ops->allocate(classNumber, words, &p) == 0 && dbAddressForWrite(p, &a) == 0, "blob")) return 0;
    const int32_t blobOffset =
        classNumber == 0 ? geomrec::kPointBlob : classNumber == 1 ? geomrec::kCurveBlob : geomrec::kSurfaceBlob;
    void* b = nullptr;
    if (!ok(dbAddressForWrite(geomrec::pointerAt(a, blobOffset), &b) == 0, "blob address")) return 0;
    if (xyz) {
      std::memcpy(static_cast<uint8_t*>(b) + geomrec::kPointBlobXyz, xyz->data(), 12);
    } else {
      geomrec::setWord(b, 0, classNumber == 1 ? 106 : classNumber == 2 ? 1013 : 2002);
      geomrec::setWord(b, 4, words);
      geomrec::setWord(b, 20, classNumber == 1 ? 22 : classNumber == 2 ? 28 : 29);
    }
    if (!items.empty()) {
      void* l = nullptr;
      if (!ok(dbAddressForWrite(geomrec::pointerAt(a, listOffset), &l) == 0, "list")) return 0;
      for (size_t i = 0; i < items.size(); ++i) {
        geomrec::setWord(l, int32_t(i) * itemSize, items[i]);
        if (itemSize == geomrec::kEdgeEntrySize) geomrec::setWord(l, int32_t(i) * itemSize + 4, 1);
      }
    }
    if (!ok(ops->construct(classNumber, &p) == 0 && dbAddressForRead(p, &a) == 0, "construct")) return 0;
    return geomrec::word(a, geomrec::kId);
  }
  void setBlob(int32_t classNumber, int32_t id, const std::vector<int32_t>& words) {
    DbPersistentPtr p{};
    void* b = nullptr;
    if (!ok(dbMalloc(0, 4 * int32_t(words.size()), &p) == 0 && dbAddressForWrite(p, &b) == 0, "blob words"))
      return;
    std::memcpy(b, words.data(), 4 * words.size());
    void* a = nullptr;
    if (!ok(geom::writeKeyId(*geomrec::kindTable(classNumber), id, &a) == 0, "record for writing")) return;
    geomrec::setPointer(a, classNumber == 1 ? geomrec::kCurveBlob : geomrec::kSurfaceBlob, p);
  }

  std::map<int32_t, P> points_;
  std::string failure_;
};

}  // namespace f7test
