/*
 * Finds the element faces that lie on a region's solid faces and adds the faces the region names
 * directly. The constructor gathers the elements of each solid and (solid, surface, node) triples,
 * and sorts both lists. A get turns the triples into entries of six numbers and walks them in runs
 * of one element to match face corners, either strictly on one surface or with a proximity test as
 * well. The records are made unique and only then written to the caller's arrays. The corner table
 * of the last topology is shared state, so faceCorners must run before it is read.
 */
#include "regions/femeval/face_evaluator.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <tuple>

#include "db/fem/element_table.h"
#include "db/fem/mesh_queries.h"
#include "db/fem/mesh_status.h"
#include "db/fem/node_element_links.h"
#include "db/fem/node_queries.h"
#include "db/fem/node_table.h"
#include "db/pref/preferences.h"
#include "loadsbcs/femeval/fem_locations.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/geometry_nodes.h"
#include "regions/femeval/unassoc_nodes.h"

namespace {

constexpr int32_t kIncongruentGeometry = 67001006;
constexpr int32_t kFacesByProximity = 67001007;
constexpr int32_t kMaxNodes = 64;
constexpr double kDegree = 0.017453292519943295;

// A real preference within [low, high], else the fallback.
float preferenceWithin(int32_t number, float low, float high, float fallback) {
  float value = 0;
  // A value out of range is replaced, not clamped: with limits 0 and 100 and fallback 20, a stored
  // 150 gives 20.
  if (DbGetRealPreference(number, &value) != 0 || value < low || value > high) return fallback;
  return value;
}

// The element's geometry association; RegnDbException on failure.
std::pair<int32_t, int32_t> elementGeometry(int32_t elementId) {
  int32_t kind = 0, id = 0;
  RegnThrowDbStatus(mDbGetElementGeometry(elementId, &kind, &id), "mDbGetElementGeometry", __FILE__, __LINE__);
  return {kind, id};
}

// The element's topology; RegnInvalidElemIdExcept when it does not exist.
int32_t existingElement(int32_t elementId) {
  DbElementRecord* element = nullptr;
  if (mDbGetElement(elementId, &element) != 0 || element == nullptr)
    throw RegnInvalidElemIdExcept(elementId, kRegnInvalidElemIdCode);
  return element->topology;
}

// Whether the face index of the element is interior: the element across it
// lies on the element's own geometry.
bool interiorFace(int32_t elementId, int32_t face, std::pair<int32_t, int32_t> geometry) {
  // face counts from 0 here, unlike the face numbers in the records. No neighbour (-1), a
  // neighbour on other geometry or a failed lookup makes the face a boundary face.
  const int32_t other = RegnFaceNeighbour(elementId, face);
  if (other == -1) return false;
  int32_t kind = 0, id = 0;
  return mDbGetElementGeometry(other, &kind, &id) == 0 && kind == geometry.first && id == geometry.second;
}

}  // namespace

void RegnWriteRecord(const RegnEntityArrays& out, const RegnEntityRecord& r, int32_t* entities, int32_t* nodes) {
  // The per-entity arrays advance by one and the node arrays by the node count, packed without
  // gaps: after entities of 4 and 3 nodes the next nodes start at index 7.
  const int32_t k = (*entities)++;
  out.topology[k] = r.topology;
  out.element[k] = r.element;
  out.number[k] = r.number;
  out.nodeCount[k] = int32_t(r.nodes.size());
  out.geometry1[k] = r.geometry1;
  out.geometry2[k] = r.geometry2;
  for (size_t j = 0; j < r.nodes.size(); ++j) {
    out.nodeIds[*nodes] = r.nodes[j];
    out.nodePositions[(*nodes)++] = r.positions[j];
  }
}

