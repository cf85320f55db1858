// Materials imported into a new database from the template, whose code
// tables of linearities, directionalities and constitutive models the
// import relies on, and read back.
#include "import/fake_family_items.h"
#include "import/fitting_names.h"
#include "import/import_test_log.h"

#include "db/fa/field/field_create.h"
#include "db/fa/mp/constitutive_models.h"
#include "db/fa/mp/material.h"
#include "db/fa/mp/material_prop_values.h"
#include "db/model_db_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

// Exports fake materials into a new database and reads back what was stored: the material row, its
// constitutive models with their options, and its property values. Most tests build a list of
// words, pass it to Export, which returns the id given by the database, and hand that id to the
// static readers. The words are told apart by name: some set the category, type, models or
// options, others become property values. The last part covers names too long for the database,
// where the names of all materials have to be announced before the first export. The material list
// lives outside the fixture and is reset around every test.
struct Stored
{
    int32_t category, linearity, directionality, type;
};

class MaterialExportTest : public SessionDbTest
{
protected:
    // The base class goes first because the lookups need the open database. If a code were missing
    // from the template, the asserts here would say so, instead of a later test failing in a less
    // obvious way.
    void SetUp() override
    {
        SessionDbTest::SetUp();
        DbFMaterialListReset();
        // The codes the import gives are in every new database.
        for (int16_t code : {1, 4, 5, 6})
        {
            KdbRef<MaterialLinearity> l;
            ASSERT_EQ(MaterialLinearity::lookup(l, code, Db::m_current), KdbResult::Success) << code;
        }
        for (int16_t code : {1, 2, 3, 4, 5})
        {
            KdbRef<MaterialDirectionality> d;
            ASSERT_EQ(MaterialDirectionality::lookup(d, code, Db::m_current), KdbResult::Success) << code;
        }
    }
    void TearDown() override
    {
        // Reset before the base class takes down the session, so that no material of this test is
        // still listed when the next one starts.
        DbFMaterialListReset();
        SessionDbTest::TearDown();
    }

    // The export returns 0 even when the creation fails, so the lookup by name is what shows that
    // the material exists. The caller's id 77 is arbitrary; the material must end up with the id
    // of the database.
    int32_t Export(const std::string& name, fake::Words words)
    {
        fake::Material material(77, name, std::move(words));
        EXPECT_EQ(material.ExportMaterials(&model_, out_.log), 0u);
        int32_t id = 0;
        EXPECT_EQ(DbFGetMaterialIdFromName(name.c_str(), &id), 0) << out_.text();
        // The caller's material learns the id that its properties name.
        EXPECT_EQ(material.givenId, id);
        return id;
    }
    static Stored Read(int32_t id)
    {
        // Zeroed first, so a failed read gives zeros and not leftover memory. The two buffer sizes
        // are passed along with the buffers.
        Stored s{};
        char name[32], description[64];
        int32_t hasValues = 0;
        EXPECT_EQ(DbFGetMaterial(id, sizeof name, name, &s.category, &s.linearity, &s.directionality,
                                 sizeof description, description, &s.type, &hasValues),
                  0);
        return s;
    }
    // Counts first to size the list, and skips the read when there is nothing to fetch. The models
    // keep the order in which the database returns them.
    static std::vector<int32_t> Models(int32_t id)
    {
        int32_t n = 0;
        DbCountMatlConstModelDefns(id, &n);
        std::vector<int32_t> models(static_cast<size_t>(n));
        if (n > 0)
            DbGetMatlConstModelDefns(id, models.data());
        return models;
    }
    // The options belong to a pair of material and model, so the material row is looked up first
    // and then forms part of the key. All five options are returned, including the zeros of unused
    // ones.
    static std::array<int32_t, 5> Options(int32_t id, int32_t model)
    {
        KdbRef<Material> material;
        EXPECT_EQ(Material::lookup(material, id, Db::m_current), KdbResult::Success);
        KdbRef<ConstitutiveModelsSpecified> specified;
        EXPECT_EQ(ConstitutiveModelsSpecified::lookup(specified, material, model, Db::m_current), KdbResult::Success)
            << model;
        return {specified.option1(), specified.option2(), specified.option3(), specified.option4(), specified.option5()};
    }
    struct Value
    {
        int32_t word, field;
        float value;
        bool operator==(const Value&) const = default;
    };
    // Word ids, field ids and values come back in three parallel arrays, which are joined here by
    // index. A failed read gives an empty list, the same as a material without values.
    static std::vector<Value> Values(int32_t id)
    {
        int32_t n = 0;
        DbCountMaterialPropValues(id, &n);
        std::vector<int32_t> words(static_cast<size_t>(n)), fields(static_cast<size_t>(n));
        std::vector<float> values(static_cast<size_t>(n));
        std::vector<Value> out;
        if (n > 0 && DbGetMaterialPropValues(id, words.data(), fields.data(), values.data()) == 0)
            for (int32_t i = 0; i < n; ++i)
                out.push_back(Value{words[i], fields[i], values[i]});
        return out;
    }

