// The mesh utility entries on imported example models, with the property
// regions, values and laminates each test adds.
#include "elements/mesh/mesh_db_services.h"
#include "elements/mesh/mesh_utilities.h"
#include "feak7/elements.h"

#include "db/fa/ep/elem_props.h"
#include "db/fa/mp/laminate.h"
#include "db/fa/mp/material.h"
#include "db/fem/elem_topo_cache.h"
#include "db/fem/fem_create.h"
#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "support/k7import_run.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Calls the mesh utility entries on small models and checks the values, counts and statuses they
// deliver, and what a failing call leaves in the caller's arrays. The fixture runs the importer
// into its temporary directory, opens the resulting database and remembers the first region's id,
// type and options, which region() then reuses for new regions. A typical test creates regions,
// puts property values on them, and passes element ids to an entry that answers in the same order.
// Tests without the fixture either call the numeric helpers directly or open and close a database
// of their own.
constexpr float kPi = 3.14159265f;

class ImportedModel : public testing::Test {
protected:
    // An ASSERT leaves only this function, but a fatal failure during SetUp also makes the
    // framework skip the test body, so no test runs on a half-opened model.
    void open(const char* deck)
    {
        const std::string path = std::string(F7_SOURCE_DIR) + "/examples/" + deck;
        const std::string db = dir_.file("model.db");
        const K7importRun run = RunK7import(dir_, {path, db, dir_.file("import.log")});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        DbInitProductIdentity();
        ASSERT_EQ(DbOpenDatabase(db.c_str()), 0);
        int32_t count = 0;
        ASSERT_EQ(fcntrgid(&count), 0);
        ASSERT_GT(count, 0);
        std::vector<int32_t> ids(count);
        ASSERT_EQ(DbGetPhysPropRegionIds(count, ids.data()), 0);
        // Only the first region is kept as the pattern; the list needs at least one entry, which
        // the count check above ensures.
        imported_ = ids[0];
        char name[32] = {};
        ASSERT_EQ(fgtphyspropregion(imported_, name, &type_, &options_[0], &options_[1], &options_[2], &options_[3],
                                    &options_[4]),
                  0);
    }
    void TearDown() override
    {
        // Runs even when open() failed partway. It also runs before the fixture's members are
        // destroyed, so the database is closed while dir_ still exists.
        DbCloseDatabase();
        DbResetProductIdentity();
    }
    // A region like the imported one, holding the given elements.
    void region(int32_t id, std::vector<int32_t> elements)
    {
        // The create call takes the five options in another order than the read delivered them: 2,
        // 1, 3, 4, 0. Sorting these arguments by index would give the new region different options
        // from the imported one.
        ASSERT_EQ(DbFCreatePhysPropRegion(id, ("R" + std::to_string(id)).c_str(), type_, options_[2], options_[1],
                                          options_[3], options_[4], options_[0]),
                  0);
        for (int32_t e : elements) ASSERT_EQ(DbFAssociateElementToRegion(e, id), 0);
    }
    static void value(int32_t region, int32_t word, int32_t type, std::vector<float> reals, int32_t referenced = 0)
    {
        // The create call gets a pointer with no length, so the list is padded with zeros to three
        // floats: {30} goes in as 30, 0, 0 and an empty list as three zeros.
        reals.resize(3);
        ASSERT_EQ(DbFCreatePhysPropValue(region, word, referenced, type, 0, reals.data(), "", 0, 0, 0), 0);
    }
    // Triangle 17 on new nodes 26 to 28, first edge along x.
    static void triangle()
    {
        // The right angle sits at node 26, with legs of 100 along x and y. The triangle lies in
        // the xy plane, so the angle of an in-plane vector from x is also its angle from the first
        // edge.
        std::vector<int32_t> ids{26, 27, 28}, frames(3, 0);
        std::vector<float> xyz{500, 0, 0, 600, 0, 0, 500, 100, 0};
        int32_t failing = 0;
        ASSERT_EQ(DbFCreateNodes(3, frames.data(), frames.data(), xyz.data(), 1, ids.data(), &failing), 0);
        int32_t topology = 0;
        ASSERT_EQ(DbElemTopoIdByName("TRIA3", &topology), 0);
        int32_t id = 17, zero = 0;
        ASSERT_EQ(DbFCreateElems(1, 3, &topology, &zero, &zero, ids.data(), 1, &id, &failing), 0);
    }
    static int32_t material(const char* name, int32_t category = 1, int32_t type = 0)
    {
        int32_t id = 0;
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failed call the test goes on with whatever id holds, 0 unless the call set it.
        EXPECT_EQ(DbFCreateMaterial(name, name, category, 1, 1, type, &id), 0) << name;
        return id;
    }
    // Laminate "LAM" of plies "PLY_A" (30 degrees) and "PLY_B" (45), ply ids 1 and 2.
    int32_t laminate()
    {
        plyA_ = material("PLY_A");
        plyB_ = material("PLY_B");
        const int32_t id = material("LAM", kMaterialCategoryComposite, 1);
        // Names are packed without separators in blank-padded fields of 32 characters: 5 letters
        // and 27 blanks, so the second name starts at offset 32. A ply name of another length
        // needs its padding changed too.
        std::string names = std::string("PLY_A") + std::string(27, ' ') + "PLY_B" + std::string(27, ' ');
        const float t[2] = {0.1f, 0.1f}, o[2] = {30, 45};
        const int32_t plyIds[2] = {1, 2};
        EXPECT_EQ(DbSetCompLamLayers("LAM", 2, names.data(), t, o, 0, 0.0f, 0, plyIds), 0);
        return id;
    }