bool RegnUniqueRecords(std::vector<RegnEntityRecord>& records, int32_t sortByElement) {
  if (records.empty()) return false;
  // Sorting by geometry after element and number puts the copy with the lowest geometry ids first,
  // and that is the one kept. Element 7, face 2 on surfaces 30 and 12 of one solid keeps 12; a
  // record with geometry 0, 0 wins over both.
  auto key = [](const RegnEntityRecord& r) { return std::tie(r.element, r.number, r.geometry1, r.geometry2); };
  std::vector<size_t> order(records.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return key(records[a]) < key(records[b]); });
  std::vector<size_t> kept;
  for (const size_t i : order)
    if (kept.empty() || records[kept.back()].element != records[i].element ||
        records[kept.back()].number != records[i].number)
      kept.push_back(i);
  // With nothing dropped and no order asked for, the records stay exactly as they came. Once one
  // is dropped, the rest comes out ordered by geometry, unless sortByElement asks for element
  // order.
  if (kept.size() == records.size() && !sortByElement) return false;
  if (!sortByElement)
    std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) {
      const RegnEntityRecord &x = records[a], &y = records[b];
      return std::tie(x.geometry1, x.geometry2, x.topology, x.element, x.number) <
             std::tie(y.geometry1, y.geometry2, y.topology, y.element, y.number);
    });
  std::vector<RegnEntityRecord> result;
  result.reserve(kept.size());
  for (const size_t i : kept) result.push_back(std::move(records[i]));
  records = std::move(result);
  return true;
}

void RegnCollectNodeEntries(const DbIntList& triples, const DbIntList& elementIds, const RegnIntList& excluded,
                            bool byElement, RegnIntList* entries) {
  if (triples.count == 0 || elementIds.count == 0) return;
  for (int32_t t = 0; t + 2 < triples.count; t += 3) {
    const int32_t a = triples.items[t], b = triples.items[t + 1], node = triples.items[t + 2];
    if (t > 0 && triples.items[t - 1] == node && triples.items[t - 2] == b) continue;
    DbNodeElementIterator it{};
    mDbInitElementsByNode(&it, node);
    int32_t element = 0, position = 0, topology = 0;
    while (mDbNextElementByNode(&it, &element, &position, &topology) == 0) {
      int32_t kind = 0, id = 0;
      if (mDbGetElementGeometry(element, &kind, &id) != 0 || id != a) continue;
      if (!RegnSortedIdFind(elementIds, element) || excluded.contains(element)) continue;
      // The layout follows the walk. Without byElement the surface sits in slot 1 and the element
      // in slot 3, so a run is one element on one surface; with byElement the two change places,
      // which brings all surfaces of an element into one run. Slots 4 and 5 hold position and node
      // either way.
      for (const int32_t v : {a, byElement ? element : b, topology, byElement ? b : element, position, node})
        entries->add(v);
    }
  }
  entries->sortSextuples();
}

void RegnAddAssociatedTriples(int32_t a, int32_t b, const std::vector<int32_t>& pairs, RegnIntList* triples) {
  for (size_t p = 0; p + 1 < pairs.size(); p += 2) {
    DbNodeGeometryIterator it{};
    mDbInitNodesByGeometry(&it, pairs[p], pairs[p + 1]);
    while (const DbNodeRecord* node = mDbNextNodeByGeometry(&it))
      for (const int32_t v : {a, b, node->id}) triples->add(v);
  }
}

RegnFaceEvaluator::RegnFaceEvaluator(const RegnAppRegion& region) : RegnEntityEvaluator(region) {
  try {
    if (region.count() > 0) {
      collectSolidFaceNodes();
      const RegnPairedEntityList named(region, 153);
      if (named.pairCount() > 0) namedFaces_ = named;
    }
  } catch (...) {
    release();
    throw;
  }
}

RegnFaceEvaluator::~RegnFaceEvaluator() { releaseUnlessStatic(); }

RegnFaceEvaluator& RegnFaceEvaluator::operator=(const RegnFaceEvaluator& other) {
  // False means the arrays were shared already and there is nothing to copy; the region has been
  // taken either way.
  if (assignBase(other)) {
    boundaryFaceTotal_ = other.boundaryFaceTotal_;
    cachedTopology_ = other.cachedTopology_;
    cachedFaceCount_ = other.cachedFaceCount_;
    std::copy(other.corners_, other.corners_ + 48, corners_);
    std::copy(other.cornerCounts_, other.cornerCounts_ + 6, cornerCounts_);
    namedFaces_ = other.namedFaces_;
    solidElementIds_ = other.solidElementIds_;
    solidSurfaceNodes_ = other.solidSurfaceNodes_;
  }
  return *this;
}

