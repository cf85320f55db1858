// Orientation vectors of elements from their property words or the defaults
// of the analysis code, and the local frames they fix.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "db/fa/ep/elem_props.h"
#include "db/fa/ep/phys_prop_region.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "db/util/model_rows.h"
#include "femeval/element_maps.h"
#include "fields/fem_field_fixture.h"
#include "loadsbcs/expect_near3.h"
#include "loadsbcs/femeval/elem_orientation.h"

namespace {

// SetUp provides one bar that belongs to no region. A test then adds a region, property words or a
// default analysis code as it needs, and asks for the bar's orientation through orient or its end
// frames through barFrames.
class ElemOrientationTest : public FemFieldTest {
protected:
    static constexpr int32_t kBar = 1, kRegion = 5;

    void SetUp() override
    {
        FemFieldTest::SetUp();
        Database* db = Db::m_current;
        // These are the rows that region() refers to by id: element type 2, option 1 of each kind,
        // and degree-of-freedom set 1 or 17.
        ensure<ElementType>(db, 2);
        ensure<GeometricOption>(db, 1);
        ensure<CondenseOption>(db, 1);
        ensure<FormulationOption>(db, 1);
        ensure<LaminateOption>(db, 1);
        ensure<DofSet>(db, 1);
        ensure<DofSet>(db, 17);
        // A bar along y.
        nodes({{1, 0, 0, 0}, {2, 0, 2, 0}, {3, 4, 0, 0}});
        // The bar joins nodes 1 and 2, from (0, 0, 0) to (0, 2, 0). Node 3 at (4, 0, 0) is not
        // part of it and serves as the target of a node word.
        element(kBar, topology(2, 2), {1, 2});
    }
    // Inserts the row only when the lookup fails, so it does not matter whether the database
    // already holds it. A failed assertion returns from this helper alone, not from its caller.
    template <class T>
    static void ensure(Database* db, int32_t id)
    {
        KdbRef<T> r;
        if (T::lookup(r, id, db) != KdbResult::Success) {
            ASSERT_EQ(T::insert(r, id, db), KdbResult::Success);
        }
    }
    // Has to run before word(), which attaches its values to kRegion.
    static void region(int32_t dofSet = 1)
    {
        ASSERT_EQ(DbFCreatePhysPropRegion(kRegion, "bars", 2, 1, 1, 1, 1, dofSet), 0);
        ASSERT_EQ(DbFAssociateElementToRegion(kBar, kRegion), 0);
    }
    // A word of value type 2 or 9 carrying a frame id, or 8 a node.
    static void word(int32_t wordId, int32_t valueType, const float* reals, int32_t frameId = 0, int32_t nodeId = 0,
                     int32_t fieldId = 0)
    {
        // Words that carry a frame or a node have no reals of their own, so a null pointer is
        // replaced by three zeros.
        const float none[3] = {};
        ASSERT_EQ(DbFCreatePhysPropValue(kRegion, wordId, 0, valueType, fieldId, reals ? reals : none, "", nodeId,
                                         frameId, 0),
                  0);
    }
    // The control row refers to an analysis code row, so that row is looked up or inserted first.
    static void defaultCode(int32_t id)
    {
        KdbRef<AnalysisCode> code;
        if (AnalysisCode::lookup(code, id, Db::m_current) != KdbResult::Success) {
            ASSERT_EQ(AnalysisCode::insert(code, id, ("code " + std::to_string(id)).c_str(), Db::m_current),
                      KdbResult::Success);
        }
        KdbRef<ControlInfo> c;
        ASSERT_EQ(DbControlRow(c), KdbResult::Success);
        c.set_defaultAnalCode(code);
    }
    // Turns the frame about z. Fatal assertions need a void function, so a failure here is
    // recorded with EXPECT and the label is returned regardless.
    static int32_t frame(int32_t type, float degrees)
    {
        const float a = degrees * float(M_PI / 180.0);
        const float origin[3] = {};
        // Each group of three is one axis. At 90 degrees the first axis becomes (0, 1, 0) and the
        // second (-1, 0, 0).
        const float axes[9] = {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1};
        int32_t label = 0, next = 0;
        EXPECT_EQ(DbFCreateCoordinateFrame(&label, type, origin, axes, &next), 0);
        return label;
    }
    struct Orient {
        int32_t status, propId, kind, frame;
        float v[3];
    };
    static Orient orient(const float* point)
    {
        // Starting from zeros keeps the outputs defined when the call finds no orientation.
        Orient o{};
        o.status = ELEM_ORIENT_VECTOR(&kBar, point, &o.propId, &o.kind, o.v, &o.frame);
        return o;
    }
    // Frames at the bar's ends: positions and frames of two points.
    static int32_t barFrames(float* positions, float* frames)
    {
        const int32_t topo = topology(2, 2), nNodes = 2, idx[2] = {1, 2}, n = 2, flag = 1;
        // The coordinates repeat those of nodes 1 and 2. The parameters 0 and 1 pick the two ends,
        // and the reference point lies at the middle of the bar.
        const float coords[6] = {0, 0, 0, 0, 2, 0}, params[6] = {0, 0, 0, 1, 0, 0}, at[3] = {0, 1, 0};
        return ELEM_LOCAL_FRAMES(&kBar, at, &topo, &nNodes, idx, coords, &n, params, &flag, positions, frames);
    }
};

const float kOrigin[3] = {0, 0, 0};

TEST_F(ElemOrientationTest, AVectorWordIsTheOrientation)
{
    region();
    const float v[3] = {1, 1, 0};
    word(4101, 2, v);
    const Orient o = orient(kOrigin);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.kind, 2);
    EXPECT_EQ(o.propId, 4101);
    expectNear3(o.v, 1, 1, 0);
}