    TempDir dir_;
    // options_ is kept in the order the region read delivers it, not in the order the create call
    // wants.
    int32_t imported_ = 0, type_ = 0, options_[5] = {};
    int32_t plyA_ = 0, plyB_ = 0;
};

class ShellPlate : public ImportedModel {
protected:
    void SetUp() override { open("shell_plate.inp"); }
};
class Cantilever : public ImportedModel {
protected:
    void SetUp() override { open("cantilever.inp"); }
};

TEST_F(Cantilever, NextIdFollowsTheLargestRegion)
{
    region(7, {});
    region(12, {});
    int32_t next = 0;
    EXPECT_EQ(fem_u_next_id(&next), 0);
    // The gap between 7 and 12 is not filled. The imported id enters the maximum because the
    // import chooses it: with 1 the answer is 13, with 20 it would be 21.
    EXPECT_EQ(next, std::max(imported_, 12) + 1);
}

TEST(MeshNextId, ANewModelStartsAtOneAndRegionsCountFromTheLargest)
{
    TempDir dir;
    const std::string path = dir.file("new.db");
    DbInitProductIdentity();
    ASSERT_EQ(DbCreateFromTemplate(path.c_str()), 0);
    ASSERT_EQ(DbOpenDatabase(path.c_str()), 0);
    int32_t next = 0;
    EXPECT_EQ(fem_u_next_id(&next), 0);
    EXPECT_EQ(next, 1);
    DbCloseDatabase();
    DbResetProductIdentity();
}

TEST_F(Cantilever, TopologyDimensionOfTheRegionsElementType)
{
    int32_t typeId = 0, codeId = 0;
    ASSERT_EQ(fem_u_default_anal_ids(&typeId, &codeId), 0);
    int32_t dim = 0;
    EXPECT_EQ(fem_u_topology_dimension(&type_, &typeId, &codeId, &dim), 0);
    EXPECT_GE(dim, 1);
    EXPECT_LE(dim, 3);
    // Nothing selectable: nothing read, 3 kept.
    const int32_t none = 987654;
    // Cleared so that the 3 expected below has to come from this call and not from the one before.
    dim = 0;
    EXPECT_EQ(fem_u_topology_dimension(&none, &typeId, &codeId, &dim), 0);
    EXPECT_EQ(dim, 3);
}

TEST_F(Cantilever, ACountOfZeroWalksNothing)
{
    // The count goes in as the limit and comes back as the number found. With 0 the text is not
    // expanded, and the -5 shows that the array was not written. The length passed leaves out the
    // terminating null.
    int32_t count = 0, ids[1] = {-5};
    const char text[] = "Curve 1:3";
    EXPECT_EQ(fem_u_extract_unique_curve_ids(text, &count, ids, sizeof text - 1), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ids[0], -5);
}

