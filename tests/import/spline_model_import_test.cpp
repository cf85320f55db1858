// Whole imports of a reader's model of spline curves and NURBS surfaces
// through the entry object: the log's counts, and what the database holds
// under the labels handed back.
#include "feak7/import_entry.h"
#include "import/import_test_log.h"
#include "import/stored_geometry.h"
#include "support/output_capture.h"
#include "support/spline_model.h"

#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using fakegeo::SplineModel;
using storedgeo::CurveType;
using storedgeo::Edges;
using storedgeo::SurfaceType;

class SplineModelImport : public testing::Test
{
protected:
    void SetUp() override { DbInitProductIdentity(); }
    void TearDown() override
    {
        if (DbIsOpen())
            DbCloseDatabase();
    }

    // Imports the model made for the database path, then opens the database.
    template <typename Make>
    std::unique_ptr<SplineModel> Import(Make make)
    {
        const std::string path = dir_.file("geometry.db");
        EXPECT_EQ(DbCreateFromTemplate(path.c_str()), 0);
        std::unique_ptr<SplineModel> model = make(path);
        CK7fea entry;
        IFMFeaModel* target = nullptr;
        EXPECT_EQ(entry.CreateObject(&target), 0);
        std::string log = out_.path();
        out_.log.close();
        EXPECT_EQ(entry.ReadFeaModel(model.get(), log.data()), 0) << out_.text();
        EXPECT_EQ(DbOpenDatabase(path.c_str()), 0);
        return model;
    }
    void ExpectClean()
    {
        EXPECT_TRUE(out_.has("Translation Is Completed Successfully.")) << out_.text();
        EXPECT_EQ(out_.text().find("Error in creating"), std::string::npos) << out_.text();
        EXPECT_EQ(out_.text().find("ERROR"), std::string::npos) << out_.text();
    }

    f7test::OutputCapture capture_;
    TempDir dir_;
    TestLog out_;
};

TEST_F(SplineModelImport, SampleModelIsCountedAndStoredUnderItsLabels)
{
    auto model = Import([](const std::string& path) { return SplineModel::Sample(path); });
    for (const char* line : {"Total 1 Spline Curves(s) To Be Exported.",
                             "Export of Spline Curves Complete.",
                             "Total 3 Nurb Surface(s) To Be Exported. ",
                             "Export of Nurb Surfaces Complete."})
        EXPECT_TRUE(out_.has(line)) << line << "\n" << out_.text();
    ExpectClean();

    EXPECT_EQ(CurveType(model->curves[0]->label), 102);
    const auto& s = model->surfaces;
    EXPECT_EQ(SurfaceType(s[0]->label), 1022);
    EXPECT_EQ(SurfaceType(s[1]->label), 1022);
    EXPECT_EQ(SurfaceType(s[2]->label), 1002);
    EXPECT_EQ((std::set<int>{s[0]->label, s[1]->label, s[2]->label}).size(), 3u);
    // Edge 2 (u = 1) of the first patch is edge 0 of the second.
    const std::vector<int32_t> a = Edges(s[0]->label), b = Edges(s[1]->label);
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(a[2], b[0]);
    EXPECT_EQ(std::count(a.begin(), a.end(), b[0]), 1);

    // The hole is drawn in the outer boundary's sense: each of its curves
    // came back reversed, the outer ones untouched.
    for (size_t i = 0; i < model->trims.size(); ++i)
        EXPECT_EQ(model->trims[i]->reversals, i < 4 ? 0 : 1) << i;
}

// Every pair of side-by-side patches shares one boundary curve and no
// other pair shares any: a grid of n x n has 2 n (n + 1) curves.
TEST_F(SplineModelImport, PatchGridSharesTheEdgesOfNeighboursOnly)
{
    constexpr int n = 3;
    auto model = Import([](const std::string& path) { return SplineModel::PatchGrid(n, path); });
    EXPECT_TRUE(out_.has("Total 9 Nurb Surface(s) To Be Exported. ")) << out_.text();
    EXPECT_TRUE(out_.has("Total 0 Spline Curves(s) To Be Exported.")) << out_.text();
    ExpectClean();

    std::vector<std::set<int32_t>> edges;
    std::set<int32_t> all;
    for (const auto& patch : model->surfaces)
    {
        ASSERT_EQ(SurfaceType(patch->label), 1022);
        const std::vector<int32_t> e = Edges(patch->label);
        ASSERT_EQ(e.size(), 4u);
        edges.emplace_back(e.begin(), e.end());
        all.insert(e.begin(), e.end());
    }
    EXPECT_EQ(all.size(), size_t(2 * n * (n + 1)));
    for (int p = 0; p < n * n; ++p)
        for (int q = p + 1; q < n * n; ++q)
        {
            const int di = std::abs(p % n - q % n), dj = std::abs(p / n - q / n);
            std::vector<int32_t> common;
            std::set_intersection(edges[p].begin(), edges[p].end(), edges[q].begin(),
                                  edges[q].end(), std::back_inserter(common));
            EXPECT_EQ(common.size(), di + dj == 1 ? 1u : 0u) << p << " " << q;
        }
}

// A net of order 11 has no faster form of its own: the builder's refit
// replaces it, and the room the import gives the builder holds the refit.
TEST_F(SplineModelImport, HighOrderPatchIsStoredInTheRefitForm)
{
    auto model = Import([](const std::string& path) {
        auto m = std::make_unique<SplineModel>(path);
        m->surfaces.push_back(std::make_unique<fakegeo::SurfaceItem>(12, 11));
        return m;
    });
    ExpectClean();
    EXPECT_EQ(SurfaceType(model->surfaces[0]->label), 1003);
}

} // namespace