    fake::Model model_;
    TestLog out_;
};

TEST_F(MaterialExportTest, MaterialWithoutWordsIsAllOnesAndHasNoModels)
{
    int32_t id = Export("plain", {});
    ASSERT_NE(id, 0);
    Stored s = Read(id);
    EXPECT_EQ(s.category, 1);
    EXPECT_EQ(s.linearity, 1);
    EXPECT_EQ(s.directionality, 1);
    EXPECT_EQ(s.type, 1);
    EXPECT_TRUE(Models(id).empty());
    EXPECT_EQ(out_.text(), "");
}

TEST_F(MaterialExportTest, DatabaseGivesTheIdAndCategoryGivesTheDirectionality)
{
    // Category 4 is directionality 5 and 5 is 4; another leaves it at 1.
    const std::array<std::array<int32_t, 2>, 6> cases = {{{1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 4}, {7, 1}}};
    // A new database numbers its materials from 1 in order of creation, whatever id the caller
    // used, so the six cases must get 1 to 6.
    int32_t expectedId = 0;
    for (auto [category, directionality] : cases)
    {
        fake::Words words;
        words.push_back(fake::Word::Integer("MATERIALCATEGORY", category));
        int32_t id = Export("m" + std::to_string(category), std::move(words));
        EXPECT_EQ(id, ++expectedId);
        Stored s = Read(id);
        EXPECT_EQ(s.category, category);
        EXPECT_EQ(s.directionality, directionality) << category;
    }
}

TEST_F(MaterialExportTest, LastModelGivesTheLinearity)
{
    const std::array<std::array<int32_t, 2>, 5> cases = {{{5, 6}, {7, 5}, {11, 4}, {10, 1}, {1, 1}}};
    for (auto [model, linearity] : cases)
    {
        fake::Words words;
        // Every case starts with model 7, which alone would give linearity 5. Models 10 and 1 must
        // bring it back to 1, so the last model replaces the earlier result even when its own is
        // the default.
        words.push_back(fake::Word::Integer("MATERIALMODEL", 7));
        words.push_back(fake::Word::Integer("MATERIALMODEL", model));
        // Type 0 is given on purpose: a material without this word is stored with type 1, so
        // reading 0 shows that the word was used.
        words.push_back(fake::Word::Integer("MATERIALTYPE", 0));
        int32_t id = Export("m" + std::to_string(model), std::move(words));
        EXPECT_EQ(Read(id).linearity, linearity) << model;
        EXPECT_EQ(Read(id).type, 0);
    }
}