TEST(MeshUniqueIds, RepeatsAndZerosGoFirstOccurrencesStay)
{
    struct Case {
        std::vector<int32_t> in, out;
    };
    // A zero is dropped only in the list that also holds repeats: 4, 0, 2 comes back whole, while
    // 4, 0, 4, 0 shrinks to 4.
    const Case cases[] = {{{5, 3, 5, 9, 3}, {5, 3, 9}}, {{4, 0, 2}, {4, 0, 2}}, {{4, 0, 4, 0}, {4}}, {{7}, {7}}};
    for (const Case& c : cases) {
        std::vector<int32_t> ids = c.in;
        int32_t n = static_cast<int32_t>(ids.size());
        FEM_U_UNIQUE_IDS(ids.data(), &n);
        ids.resize(n);
        EXPECT_EQ(ids, c.out);
    }
}

TEST_F(ShellPlate, ARealAngleIsReadOncePerRegion)
{
    region(40, {1, 2});
    value(40, 20, 1, {30});
    region(41, {3});
    // The ids are out of order and mix two regions, so each angle must land at the position of its
    // element: 2 and 1 get 30 degrees as 0.5235988 radians, and 3 gets 0.
    const int32_t ids[3] = {2, 3, 1}, n = 3;
    float angles[3] = {-1, -1, -1};
    EXPECT_EQ(fem_u_elem_matl_orient(&n, ids, angles), 0);
    EXPECT_NEAR(angles[0], 0.5235988f, 1e-6f);
    EXPECT_FLOAT_EQ(angles[1], 0.0f);  // no property 20
    EXPECT_NEAR(angles[2], 0.5235988f, 1e-6f);
}

TEST_F(ShellPlate, AVectorIsMeasuredFromTheFirstEdge)
{
    triangle();
    struct Case {
        std::vector<float> v;
        float angle;
    };
    const Case cases[] = {{{1, 0, 0}, 0.0f}, {{0, 1, 0}, kPi / 2}, {{1, 1, 0}, kPi / 4}};
    int32_t id = 50;
    for (const Case& c : cases) {
        // Each case puts both elements into a new region, so the angle must follow the latest
        // association: 0, then a quarter turn, then an eighth for (1, 1, 0).
        region(id, {17, 6});
        value(id, 20, 2, c.v);
        const int32_t ids[2] = {17, 6}, n = 2;
        float angles[2] = {-9, -9};
        EXPECT_EQ(fem_u_elem_matl_orient(&n, ids, angles), 0) << c.v[1];
        EXPECT_NEAR(angles[0], c.angle, 1e-5f) << "triangle " << c.v[1];
        EXPECT_NEAR(angles[1], c.angle, 1e-5f) << "quadrilateral " << c.v[1];
        ++id;
    }
}

TEST_F(ShellPlate, AVectorAlongTheNormalFailsAndDeliversNothing)
{
    region(60, {1, 2});
    // The vector is perpendicular to the plate and has no part in its plane, so there is no
    // direction to measure. The -9 values show that neither element's angle was written.
    value(60, 20, 2, {0, 0, 1});
    const int32_t ids[2] = {1, 2}, n = 2;
    float angles[2] = {-9, -9};
    EXPECT_EQ(fem_u_elem_matl_orient(&n, ids, angles), -1);
    EXPECT_FLOAT_EQ(angles[0], -9);
    EXPECT_FLOAT_EQ(angles[1], -9);
}

TEST(MeshElemAngle, NoLengthAndNormalVectorsFail)
{
    const float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, edge[3] = {1, 0, 0}, zeroEdge[3] = {};
    const int32_t tri = 3, quad = 4;
    float angle = 7;
    // The normal vector has length 2 and y length 3, so the results cannot depend on unit-length
    // input.
    const float none[3] = {}, normal[3] = {0, 0, 2}, y[3] = {0, 3, 0};
    EXPECT_EQ(FEM_U_ELEM_ANGLE(none, axes, &tri, edge, &angle), -1);
    EXPECT_EQ(FEM_U_ELEM_ANGLE(normal, axes, &quad, edge, &angle), -1);
    EXPECT_FLOAT_EQ(angle, 7);
    // A quadrilateral's edge without length: reported, nothing to measure from.
    EXPECT_NE(FEM_U_ELEM_ANGLE(y, axes, &quad, zeroEdge, &angle), 0);
}