TEST_F(ElemOrientationTest, WordsAreTriedInOrderAndConvertedByKind)
{
    region();
    // Word 6 comes before 4101; a node word points from the point to the node.
    const float late[3] = {0, 0, 1};
    // Word 4101 is stored first and word 6 still wins, so the order of trial does not come from
    // the order of creation.
    word(4101, 2, late);
    word(6, 8, nullptr, 0, 3);
    const float at[3] = {1, 1, 0};
    Orient o = orient(at);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.propId, 6);
    // Node 3 minus the point: (4, 0, 0) - (1, 1, 0) = (3, -1, 0), not normalized.
    expectNear3(o.v, 3, -1, 0);
}

TEST_F(ElemOrientationTest, FramesGiveTheirFirstAxisOrThemselves)
{
    region();
    const int32_t turned = frame(1, 90.0f);
    // Under word 4101 a frame is reduced to its first axis, so the result is of kind 2, like a
    // plain vector.
    word(4101, 9, nullptr, turned);
    Orient o = orient(kOrigin);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.kind, 2);
    expectNear3(o.v, 0, 1, 0);

    ASSERT_EQ(DbFCreatePhysPropRegion(kRegion + 1, "framed", 2, 1, 1, 1, 1, 1), 0);
    // Once associated with the second region, the bar answers with that region's word 4127, which
    // yields the frame itself as kind 9.
    ASSERT_EQ(DbFAssociateElementToRegion(kBar, kRegion + 1), 0);
    const float none[3] = {};
    ASSERT_EQ(DbFCreatePhysPropValue(kRegion + 1, 4127, 0, 9, 0, none, "", 0, turned, 0), 0);
    o = orient(kOrigin);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.kind, 9);
    EXPECT_EQ(o.frame, turned);
    float v[3];
    // The simple call has no output for a frame, so it reports a frame orientation as no
    // orientation.
    EXPECT_EQ(ELEM_ORIENT_VECTOR_SIMPLE(&kBar, kOrigin, v), kLbcNoOrientation);
}

TEST_F(ElemOrientationTest, DefaultsOfTheAnalysisCode)
{
    region(17);
    defaultCode(20);
    Orient o = orient(kOrigin);
    ASSERT_EQ(o.status, 0);
    // No word supplied the vector, so the property id is 0. The direction depends on the code
    // alone: (1, 0, 0) for 20, (0, 0, -1) for 2 and none for 7.
    EXPECT_EQ(o.propId, 0);
    expectNear3(o.v, 1, 0, 0);
    defaultCode(2);
    o = orient(kOrigin);
    ASSERT_EQ(o.status, 0);
    expectNear3(o.v, 0, 0, -1);
    defaultCode(7);
    EXPECT_EQ(orient(kOrigin).status, kLbcNoOrientation);
}

TEST_F(ElemOrientationTest, NoOrientationWithoutRegionDofSetOrKnownType)
{
    EXPECT_EQ(orient(kOrigin).status, kLbcNoOrientation);  // in no region
    region(1);
    // Code 20 does give a default when the set is 17, as the previous test shows, so the set is
    // what prevents it here.
    defaultCode(20);
    EXPECT_EQ(orient(kOrigin).status, kLbcNoOrientation);  // dof set not 17
    const float v[3] = {1, 0, 0};
    word(4174, 5, v);
    EXPECT_EQ(orient(kOrigin).status, kLbcNoOrientation);  // value type outside the table
}