void RegnFaceEvaluator::freeBuffers() {
  // namedFaces_ is a counted list of its own and is left to its own release.
  RegnFreeIntList(&solidElementIds_);
  RegnFreeIntList(&solidSurfaceNodes_);
}

void RegnFaceEvaluator::faceCorners(int32_t topology) {
  // corners_ holds 8 slots for each of up to 6 faces. Elements of one topology in succession reuse
  // the table; a call for another topology overwrites it.
  if (topology == cachedTopology_) return;
  cachedFaceCount_ = RegnFemEdgeFaceDefs(topology, corners_, cornerCounts_);
  cachedTopology_ = topology;
}

void RegnFaceEvaluator::collectSolidFaceNodes() {
  const float tol = RegnGeomTolerance();
  RegnBuildConnectivity();
  const RegnPairedEntityList faces(region(), 146);
  RegnIntList elements, triples;
  RegnUnassocNodes unassociated;
  int32_t solid = 0, label = 0;
  std::vector<int32_t> surfaces;
  for (int32_t k = 0; k < faces.pairCount(); ++k) {
    const int32_t pairSolid = faces.pairs()[2 * k], faceNumber = faces.pairs()[2 * k + 1];
    // The pairs are sorted, so a solid's faces come together and its elements are gathered once.
    // Pairs (5,1), (5,3), (8,2) visit solids 5 and 8 once each; without that order, elements and
    // boundaryFaceTotal_ would take in a solid twice.
    if (k == 0 || pairSolid != solid) {
      solid = pairSolid;
      surfaces = RegnGeometryList(4, solid, &label);
      DbElementGeometryIterator it{};
      mDbInitElementsByGeometry(&it, 4, solid);
      while (const DbElementRecord* element = mDbNextElementByGeometry(&it)) {
        const int32_t id = element->id;
        elements.add(id);
        faceCorners(element->topology);
        // All boundary faces of the solid are counted, whichever surface they lie on.
        for (int32_t i = 0; i < cachedFaceCount_; ++i)
          if (!interiorFace(id, i, {4, solid})) ++boundaryFaceTotal_;
      }
      unassociated = RegnUnassocNodes(4, solid);
    }
    // A face number the solid does not have names no surface.
    if (faceNumber < 1 || faceNumber > int32_t(surfaces.size())) continue;
    const int32_t surface = surfaces[size_t(faceNumber) - 1];
    RegnAddAssociatedTriples(
        solid, surface, RegnAssociatedPairs(RegnGetGeomAssocToSurface, "RegnGetGeomAssocToSurface", surface),
        &triples);
    if (unassociated.count() == 0) continue;
    const RegnCloseNodes found(unassociated, 3, surface, tol, 20 * tol);
    // A doubtful match is reported but not dropped: its nodes are added below all the same.
    if (found.doubtful())
      RegnIncongSolidSurfMsg(region(), label, faceNumber, found.count(), tol, kIncongruentGeometry)
          .post(0, kRegnApplicationBase);
    for (int32_t i = 0; i < found.count(); ++i)
      for (const int32_t v : {solid, surface, found.ids()[i]}) triples.add(v);
  }
  triples.sortTriples();
  triples.moveTo(&solidSurfaceNodes_);
  // RegnSortedIdFind looks elements up in this list, so it is handed over ascending.
  elements.sort();
  elements.moveTo(&solidElementIds_);
}

void RegnFaceEvaluator::getElementFaces(int32_t excludeEvaluated, int32_t* count, int32_t* faceTopology,
                                        int32_t* faceElement, int32_t* faceNumber, int32_t* faceNodeCount,
                                        int32_t* faceNodeIds, int32_t* faceNodePositions, int32_t* faceSolid,
                                        int32_t* faceSurface, int32_t sortByElement) {
  int32_t proximity = 0;
  RegnProxCheckSetting(&proximity);
  const RegnEntityArrays out{faceTopology, faceElement,       faceNumber, faceNodeCount,
                             faceNodeIds,  faceNodePositions, faceSolid,  faceSurface};
  getFaces(proximity ? "RegnFaceEvaluator::getElementFacesByProx" : "RegnFaceEvaluator::getElementFaces",
           proximity != 0, excludeEvaluated, count, out, sortByElement);
}