TEST_F(ShellPlate, ALaminateBringsItsLayerMaterials)
{
    const int32_t lam = laminate();
    region(70, {1, 2});
    // The material travels in the referenced id, not in the reals, which stay zero.
    value(70, 13, 5, {}, lam);
    const int32_t ids[2] = {1, 2}, n = 2;
    // Capacity counts pairs of element and material, so 12 pairs need 24 integers. Six come back:
    // two elements, each with the laminate and its two plies.
    int32_t pairs[24] = {}, count = 0, capacity = 12;
    ASSERT_EQ(fem_u_elem_materials(&n, ids, &capacity, &count, pairs), 0);
    ASSERT_EQ(count, 6);
    std::vector<int32_t> mats{lam, plyA_, plyB_};
    std::sort(mats.begin(), mats.end());
    std::vector<std::pair<int32_t, int32_t>> got, want;
    for (int32_t i = 0; i < count; ++i) got.emplace_back(pairs[2 * i], pairs[2 * i + 1]);
    for (int32_t e : {1, 2})
        for (int32_t m : mats) want.emplace_back(e, m);
    // Both lists end up in ascending pair order, so the test does not fix the order in which the
    // entry delivers them.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);

    // One pair short of the six this region needs: it is refused whole and the count stays 0.
    capacity = 5;
    count = 0;
    EXPECT_EQ(fem_u_elem_materials(&n, ids, &capacity, &count, pairs), -1);
    EXPECT_EQ(count, 0);
}

TEST_F(ShellPlate, PairsOfEarlierRegionsStayWhenTheArrayIsFull)
{
    const int32_t lam = laminate();
    region(70, {1});
    value(70, 13, 5, {}, plyA_);
    region(71, {2});
    value(71, 13, 5, {}, lam);
    const int32_t ids[2] = {1, 2}, n = 2;
    // Region 70 takes one pair and region 71 needs three, making four against room for three. The
    // call fails, but the pair already stored and its count remain.
    int32_t pairs[8] = {}, count = 0, capacity = 3;
    EXPECT_EQ(fem_u_elem_materials(&n, ids, &capacity, &count, pairs), -1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(pairs[0], 1);
    EXPECT_EQ(pairs[1], plyA_);
}

TEST_F(ShellPlate, LayerAngles)
{
    const int32_t lam = laminate();
    region(80, {1, 2});
    value(80, 13, 5, {}, lam);
    const int32_t ids[2] = {1, 2}, n = 2;
    {
        // The capture lives only in this block, so messages of the failing call further down are
        // not collected.
        f7test::OutputCapture capture(f7test::OutputCapture::kLines | f7test::OutputCapture::kPrompt);
        const int32_t layer = 2;
        float angles[2] = {};
        EXPECT_EQ(fem_u_elem_ply_angles(&n, &layer, ids, angles), 0);
        EXPECT_NEAR(angles[0], 45 * 0.017453292f, 1e-6f);
        EXPECT_NEAR(angles[1], 45 * 0.017453292f, 1e-6f);
        int32_t shown = 0;
        // The comparison adds 1 for each matching prompt. One is expected for the whole call,
        // although two elements are asked for.
        for (const auto& call : capture.callsOf(f7test::Hook::Prompt)) shown += call.kind == 29005010;
        EXPECT_EQ(shown, 1);  // layer 2 is both a ply id and a layer number
    }
    // The laminate has two plies, so 3 matches neither a ply id nor a layer number.
    const int32_t missing = 3;
    float angles[2] = {-9, -9};
    EXPECT_NE(fem_u_elem_ply_angles(&n, &missing, ids, angles), 0);
    EXPECT_FLOAT_EQ(angles[0], -9);
}

} // namespace
