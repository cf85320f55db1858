// Laminates of the caller's model imported into a new database from the
// template: ply materials found by name, the offset handed over as text,
// and failures that come back as the result.
#include "import/fake_family_items.h"
#include "import/fitting_names.h"
#include "import/import_test_log.h"

#include "db/fa/mp/laminate.h"
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "db/model_db_fixture.h"
#include "materials/util/work_array_stacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class Ply : public CFMLamPly
{
public:
    Ply(int id, std::string material, double thickness, double angle)
        : id_(id), material_(std::move(material)), thickness_(thickness), angle_(angle)
    {
    }
    unsigned int GetMatId(int* id) override { *id = id_; return 0; }
    unsigned int GetOrientation(double* angle) override { *angle = angle_; return 0; }
    unsigned int GetThickness(double* thickness) override { *thickness = thickness_; return 0; }
    unsigned int GetLayerName(int*, char* name) override { fake::CopyName(name, material_.c_str()); return 0; }

private:
    int id_;
    std::string material_;
    double thickness_, angle_;
};

class PlySequence : public CFMLamPlySeq
{
public:
    PlySequence(std::string name, std::vector<Ply*> plies, double offset)
        : count_(static_cast<int>(plies.size())), name_(std::move(name)), plies_(std::move(plies)), offset_(offset)
    {
    }
    unsigned int EnumPlies(IFMLamPly** out) override
    {
        for (size_t i = 0; i < plies_.size(); ++i)
            out[i] = plies_[i];
        return 0;
    }
    unsigned int GetName(char* name) override { fake::CopyName(name, name_.c_str()); return 0; }
    unsigned int GetNumPlies(int* n) override { *n = count_; return 0; }
    unsigned int GetOffSet(double* offset) override { *offset = offset_; return 0; }

    int count_;

private:
    std::string name_;
    std::vector<Ply*> plies_;
    double offset_;
};

class CompositeExportTest : public SessionDbTest
{
protected:
    void SetUp() override
    {
        SessionDbTest::SetUp();
        DbFMaterialListReset();
    }
    void TearDown() override
    {
        EXPECT_EQ(workArrayStackDepth(), 0);
        DbFMaterialListReset();
        SessionDbTest::TearDown();
    }
    // A lamina as the reader gives it: category 5 (2D orthotropic), linear
    // elastic.
    void Lamina(const std::string& name)
    {
        fake::Words words;
        words.push_back(fake::Word::Integer("MATERIALCATEGORY", 5));
        words.push_back(fake::Word::Integer("MATERIALTYPE", 0));
        words.push_back(fake::Word::Integer("MATERIALMODEL", 1));
        const std::pair<int, double> values[] = {{2, 181000}, {3, 10300}, {5, 0.28}, {8, 7170}, {9, 6200}, {10, 7170}};
        for (auto [word, value] : values)
            words.push_back(fake::Word::Real("w" + std::to_string(word), value, word));
        fake::Material material(1, name, std::move(words));
        fake::Model model;
        ASSERT_EQ(material.ExportMaterials(&model, out_.log), 0u);
    }
    static float Word(const char* material, int32_t word)
    {
        int32_t id = 0;
        float v = 0;
        int32_t field = 0;
        if (DbFGetMaterialIdFromName(material, &id) != 0 || DbGetMatlPropValByPropWord(id, word, &v, &field) != 0)
            return std::nanf("");
        return v;
    }
    TestLog out_;
};

TEST_F(CompositeExportTest, PlyMaterialsAreFoundByNameAndTheOffsetIsKept)
{
    Lamina("CFRP");
    Ply a(77, "CFRP", 0.125, 0), b(78, "CFRP", 0.125, 90);
    PlySequence laminate("PLATE", {&a, &b, &b, &a}, 0.0);
    EXPECT_EQ(laminate.ExportComposites(out_.log), 0u);
    EXPECT_EQ(out_.text(), "");
    // An offset of 0 is the text "0.000000", never a blank one.
    EXPECT_EQ(Word("PLATE", 41), 0.0f);
    EXPECT_EQ(Word("PLATE", 40), 4.0f);
    EXPECT_NEAR(Word("PLATE", 81), 48039.0f, 1.0f);
    int32_t id = 0, plies[1] = {};
    ASSERT_EQ(DbFGetMaterialIdFromName("PLATE", &id), 0);
    ASSERT_EQ(DbGetUniqueLamPliesByIds(id, 1, plies), 0);
    int32_t cfrp = 0;
    ASSERT_EQ(DbFGetMaterialIdFromName("CFRP", &cfrp), 0);
    EXPECT_EQ(plies[0], cfrp);

    // The same laminate again: the create is declined and the import says so.
    EXPECT_EQ(laminate.ExportComposites(out_.log), 1u);
}