void RegnFaceEvaluator::getElementFacesByProx(int32_t excludeEvaluated, int32_t* count, int32_t* faceTopology,
                                              int32_t* faceElement, int32_t* faceNumber, int32_t* faceNodeCount,
                                              int32_t* faceNodeIds, int32_t* faceNodePositions, int32_t* faceSolid,
                                              int32_t* faceSurface, int32_t sortByElement) {
  const RegnEntityArrays out{faceTopology, faceElement,       faceNumber, faceNodeCount,
                             faceNodeIds,  faceNodePositions, faceSolid,  faceSurface};
  getFaces("RegnFaceEvaluator::getElementFacesByProx", true, excludeEvaluated, count, out, sortByElement);
}

void RegnFaceEvaluator::getFaces(const char* operation, bool byProximity, int32_t excludeEvaluated, int32_t* count,
                                 const RegnEntityArrays& out, int32_t sortByElement) {
  const int32_t n = this->count();
  // count holds the capacity on entry and is checked before it is cleared, so it still has the
  // caller's value when this throws. RegnWriteRecord does not check again.
  if (*count < n) throw RegnArrayTooSmallExcept(operation, *count, n, kRegnArrayTooSmallCode);
  *count = 0;
  if (n == 0) return;
  RegnIntList excluded;
  // Elements, not single faces, are left out: one evaluated face hides all the other faces of its
  // element.
  if (excludeEvaluated) excludedElements(153, 156, &excluded);
  std::vector<RegnEntityRecord> faces;
  try {
    if (byProximity)
      getFacesByProximity(excluded, faces);
    else
      getFacesOnGeometry(excluded, faces);
    getFacesNamed(excluded, faces);
    RegnUniqElemFaces::apply(faces, sortByElement);
  } catch (const std::bad_alloc&) {
    throw RegnMemAllocExcept(0, kRegnMemAllocCode);
  }
  // Writing starts after all collecting has succeeded, so a failure there leaves the arrays
  // untouched and count at 0.
  int32_t written = 0, nodes = 0;
  for (const RegnEntityRecord& r : faces) RegnWriteRecord(out, r, &written, &nodes);
  *count = written;
}

void RegnFaceEvaluator::getFacesOnGeometry(const RegnIntList& excluded, std::vector<RegnEntityRecord>& faces) {
  RegnIntList list;
  RegnCollectNodeEntries(solidSurfaceNodes_, solidElementIds_, excluded, false, &list);
  const int32_t* e = list.items();
  const int32_t n = list.count() / 6;
  for (int32_t g = 0; g < n;) {
    const int32_t solid = e[6 * g], surface = e[6 * g + 1], element = e[6 * g + 3];
    int32_t end = g;
    while (end < n && e[6 * end + 3] == element && e[6 * end + 1] == surface) ++end;
    const int32_t topology = existingElement(element);
    const auto geometry = elementGeometry(element);
    faceCorners(topology);
    for (int32_t i = 0; i < cachedFaceCount_; ++i) {
      if (interiorFace(element, i, geometry)) continue;
      RegnEntityRecord r{element, i + 1, topology, solid, surface, {}, {}};
      for (int32_t c = 0; c < cornerCounts_[i]; ++c) {
        const int32_t position = corners_[8 * i + c];
        for (int32_t j = g; j < end; ++j)
          if (e[6 * j + 4] == position) {
            r.nodes.push_back(e[6 * j + 5]);
            r.positions.push_back(position);
            break;
          }
      }
      // A face counts only when each corner has a node on this surface: three found of four
      // corners make no record. An element touching two surfaces has a run for each, so a face
      // with its corners on both is recorded twice and left to the unique step.
      if (int32_t(r.nodes.size()) == cornerCounts_[i]) faces.push_back(std::move(r));
    }
    g = end;
  }
}