TEST_F(ElemOrientationTest, LocalFramesFollowTheAxisAndTheVector)
{
    region();
    // With x along the bar, x cross v = (0, 1, 0) x (1, 0, 1) = (1, 0, -1), which is normalized to
    // give z. Here v is perpendicular to the bar, so y is simply v at unit length.
    const float v[3] = {1, 0, 1};
    word(4101, 2, v);
    float positions[6], frames[18];
    ASSERT_EQ(barFrames(positions, frames), 0);
    expectNear3(positions + 3, 0, 2, 0);
    for (int32_t i = 0; i < 2; ++i) {
        // Each frame takes nine floats, in the order x, y, z axis.
        const float* f = frames + 9 * i;
        expectNear3(f, 0, 1, 0);
        // z = x cross v, y = z cross x.
        expectNear3(f + 6, float(M_SQRT1_2), 0, -float(M_SQRT1_2));
        expectNear3(f + 3, float(M_SQRT1_2), 0, float(M_SQRT1_2));
    }
}

TEST_F(ElemOrientationTest, AVectorAlongTheAxisGivesNoFrame)
{
    region();
    // The cross product of the axis with a parallel vector is zero, so no z axis exists. The
    // status differs from kLbcNoOrientation because an orientation was found but could not be
    // used.
    const float v[3] = {0, 3, 0};
    word(4101, 2, v);
    float positions[6], frames[18];
    EXPECT_EQ(barFrames(positions, frames), kLbcRegionFailed);
}

TEST_F(ElemOrientationTest, ASphericalFrameWordGivesItsLocalDirections)
{
    region();
    const int32_t sph = frame(3, 0.0f);
    const float none[3] = {};
    ASSERT_EQ(DbFCreatePhysPropValue(kRegion, 4174, 0, 9, 0, none, "", 0, sph, 0), 0);
    float positions[6], frames[18];
    ASSERT_EQ(barFrames(positions, frames), 0);
    // At (0, 1, 0): rho along y, theta down z, phi along -x; a right-handed frame.
    for (int32_t i = 0; i < 2; ++i) {
        // Both ends get the same directions because these are taken at the reference point. At the
        // first end, the origin, spherical directions would be undefined.
        const float* f = frames + 9 * i;
        expectNear3(f, 0, 1, 0);
        expectNear3(f + 3, 0, 0, -1);
        expectNear3(f + 6, -1, 0, 0);
    }
}

TEST_F(ElemOrientationTest, VectorDirectionsOfAValue)
{
    const int32_t turned = frame(1, 90.0f), n = 2, two = 2, nine = 9, none = 0;
    const float points[6] = {1, 0, 0, 0, 1, 0}, tol = 1e-6f;
    float v[3] = {3, 0, 4}, per[6] = {};
    int32_t set = 0, perPoint = 0;
    // The vector is normalized in place: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). One
    // direction serves all points, so perPoint stays 0.
    ASSERT_EQ(LBC_SET_VECTOR_DIR(&n, &two, &none, points, &tol, v, per, &set, &perPoint), 0);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(perPoint, 0);
    expectNear3(v, 0.6f, 0, 0.8f);

    // The flags are cleared before the call so that a 1 afterwards can only come from it.
    set = perPoint = 0;
    ASSERT_EQ(LBC_SET_VECTOR_DIR(&n, &nine, &turned, points, &tol, v, per, &set, &perPoint), 0);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(perPoint, 1);
    // A frame gives one direction for each point. This frame is rectangular, so its first axis is
    // the same at both.
    expectNear3(per, 0, 1, 0);
    expectNear3(per + 3, 0, 1, 0);

    // A zero vector has no direction to normalize, and the call returns 1.
    float zero[3] = {};
    EXPECT_EQ(LBC_SET_VECTOR_DIR(&n, &two, &none, points, &tol, zero, per, &set, &perPoint), 1);
    // A value type other than 2 or 9 is not an error: the status is 0 and the cleared set flag
    // tells the caller that no direction was given.
    const int32_t other = 4;
    set = perPoint = 0;
    EXPECT_EQ(LBC_SET_VECTOR_DIR(&n, &other, &none, points, &tol, v, per, &set, &perPoint), 0);
    EXPECT_EQ(set, 0);
}

} // namespace