TEST_F(MaterialExportTest, SixOptionWordsAndTwoModelsGiveTheSecondModelTheSixthWord)
{
    fake::Words words;
    words.push_back(fake::Word::Integer("MATERIALMODEL", 1));
    for (int option = 11; option <= 16; ++option)
        words.push_back(fake::Word::Integer("MATERIALOPTION", option));
    // The second model comes after all the option words, yet receives one of them. Options are
    // dealt out by count, five to a model: 11 to 15 go to model 1 and 16 to model 5, whose other
    // four stay 0. The position of a word among the models does not matter.
    words.push_back(fake::Word::Integer("MATERIALMODEL", 5));
    int32_t id = Export("steel", std::move(words));
    EXPECT_EQ(Models(id), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(Options(id, 1), (std::array<int32_t, 5>{11, 12, 13, 14, 15}));
    EXPECT_EQ(Options(id, 5), (std::array<int32_t, 5>{16, 0, 0, 0, 0}));
    EXPECT_EQ(out_.text(), "");
}

// Four models and fifteen option words fill the lists; what comes after is
// logged and left out, never written past them.
TEST_F(MaterialExportTest, ModelsAndOptionsBeyondTheListsAreLoggedAndLeftOut)
{
    fake::Words words;
    // Model 11 is the fifth and is left out. On its own it would give linearity 4, so the 1 read
    // at the end comes from model 10, the last one kept.
    for (int32_t model : {1, 5, 7, 10, 11})
        words.push_back(fake::Word::Integer("MATERIALMODEL", model));
    for (int option = 1; option <= 16; ++option)
        words.push_back(fake::Word::Integer("MATERIALOPTION", option));
    int32_t id = Export("full", std::move(words));
    EXPECT_EQ(Models(id), (std::vector<int32_t>{1, 5, 7, 10}));
    // Fifteen words serve three models with five each, so the third, model 7, has 11 to 15. The
    // fourth has no five of its own left and is stored with the same ones as the third.
    EXPECT_EQ(Options(id, 7), (std::array<int32_t, 5>{11, 12, 13, 14, 15}));
    EXPECT_EQ(Options(id, 10), (std::array<int32_t, 5>{11, 12, 13, 14, 15}));
    EXPECT_EQ(out_.lines(), (std::vector<std::string>{
                                "ERROR - CFMMaterial::ExportMaterials() - : ",
                                "Material full: more than 4 constitutive models; model 11 is left out.",
                                "ERROR - CFMMaterial::ExportMaterials() - : ",
                                "Material full: more than 15 option words; option 16 is left out."}));
    // The linearity follows only the models kept.
    EXPECT_EQ(Read(id).linearity, 1);
}

TEST_F(MaterialExportTest, RealWordsOfZeroAreNotStoredAndOtherWordsAlwaysAre)
{
    const float x[2] = {0, 1}, zero[1] = {0}, v[2] = {1, 2};
    int32_t field = 0;
    // The field is made first because the density word needs the id of an existing one. The counts
    // 2, 1, 1 before the arrays match the lengths of x and of the two uses of zero.
    ASSERT_EQ(DbFCreateField(&field, "curve", 1, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, "", "", "", 0, 2, 1,
                             1, x, zero, zero, v),
              0);
    fake::Words words;
    words.push_back(fake::Word::Real("Elastic Modulus", 210000.3, 2));
    words.push_back(fake::Word::Real("Poisson Ratio", 0.0, 5));
    words.push_back(fake::Word::Field("Density", field, 16));
    words.push_back(fake::Word::Integer("MATERIALCATEGORY", 1));
    // A word of another type has no value of its own: it stores 0.0.
    words.push_back(fake::Word::Integer("Layers", 4, 30));
    int32_t id = Export("steel", std::move(words));
    // Three of the five words are stored. The zero Poisson ratio is dropped, and the category goes
    // to the material row. The density keeps its field id beside a value of 0.0, so a zero in this
    // column does not mean that the word is empty. The modulus is compared as a float, since
    // 210000.3 is rounded when stored.
    EXPECT_EQ(Values(id), (std::vector<Value>{{2, 0, 210000.3f}, {16, field, 0.0f}, {30, 0, 0.0f}}));
}

TEST_F(MaterialExportTest, ARealWordBeyondSinglePrecisionIsRefusedAndTheOthersAreStored)
{
    fake::Words words;
    // The largest single precision number is about 3.4e38. The first value is far above it, while
    // -3.5e38 lies just below the negative limit, so the check has to cover both signs and not
    // only huge numbers.
    words.push_back(fake::Word::Real("Elastic Modulus", 1.7e308, 2));
    words.push_back(fake::Word::Real("Poisson Ratio", 0.3, 5));
    words.push_back(fake::Word::Real("Density", -3.5e38, 16));
    int32_t id = Export("steel", std::move(words));
    // Only the ratio, which stands between the two refused words, is stored: a refusal skips one
    // word and neither ends the loop nor undoes the material.
    EXPECT_EQ(Values(id), (std::vector<Value>{{5, 0, 0.3f}}));
    EXPECT_EQ(out_.lines(), (std::vector<std::string>{
                                "Error in creating material steel word 2: the value 1.7e+308 does not fit single "
                                "precision",
                                "Error in creating material steel word 16: the value -3.5e+38 does not fit single "
                                "precision"}));
}

TEST_F(MaterialExportTest, FailedCreationIsLoggedAndTheImportGoesOn)
{
    Export("steel", {});
    fake::Words words;
    words.push_back(fake::Word::Real("Density", 7.85e-9, 16));
    // Same name as the first material but with a word of its own. After the failure the export
    // still returns 0, so the caller learns of it only from the log and from the id, which stays
    // 0.
    fake::Material again(3, "steel", std::move(words));
    EXPECT_EQ(again.ExportMaterials(&model_, out_.log), 0u);
    ASSERT_FALSE(out_.lines().empty());
    // Only the first line is compared; the test leaves open whether more follow.
    EXPECT_EQ(out_.lines()[0], " DbFCreateMaterial Failed with Code \t13000004");
    EXPECT_EQ(again.givenId, 0);
}

// The database looks a material up by 31 characters of its name: one of a
// longer name is stored under a name of its own that fits, its description
// the reader's name, and the log says which.
const std::string kLongMaterial = "Material_with_a_long_name_number_one";
// Both names have 36 characters and agree in the first 33, so cutting them to 31 gives the same
// text for both.
const std::string kLongMaterialToo = "Material_with_a_long_name_number_two";
const std::string kMaterialCut = kLongMaterial.substr(0, 31);
// The suffix takes the place of the last two characters: 29 + 2 = 31, so the second name still
// fits. It depends on the strings above, which are initialized first because they are defined
// earlier in the same source.
const std::string kMaterialSecond = kLongMaterial.substr(0, 29) + "~2";

// One case of the naming table. Every name in materials needs an entry in stored, because the test
// reads the map with at(), which throws for a name it does not find.
struct MaterialNaming
{
    const char* what;
    std::vector<std::string> before;                      // the database's materials
    std::vector<std::string> materials;                   // the reader's, in turn
    std::map<std::string, std::string> stored;            // reader's name to the stored one
};

// GoogleTest finds this function by its argument type and uses it to print the parameter. Without
// it a failing case would show the bytes of the struct instead of its description.
void PrintTo(const MaterialNaming& c, std::ostream* out) { *out << c.what; }

// The last row is the least obvious one. The short name comes second in the import, yet it keeps
// its own spelling and the long name before it gets the "~2". That works only because the names of
// the whole import are known before the first material is stored.
const MaterialNaming kMaterialNamings[] = {
    {"a name that fits", {}, {"STEEL"}, {{"STEEL", "STEEL"}}},
    {"a long name", {}, {kLongMaterial}, {{kLongMaterial, kMaterialCut}}},
    {"two long names of one start", {}, {kLongMaterial, kLongMaterialToo},
     {{kLongMaterial, kMaterialCut}, {kLongMaterialToo, kMaterialSecond}}},
    {"a long name whose start a material of the database has", {kMaterialCut}, {kLongMaterial},
     {{kLongMaterial, kMaterialSecond}}},
    {"a long name whose start a later material of the import has", {}, {kLongMaterial, kMaterialCut},
     {{kLongMaterial, kMaterialSecond}, {kMaterialCut, kMaterialCut}}},
};

class LongMaterialNames : public MaterialExportTest, public testing::WithParamInterface<MaterialNaming>
{
};

TEST_P(LongMaterialNames, EachMaterialIsStoredUnderANameThatFindsIt)
{
    const MaterialNaming& c = GetParam();
    // The caller's ids are not the database's.
    int32_t next = 70;
    // These stand for materials already in the database. They are exported before any names are
    // announced, and their names have at most 31 characters, so they are stored unchanged.
    for (const std::string& name : c.before)
    {
        fake::Material material(next++, name, {});
        ASSERT_EQ(material.ExportMaterials(&model_, out_.log), 0u);
    }
    // The pointers in items refer to materials owned by this vector. Since each one is allocated
    // separately, they stay valid while the vector grows.
    std::vector<std::unique_ptr<fake::Material>> materials;
    std::vector<IFMMaterial*> items;
    for (const std::string& name : c.materials)
    {
        materials.push_back(std::make_unique<fake::Material>(next++, name, fake::Words{}));
        items.push_back(materials.back().get());
    }
    // The order matters: forget what an earlier import left, announce all names of this one, then
    // export. The second call after the loop keeps these names from reaching the next case, as
    // they are held outside the fixture.
    ImportForgetLongNames();
    ImportKeepMaterialNames(items.data(), static_cast<int32_t>(items.size()));
    for (auto& material : materials)
        EXPECT_EQ(material->ExportMaterials(&model_, out_.log), 0u);
    ImportForgetLongNames();
    for (size_t i = 0; i < c.materials.size(); ++i)
    {
        const std::string& name = c.materials[i];
        const std::string& stored = c.stored.at(name);
        int32_t id = 0;
        ASSERT_EQ(DbFGetMaterialIdFromName(stored.c_str(), &id), 0) << stored << "\n" << out_.text();
        EXPECT_EQ(materials[i]->givenId, id) << name;
        char description[64] = {};
        char storedName[32] = {};
        int32_t category = 0, linearity = 0, directionality = 0, type = 0, hasValues = 0;
        ASSERT_EQ(DbFGetMaterial(id, sizeof storedName, storedName, &category, &linearity, &directionality,
                                 sizeof description, description, &type, &hasValues),
                  0);
        // The buffer of 64 has room for the 36 characters of a long name, so the description shows
        // the reader's name in full even where the stored one was cut.
        EXPECT_EQ(std::string(description), name);
        // Compared with a condition instead of expected outright: the warning must be there when
        // the name was changed and must be missing when it was kept.
        EXPECT_EQ(out_.has("WARNING: Material name " + name + " is longer than the 31 characters a material name "
                           "has; it is stored as " + stored + "."),
                  stored != name)
            << out_.text();
    }
}

// Each of the five rows runs as a test of its own with a new fixture, so the materials of one case
// do not take names from the next.
INSTANTIATE_TEST_SUITE_P(Table, LongMaterialNames, testing::ValuesIn(kMaterialNamings));

} // namespace