void RegnFaceEvaluator::getFacesByProximity(const RegnIntList& excluded, std::vector<RegnEntityRecord>& faces) {
  // 1107 is read as a percentage, so the fallback 20 becomes 0.2; 1108 is read as an angle in
  // degrees, whose fallback 30 gives a limit of about 0.866.
  const float fraction = preferenceWithin(1107, 0, 100, 20) / 100.0f;
  const double cosLimit = std::cos(preferenceWithin(1108, 0, 90, 30) * kDegree);
  const float t303 = RegnGeomTolerance();
  RegnBuildConnectivity();
  RegnIntList list;
  RegnCollectNodeEntries(solidSurfaceNodes_, solidElementIds_, excluded, true, &list);
  const int32_t* e = list.items();
  const int32_t n = list.count() / 6;
  int32_t byProximity = 0;
  for (int32_t g = 0; g < n;) {
    const int32_t solid = e[6 * g], element = e[6 * g + 1];
    int32_t end = g;
    while (end < n && e[6 * end + 1] == element) ++end;
    const int32_t topology = existingElement(element);
    const auto geometry = elementGeometry(element);
    faceCorners(topology);
    int32_t elementNodes[kMaxNodes] = {}, nodeCount = -1;
    for (int32_t i = 0; i < cachedFaceCount_; ++i) {
      if (interiorFace(element, i, geometry)) continue;
      const int32_t corners = cornerCounts_[i];
      std::vector<std::pair<int32_t, int32_t>> pairs;  // (surface, corner)
      std::vector<int32_t> cornerNodes(size_t(corners), 0);
      std::vector<bool> matched(size_t(corners), false);
      for (int32_t c = 0; c < corners; ++c)
        for (int32_t j = g; j < end; ++j)
          if (e[6 * j + 4] == corners_[8 * i + c]) {
            pairs.emplace_back(e[6 * j + 3], c);
            // The first node at a corner is kept, while pairs takes in every surface: a node on
            // the edge between two surfaces can appear once for each.
            if (!matched[size_t(c)]) cornerNodes[size_t(c)] = e[6 * j + 5];
            matched[size_t(c)] = true;
          }
      const int32_t j = int32_t(std::count(matched.begin(), matched.end(), true));
      // A face without one matched corner has no candidate surface to test.
      if (j == 0) continue;
      std::vector<int32_t> candidates;
      for (const auto& p : pairs) candidates.push_back(p.first);
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
      int32_t accepted = 0;
      // One surface must hold every corner. With four corners, (12,0) to (12,3) accept surface 12;
      // (12,0), (12,1), (30,2), (30,3) accept none and go on to the distance test, though each
      // corner is matched. The pairs are sorted, so the lowest fitting surface id wins.
      if (j == corners) {
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        for (size_t a = 0; a < pairs.size() && accepted == 0;) {
          size_t b = a;
          while (b < pairs.size() && pairs[b].first == pairs[a].first) ++b;
          bool all = int32_t(b - a) == corners;
          for (size_t k = a; all && k < b; ++k) all = pairs[k].second == int32_t(k - a);
          if (all) accepted = pairs[a].first;
          a = b;
        }
      }
      if (accepted == 0) {
        if (nodeCount < 0)
          RegnThrowDbStatus(DbFGetElemNodes(element, &nodeCount, elementNodes), "DbFGetElemNodes", __FILE__,
                            __LINE__);
        std::vector<float> xyz(3 * size_t(corners));
        for (int32_t c = 0; c < corners; ++c)
          RegnThrowDbStatus(DbFGetNode(elementNodes[corners_[8 * i + c] - 1], &xyz[3 * size_t(c)]), "DbFGetNode",
                            __FILE__, __LINE__);
        // The mean length of the face's sides, from the last corner round.
        double perimeter = 0;
        for (int32_t c = 0; c < corners; ++c) {
          const float* a = &xyz[3 * size_t((c + corners - 1) % corners)];
          const float* b = &xyz[3 * size_t(c)];
          perimeter += std::sqrt(double(b[0] - a[0]) * (b[0] - a[0]) + double(b[1] - a[1]) * (b[1] - a[1]) +
                                 double(b[2] - a[2]) * (b[2] - a[2]));
        }
        // The allowed distance scales with the face: four sides of length 10 and fraction 0.2 give
        // 0.2 * 40 / 4 = 2.
        const float d = float(fraction * perimeter / corners);
        bool placed = true;
        for (int32_t c = 0; c < corners && placed; ++c) {
          // Each unmatched corner needs some candidate near it, not the same one for all corners;
          // the single surface is chosen later from the face point. One corner that fails drops
          // the face.
          if (matched[size_t(c)]) continue;
          cornerNodes[size_t(c)] = elementNodes[corners_[8 * i + c] - 1];
          placed = false;
          for (const int32_t s : candidates) {
            float projected[3];
            int32_t on = 0;
            if (RegnProxPointOnSurface(d, s, 1, &xyz[3 * size_t(c)], projected, &on) == 0 && on) {
              placed = true;
              break;
            }
          }
        }
        if (!placed) continue;
        const int32_t type = 153, faceNo = i + 1;
        int32_t locations = 0, locNodes[kMaxNodes], locPositions[kMaxNodes];
        float point[3 * kMaxNodes], normal[3 * kMaxNodes], frames[9 * kMaxNodes];
        if (lbc_fem_locs(2, -1, 1, &type, &element, &faceNo, &locations, point, normal, locNodes, locPositions,
                         frames) != 0)
          continue;
        for (const int32_t s : candidates) {
          float projected[3];
          int32_t on = 0;
          if (RegnProxPointOnSurface(d, s, 1, point, projected, &on) != 0 || !on) continue;
          const double v[3] = {double(projected[0]) - point[0], double(projected[1]) - point[1],
                               double(projected[2]) - point[2]};
          const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
          // The cosine between the normal and the way to the projection, given a normal of unit
          // length. A length of 0 yields 0 rather than a division by zero.
          const double along = length > 0 ? (normal[0] * v[0] + normal[1] * v[1] + normal[2] * v[2]) / length : 0;
          // Passes when the point almost touches the surface, whatever the direction, or when the
          // surface lies along the normal on either side. With fraction 0.2 and t303 0.01 the
          // angle is ignored below 0.001. At a limit of 0.866 a cosine of 0.9 passes and 0.8 does
          // not. Candidates ascend, so the lowest passing id is taken.
          if (fraction * 0.5 * t303 > length || std::fabs(along) > cosLimit) {
            accepted = s;
            break;
          }
        }
        if (accepted == 0) continue;
        // Also counts faces with all corners matched but on different surfaces.
        ++byProximity;
      }
      // The nodes follow corner order, matched or not, so that they line up with the positions
      // added next.
      RegnEntityRecord r{element, i + 1, topology, solid, accepted, cornerNodes, {}};
      for (int32_t c = 0; c < corners; ++c) r.positions.push_back(corners_[8 * i + c]);
      faces.push_back(std::move(r));
    }
    g = end;
  }
  if (byProximity > 0) RegnFaceByProximityMsg(region(), byProximity, kFacesByProximity).post(2, kRegnApplicationBase);
}

