// Vectors between frames and the global system, points into a frame, and
// constrained-direction sets seen from another frame, on frames of a model
// database.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "db/geometry/coord/coordinate_frames.h"
#include "db/model_db_fixture.h"
#include "femeval/vector_frames.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"

namespace {

const float kUnset = std::bit_cast<float>(UnsetMarker);

bool isUnset(float w)
{
    return std::bit_cast<int32_t>(w) == UnsetMarker;
}

class VectorFramesTest : public SessionDbTest {
protected:
    // A frame of the type turned by degrees about z, at the origin given.
    int32_t frame(int32_t type, float degrees, std::vector<float> origin = {0, 0, 0})
    {
        const float a = degrees * float(M_PI / 180.0);
        const float axes[9] = {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1};
        int32_t label = 0, next = 0;
        EXPECT_EQ(DbFCreateCoordinateFrame(&label, type, origin.data(), axes, &next), 0);
        return label;
    }
    static void expectNear3(const float* v, float x, float y, float z)
    {
        EXPECT_NEAR(v[0], x, 2e-6f);
        EXPECT_NEAR(v[1], y, 2e-6f);
        EXPECT_NEAR(v[2], z, 2e-6f);
    }
};

TEST_F(VectorFramesTest, CylindricalComponentsBecomeGlobalAndBack)
{
    const int32_t cyl = frame(2, 0.0f);
    const int32_t n = 2;
    // A radial vector at a point on the frame's y axis, a tangential one at (3, 3, 1).
    const float points[6] = {0.0f, 2.0f, 0.0f, 3.0f, 3.0f, 1.0f};
    float v[6] = {1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f};
    ASSERT_EQ(LBC_VEC_LOCAL_TO_GLOBAL(&cyl, &n, points, v), 0);
    expectNear3(v, 0.0f, 1.0f, 0.0f);
    expectNear3(v + 3, -float(M_SQRT2), float(M_SQRT2), 0.0f);
    ASSERT_EQ(LBC_VEC_GLOBAL_TO_LOCAL(&cyl, &n, points, v), 0);
    expectNear3(v, 1.0f, 0.0f, 0.0f);
    expectNear3(v + 3, 0.0f, 2.0f, 0.0f);

    // A turned and moved spherical frame: the round trip keeps the vector.
    const int32_t sph = frame(3, 30.0f, {1.0f, -1.0f, 2.0f});
    const int32_t one = 1;
    const float at[3] = {2.0f, 0.5f, 4.0f};
    float w[3] = {0.3f, -1.2f, 0.8f};
    ASSERT_EQ(LBC_VEC_LOCAL_TO_GLOBAL(&sph, &one, at, w), 0);
    EXPECT_NEAR(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]), std::sqrt(0.09f + 1.44f + 0.64f), 1e-5f);
    ASSERT_EQ(LBC_VEC_GLOBAL_TO_LOCAL(&sph, &one, at, w), 0);
    EXPECT_NEAR(w[0], 0.3f, 1e-5f);
    EXPECT_NEAR(w[1], -1.2f, 1e-5f);
    EXPECT_NEAR(w[2], 0.8f, 1e-5f);
}

TEST_F(VectorFramesTest, OneVectorWithTheFrameGiven)
{
    // A rectangular frame turned 90 degrees about z: its x axis is global y.
    const int32_t type = 1;
    const float origin[3] = {5, 5, 5}, m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const float point[3] = {0, 0, 0};
    float v[3] = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(LBC_VEC_LOCAL_TO_GLOBAL_1(&type, origin, m, point, v), 0);
    expectNear3(v, -2.0f, 1.0f, 3.0f);
}

