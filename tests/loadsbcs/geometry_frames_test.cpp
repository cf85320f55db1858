// Frames and directions of locations on a region's geometry: the normal of
// a surface, of a face its solid uses reversed, curves without an
// orientation, and frames sampled along a curve.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "db/fa/ep/elem_props.h"
#include "db/fa/lbc/lbc_data.h"
#include "loadsbcs/fem_rows_reader.h"
#include "loadsbcs/femeval/elem_orientation.h"
#include "loadsbcs/femeval/geometry_frames.h"
#include "loadsbcs/main/lbc_eval_driver.h"
#include "regions/geometry_region_fixture.h"
#include "regions/posted_messages.h"

namespace {

using GeometryFrames = GeometryRegionTest;

struct Mapped {
  int32_t status = -7;
  std::vector<float> frames, directions;
};

// Entities of one type and category on geometry; each entity's associated
// nodes four by four.
Mapped map(int32_t category, int32_t femType, const std::vector<int32_t>& ids, const std::vector<int32_t>& subIds,
           const std::vector<int32_t>& nodes, int32_t locations, int32_t geoType, int32_t geo1, int32_t geo2) {
  const int32_t n = int32_t(ids.size());
  std::vector<int32_t> topologies(ids.size(), 0), counts(ids.size(), 4), perEntity(ids.size(), locations),
      geoIds1(ids.size(), geo1), geoIds2(ids.size(), geo2);
  std::vector<float> points(3 * ids.size() * size_t(locations), 0.5f);
  Mapped m;
  m.frames.assign(9 * ids.size() * size_t(locations), -9.0f);
  m.directions.assign(3 * ids.size() * size_t(locations), -9.0f);
  m.status = LBC_EVAL_FEM_ENTITIES(&category, &femType, &n, topologies.data(), ids.data(), subIds.data(),
                                   counts.data(), nodes.data(), perEntity.data(), points.data(), &geoType,
                                   geoIds1.data(), geoIds2.data(), m.frames.data(), m.directions.data());
  return m;
}

void expectNear3(const float* got, std::array<float, 3> want) {
  for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << "component " << k;
}

float determinant(const float* f) {
  return f[0] * (f[4] * f[8] - f[5] * f[7]) - f[1] * (f[3] * f[8] - f[5] * f[6]) + f[2] * (f[3] * f[7] - f[4] * f[6]);
}

TEST_F(GeometryFrames, ThePlateGivesItsNormalWithUAlongXAndVAlongY) {
  const Plate p = plate();
  for (const int32_t category : {2, 3}) {
    SCOPED_TRACE(category);
    const int32_t locations = category == 2 ? 1 : 4;
    const Mapped m = map(category, 124, {105}, {0}, {2, 3, 8, 7}, locations, 3, p.surface, 0);
    ASSERT_EQ(m.status, 0);
    for (int32_t k = 0; k < locations; ++k) {
      expectNear3(&m.directions[3 * size_t(k)], {0, 0, 1});
      // Columns: the u and v directions and the normal.
      const float* f = &m.frames[9 * size_t(k)];
      expectNear3(f, {1, 0, 0});
      expectNear3(f + 3, {0, 1, 0});
      expectNear3(f + 6, {0, 0, 1});
    }
  }
  // Nodes get no frames.
  const Mapped nodes = map(2, 123, {3}, {0}, {3, 0, 0, 0}, 1, 3, p.surface, 0);
  EXPECT_EQ(nodes.status, 0);
  EXPECT_EQ(nodes.frames[0], -9.0f);
}

TEST_F(GeometryFrames, AFaceItsSolidUsesReversedHasTheNegatedNormalInARightHandedFrame) {
  const Box b = box();
  // The top face (z = 3) of the middle hexahedron of the top layer.
  const std::vector<int32_t> top = {boxNode(1, 1, 3), boxNode(2, 1, 3), boxNode(2, 2, 3), boxNode(1, 2, 3)};
  const Mapped outward = map(2, 153, {boxElement(1, 1, 2)}, {2}, top, 1, 146, b.solid, b.faces[5]);
  ASSERT_EQ(outward.status, 0);
  expectNear3(outward.directions.data(), {0, 0, 1});
  setEntryWord(3, b.solid, 5, 2, 1);
  const Mapped reversed = map(2, 153, {boxElement(1, 1, 2)}, {2}, top, 1, 146, b.solid, b.faces[5]);
  ASSERT_EQ(reversed.status, 0);
  expectNear3(reversed.directions.data(), {0, 0, -1});
  const float* f = reversed.frames.data();
  // Its columns: the third axis the negated normal, the frame right-handed.
  const float third[3] = {f[2], f[5], f[8]};
  expectNear3(third, {0, 0, -1});
  EXPECT_NEAR(determinant(f), 1.0f, 1e-5f);
  // A surface that is no face of the solid gets no frames, and that is no
  // failure; one that cannot be read fails the mapping.
  const int32_t loose = plane({0, 0, 3}, {3, 0, 0}, {0, 3, 0}, {});
  const Mapped other = map(2, 153, {boxElement(1, 1, 2)}, {2}, top, 1, 146, b.solid, loose);
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(other.frames, std::vector<float>(9, -9.0f));
  EXPECT_EQ(other.directions, std::vector<float>(3, -9.0f));
  const Mapped unread = map(2, 153, {boxElement(1, 1, 2)}, {2}, top, 1, 146, b.solid, b.faces[5] + 1000);
  EXPECT_EQ(unread.status, -1) << "the surface cannot be read";
}

TEST_F(GeometryFrames, ACurveWithoutAnOrientationFailsTheMapping) {
  const Plate p = plate();
  int32_t count = 1;
  const float params[3] = {0.5f, 0, 0};
  float points[3], frames[9];
  EXPECT_EQ(LBC_CURVE_FRAMES(&p.edges[0], &count, params, points, frames), kLbcNoOrientation);
  const Mapped m = map(2, 154, {100}, {1}, {1, 2, 3, 4}, 1, 2, p.edges[0], 0);
  EXPECT_EQ(m.status, -1);
  // The edges of a surface stay without frames: their edge use is not known.
  EXPECT_EQ(LBC_SURFACE_EDGE_FRAMES(&p.surface, &p.edges[0], &count, params, points, frames),
            kLbcSurfaceFramesFailed);
}

TEST_F(GeometryFrames, ACurveSampledInThreeSegmentsGivesFiveEquallySpacedPoints) {
  const Plate p = plate();
  const int32_t segments = 3;
  int32_t n = 0;
  float params[5] = {}, points[15] = {}, tangents[15] = {};
  ASSERT_EQ(CURVE_SAMPLE_TANGENTS(&p.edges[0], &segments, &n, params, points, tangents), 0);
  ASSERT_EQ(n, 5);
  for (int32_t j = 0; j < 5; ++j) {
    SCOPED_TRACE(j);
    EXPECT_FLOAT_EQ(params[j], 0.25f * float(j));
    expectNear3(points + 3 * j, {float(j), 0, 0});
    expectNear3(tangents + 3 * j, {1, 0, 0});
  }
  float frames[45];
  EXPECT_EQ(CURVE_ORIENT_FRAMES(&p.edges[0], &segments, &n, params, points, frames), kLbcNoOrientation);
  const int32_t missing = 999;
  EXPECT_EQ(CURVE_SAMPLE_TANGENTS(&missing, &segments, &n, params, points, tangents), kLbcCurveFramesFailed);
}

// A vector (1, 0, 0) on the shell elements of the plate, given in the
// surface's axes; its components in each element's axes, element after
// element.
class OrientedVector : public GeometryRegionTest {
 protected:
  std::vector<std::vector<float>> evaluate(bool reversed) {
    KdbRef<AnalysisCode> code;
    EXPECT_EQ(AnalysisCode::lookup(code, 2, Db::m_current), KdbResult::Success);
    control().set_defaultAnalCode(code);
    const KdbRef<LbcType> shell = makeType(9, 1);
    KdbRef<ApplicationRegion> region;
    EXPECT_EQ(ApplicationRegion::lookup(region, shell, 1, Db::m_current), KdbResult::Success);
    KdbRef<LbcSelectDatatype> s;
    EXPECT_EQ(LbcSelectDatatype::insert(s, shell, 2, 2, region, Db::m_current), KdbResult::Success);
    s.set_geoSelectDatatype("GEO_SHELL");
    s.set_femSelectDatatype("ELEM2D");
    KdbRef<LbcVariable> variable;
    EXPECT_EQ(LbcVariable::insert(variable, shell, 2, 2, 1, Db::m_current), KdbResult::Success);
    variable.set_scalarOrVector(1);
    const Plate p = plate(reversed);
    const int32_t dims[3] = {2, 2, 3}, none[3] = {}, regions[3] = {1, 0, 0};
    int32_t id = 0;
    EXPECT_EQ(DbCreateLbc_New("pressure", 2, 9, dims, 0, -1, 1.0, nullptr, 1, 1, 0, 0, &id), 0);
    fillRegion(id, 1, {3}, {p.surface});
    const float reals[3] = {1, 0, 0};
    EXPECT_EQ(DbCreateLbcInputData(id, 1, 3, 1, 0, 2, 0, " ", reals, none, none, regions, 0), 0);
    EXPECT_EQ(LBC_EVAL_FEM_LBC(&id), 0);
    std::vector<std::vector<float>> values;
    for (const FemRowRead& row : readFemRows(id)) {
      EXPECT_EQ(row.values.size(), 1u);
      if (!row.values.empty()) values.push_back(row.values[0]);
    }
    return values;
  }
};

TEST_F(OrientedVector, KeepsItsComponentsWhereTheElementAxesAreTheSurfaceAxes) {
  const auto values = evaluate(false);
  ASSERT_EQ(values.size(), 16u);
  for (const auto& v : values) {
    ASSERT_EQ(v.size(), 3u);
    expectNear3(v.data(), {1, 0, 0});
  }
}

TEST_F(OrientedVector, TurnsWhereTheSurfaceAxesAreTurned) {
  // u along y: the vector points along y, the elements' second axis.
  const auto values = evaluate(true);
  ASSERT_EQ(values.size(), 16u);
  for (const auto& v : values) {
    ASSERT_EQ(v.size(), 3u);
    expectNear3(v.data(), {0, 1, 0});
  }
}

// A vector (1, 2, 3) given in the geometry's axes on geometry whose frames
// are never made: a solid, a curve whose orientation gives no frames, an
// element that names no geometry. No value may become 0 because of a frame
// of zeros.
class UnframedVector : public GeometryRegionTest {
 protected:
  void SetUp() override {
    GeometryRegionTest::SetUp();
    KdbRef<AnalysisCode> code;
    ASSERT_EQ(AnalysisCode::lookup(code, 2, Db::m_current), KdbResult::Success);
    control().set_defaultAnalCode(code);
  }
  // A Load/BC of a new type selecting geo and fem names at the dimension,
  // its region the listed kinds and ids, its one variable oriented.
  int32_t load(int32_t typeId, int32_t dim, const char* geo, const char* fem, const std::vector<int32_t>& kinds,
               const std::vector<int32_t>& ids) {
    const KdbRef<LbcType> type = makeType(typeId, 1);
    KdbRef<ApplicationRegion> region;
    EXPECT_EQ(ApplicationRegion::lookup(region, type, 1, Db::m_current), KdbResult::Success);
    KdbRef<LbcSelectDatatype> s;
    EXPECT_EQ(LbcSelectDatatype::insert(s, type, 2, dim, region, Db::m_current), KdbResult::Success);
    s.set_geoSelectDatatype(geo);
    s.set_femSelectDatatype(fem);
    KdbRef<LbcVariable> variable;
    EXPECT_EQ(LbcVariable::insert(variable, type, 2, dim, 1, Db::m_current), KdbResult::Success);
    variable.set_scalarOrVector(1);
    const int32_t dims[3] = {dim, dim, dim}, none[3] = {}, regions[3] = {1, 0, 0};
    int32_t id = 0;
    EXPECT_EQ(DbCreateLbc_New("oriented", 2, typeId, dims, 0, -1, 1.0, nullptr, 1, 1, 0, 0, &id), 0);
    fillRegion(id, 1, kinds, ids);
    const float reals[3] = {1, 2, 3};
    EXPECT_EQ(DbCreateLbcInputData(id, 1, 3, 1, 0, 2, 0, " ", reals, none, none, regions, 0), 0);
    return id;
  }
  // The values written for each entity, by entity id.
  static std::map<int32_t, std::vector<float>> valuesOf(int32_t lbcId) {
    std::map<int32_t, std::vector<float>> values;
    for (const FemRowRead& row : readFemRows(lbcId)) {
      EXPECT_EQ(row.values.size(), 1u) << row.id;
      if (!row.values.empty()) values[row.id] = row.values[0];
    }
    return values;
  }
  static void ensureOptions() {
    Database* db = Db::m_current;
    auto ensure = [db](auto tag, int32_t id) {
      using T = decltype(tag);
      KdbRef<T> r;
      if (T::lookup(r, id, db) != KdbResult::Success) {
        ASSERT_EQ(T::insert(r, id, db), KdbResult::Success);
      }
    };
    ensure(ElementType{}, 2);
    ensure(GeometricOption{}, 1);
    ensure(CondenseOption{}, 1);
    ensure(FormulationOption{}, 1);
    ensure(LaminateOption{}, 1);
    ensure(DofSet{}, 1);
  }
};

TEST_F(UnframedVector, OnASolidKeepsItsComponents) {
  const Box b = box();
  const int32_t id = load(10, 3, "GEO_SOLID", "ELEM3D", {4}, {b.solid});
  ASSERT_EQ(LBC_EVAL_FEM_LBC(&id), 0);
  const auto values = valuesOf(id);
  ASSERT_EQ(values.size(), 27u);
  for (const auto& [element, v] : values) {
    SCOPED_TRACE(element);
    expectNear3(v.data(), {1, 2, 3});
  }
}

TEST_F(UnframedVector, OnACurveWhoseOrientationGivesNoFramesKeepsItsComponents) {
  const Plate p = plate();
  ensureOptions();
  // Bars along the edge y = 0, oriented by a vector; the curve's own
  // orientation is of a kind that gives no frames.
  ASSERT_EQ(DbFCreatePhysPropRegion(7, "bars", 2, 1, 1, 1, 1, 1), 0);
  const float up[3] = {0, 0, 1}, none[3] = {};
  ASSERT_EQ(DbFCreatePhysPropValue(7, 6, 0, 2, 0, up, "", 0, 0, 0), 0);
  ASSERT_EQ(DbFCreatePhysPropRegion(8, "edge", 2, 1, 1, 1, 1, 1), 0);
  ASSERT_EQ(DbFCreatePhysPropValue(8, 6, 0, 5, 0, none, "", 0, 0, 0), 0);
  ASSERT_EQ(DbFAssociateGeometryToRegion(p.edges[0], 2, 0, 8), 0);
  for (int32_t i = 0; i < 4; ++i) {
    makeElement(300 + i, 2, {plateNode(i, 0), plateNode(i + 1, 0)}, 2, p.edges[0]);
    ASSERT_EQ(DbFAssociateElementToRegion(300 + i, 7), 0);
  }
  const int32_t id = load(39, 1, "GEO_BEAM", "BEAMELEM", {2}, {p.edges[0]});
  ASSERT_EQ(LBC_EVAL_FEM_LBC(&id), 0);
  const auto values = valuesOf(id);
  ASSERT_EQ(values.size(), 4u);
  for (const auto& [element, v] : values) {
    SCOPED_TRACE(element);
    expectNear3(v.data(), {1, 2, 3});
  }
}

// A region that lists FEM entities beside its surface: the elements named
// directly have no geometry and are given in their own axes (the element
// frames stand for the geometry frames there); those on the surface are
// turned from its axes, here the same.
TEST_F(UnframedVector, ElementsOfAListOfFemEntitiesKeepTheirComponentsInTheirOwnAxes) {
  const Plate p = plate();
  node(90, {0, 0, 1});
  node(91, {1, 0, 1});
  node(92, {1, 1, 1});
  node(93, {0, 1, 1});
  makeElement(190, kQuad4, {90, 91, 92, 93});
  const int32_t id = load(9, 2, "GEO_SHELL", "ELEM2D", {3, 124}, {p.surface, 190});
  ASSERT_EQ(LBC_EVAL_FEM_LBC(&id), 0);
  const auto values = valuesOf(id);
  ASSERT_EQ(values.size(), 17u);
  ASSERT_EQ(values.count(190), 1u);
  for (const auto& [element, v] : values) {
    SCOPED_TRACE(element);
    expectNear3(v.data(), {1, 2, 3});
  }
}

}  // namespace