TEST_F(CompositeExportTest, AnUnknownPlyMaterialNameSwitchesToTheCallersIds)
{
    Lamina("CFRP");
    int32_t cfrp = 0;
    ASSERT_EQ(DbFGetMaterialIdFromName("CFRP", &cfrp), 0);
    // The caller's ids name the lamina; one name is unknown.
    Ply a(cfrp, "CFRP", 0.2, 0), b(cfrp, "NO SUCH", 0.2, 45);
    PlySequence laminate("MIXED", {&a, &b}, -0.2);
    EXPECT_EQ(laminate.ExportComposites(out_.log), 0u);
    EXPECT_EQ(out_.text(),
              "Error: Material Id couldn't be retreived from the Material Database.\n"
              "If old translator is running, composite material export may not be successful.\n");
    EXPECT_FLOAT_EQ(Word("MIXED", 41), -0.2f);

    // Caller's ids that name nothing: the definition fails.
    Ply c(999, "NOPE", 0.2, 0);
    PlySequence bad("BAD", {&c}, 0.0);
    EXPECT_EQ(bad.ExportComposites(out_.log), 1u);
    EXPECT_TRUE(std::isnan(Word("BAD", 40)));
}

// A ply material and a laminate of names longer than the 31 characters
// the database looks a material up by: the ply finds the material stored
// for it by its id, and the laminate is stored under a name of its own.
TEST_F(CompositeExportTest, APlyOfALongMaterialNameFindsItsMaterialAndALongLaminateNameIsStoredApart)
{
    const std::string ply = "Carbon_fibre_ply_with_a_long_name_one";
    const std::string laminate = "Plate_elements_with_a_long_name_one";
    ImportForgetLongNames();
    Lamina(ply);
    int32_t stored = 0;
    ASSERT_EQ(DbFGetMaterialIdFromName(ply.substr(0, 31).c_str(), &stored), 0) << out_.text();
    // The caller's id names nothing: only the stored material can be found.
    Ply a(999, ply, 0.125, 0), b(999, ply, 0.125, 90);
    PlySequence plate(laminate, {&a, &b}, 0.0);
    EXPECT_EQ(plate.ExportComposites(out_.log), 0u) << out_.text();
    ImportForgetLongNames();
    EXPECT_EQ(out_.text().find("Error: Material Id"), std::string::npos) << out_.text();
    EXPECT_NE(out_.text().find("WARNING: Composite material name " + laminate + " is longer than the 31 characters "
                               "a material name has; it is stored as " + laminate.substr(0, 31) + ".\n"),
              std::string::npos)
        << out_.text();
    int32_t id = 0, plies[1] = {};
    ASSERT_EQ(DbFGetMaterialIdFromName(laminate.substr(0, 31).c_str(), &id), 0);
    ASSERT_EQ(DbGetUniqueLamPliesByIds(id, 1, plies), 0);
    EXPECT_EQ(plies[0], stored);
}

TEST_F(CompositeExportTest, ANegativePlyCountIsLoggedAndDefinesNothing)
{
    PlySequence laminate("NONE", {}, 0.0);
    laminate.count_ = -3;
    EXPECT_EQ(laminate.ExportComposites(out_.log), 1u);
    EXPECT_EQ(out_.text(), "ERROR - CFMLamPlySeq::ExportComposites() - : \n"
                           "Count of Plies = -3 is negative; taken as 0.\n"
                           "Composite material NONE could not be defined; it is not stored.\n");
}

// Plies beyond single precision: the laminate is named in the log, and
// nothing of it is stored.
TEST_F(CompositeExportTest, ALaminateBeyondSinglePrecisionIsNamedAndNotStored)
{
    Lamina("CFRP");
    const struct {
        double thickness, angle;
    } cases[] = {{1e20, 0}, {0.125, 1e300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.thickness << " " << c.angle);
        TestLog out;
        Ply a(1, "CFRP", c.thickness, c.angle), b(1, "CFRP", c.thickness, 0);
        PlySequence laminate("HUGE", {&a, &b}, 0.0);
        EXPECT_EQ(laminate.ExportComposites(out.log), 1u);
        EXPECT_EQ(out.text(), "Composite material HUGE could not be defined; it is not stored.\n");
        EXPECT_TRUE(std::isnan(Word("HUGE", 40)));
    }
}

} // namespace