TEST_F(VectorFramesTest, FailuresAreReportedAndChangeNothing)
{
    const int32_t missing = 77, one = 1;
    const float point[3] = {1, 2, 3};
    float v[3] = {1, 2, 3};
    EXPECT_EQ(LBC_VEC_LOCAL_TO_GLOBAL(&missing, &one, point, v), -1);
    EXPECT_EQ(LBC_VEC_GLOBAL_TO_LOCAL(&missing, &one, point, v), -1);
    expectNear3(v, 1, 2, 3);
    EXPECT_FALSE(messages().empty());

    const int32_t cyl = frame(2, 0.0f);
    const size_t before = messages().size();
    MemWordPoolRefuseNext(1);
    EXPECT_EQ(LBC_VEC_LOCAL_TO_GLOBAL(&cyl, &one, point, v), -1);
    MemWordPoolRefuseNext(0);
    EXPECT_GT(messages().size(), before);
    expectNear3(v, 1, 2, 3);
}

TEST_F(VectorFramesTest, PointsIntoAFrameWithAnglesInRadians)
{
    const int32_t cyl = frame(2, 90.0f, {1.0f, 0.0f, 0.0f});
    const int32_t n = 2;
    float points[6] = {1.0f, 2.0f, 4.0f, 0.0f, 0.0f, 0.0f};
    int32_t type = 0;
    ASSERT_EQ(FIELD_POINTS_TO_FRAME(&cyl, &type, &n, points), 0);
    EXPECT_EQ(type, 2);
    expectNear3(points, 2.0f, 0.0f, 4.0f);
    expectNear3(points + 3, 1.0f, float(M_PI / 2), 0.0f);

    const int32_t missing = 77;
    float kept[3] = {1, 2, 3};
    type = -1;
    EXPECT_EQ(FIELD_POINTS_TO_FRAME(&missing, &type, &n, kept), kDbNoSuchFrame);
    EXPECT_EQ(type, -1);
    expectNear3(kept, 1, 2, 3);
}

TEST_F(VectorFramesTest, DirectionSetsInAnotherFrame)
{
    const int32_t global = 0, turned90 = frame(1, 90.0f), turned45 = frame(1, 45.0f), missing = 77;
    const float point[3] = {1.0f, 1.0f, 0.0f};
    int32_t aligned = -1;

    float free[3] = {kUnset, 0.0f, 0.0f};
    ASSERT_EQ(LBC_DIR_FRAME_CHANGE(&turned90, &global, free, point, &aligned), 0);
    EXPECT_EQ(free[0], 0.0f);
    EXPECT_TRUE(isUnset(free[1]));
    EXPECT_EQ(free[2], 0.0f);
    EXPECT_EQ(aligned, 1);

    // From the turned frame to global: its free x axis is global y.
    float back[3] = {kUnset, 0.0f, 2.0f};
    ASSERT_EQ(LBC_DIR_FRAME_CHANGE(&global, &turned90, back, point, &aligned), 0);
    EXPECT_EQ(back[0], 0.0f);
    EXPECT_TRUE(isUnset(back[1]));
    EXPECT_FLOAT_EQ(back[2], 2.0f);
    EXPECT_EQ(aligned, 1);

    float mixed[3] = {kUnset, 5.0f, 0.0f};
    ASSERT_EQ(LBC_DIR_FRAME_CHANGE(&turned45, &global, mixed, point, &aligned), 0);
    EXPECT_EQ(aligned, 0);
    EXPECT_NEAR(mixed[0], 5.0f * float(M_SQRT1_2), 1e-5f);

    // The same frame, or nothing constrained nor free, is aligned as it is.
    float same[3] = {kUnset, 5.0f, 0.0f};
    ASSERT_EQ(LBC_DIR_FRAME_CHANGE(&turned45, &turned45, same, point, &aligned), 0);
    EXPECT_EQ(aligned, 1);
    EXPECT_EQ(same[1], 5.0f);
    float zeros[3] = {0.0f, 0.0f, 0.0f};
    aligned = -1;
    ASSERT_EQ(LBC_DIR_FRAME_CHANGE(&missing, &global, zeros, point, &aligned), 0);
    EXPECT_EQ(aligned, 1);

    float kept[3] = {kUnset, 1.0f, 0.0f};
    EXPECT_EQ(LBC_DIR_FRAME_CHANGE(&missing, &global, kept, point, &aligned), kDbNoSuchFrame);
    EXPECT_TRUE(isUnset(kept[0]));
}

} // namespace