void RegnFaceEvaluator::getFacesNamed(const RegnIntList& excluded, std::vector<RegnEntityRecord>& faces) {
  const int32_t* pairs = namedFaces_.pairs();
  for (int32_t k = 0; k < namedFaces_.pairCount(); ++k) {
    int32_t element = pairs[2 * k], face = pairs[2 * k + 1];
    if (excluded.contains(element)) continue;
    // The pairs are sorted, so a repeat directly follows its twin.
    if (k > 0 && pairs[2 * k - 2] == element && pairs[2 * k - 1] == face) continue;
    DbElementRecord* record = nullptr;
    if (mDbGetElement(element, &record) != 0 || record == nullptr)
      RegnThrowDbStatus(kDbElementMissing, "mDbGetElement", __FILE__, __LINE__);
    const int32_t topology = record->topology;
    int32_t n = 0, nodes[kMaxNodes], positions[kMaxNodes];
    float natural[3 * kMaxNodes];
    RegnThrowDbStatus(DbFGetAllFaceNodes(1, &element, &face, &n, nodes, natural, positions), "DbFGetAllFaceNodes",
                      __FILE__, __LINE__);
    // Named faces carry geometry 0, 0, since no solid or surface led to them, and take their nodes
    // from DbFGetAllFaceNodes rather than from the corner table.
    faces.push_back({element, face, topology, 0, 0, {nodes, nodes + n}, {positions, positions + n}});
  }
}
