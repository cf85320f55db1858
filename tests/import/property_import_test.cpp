// Element properties: region names and options, values by word type, the
// material word and the members, by elements or by stored geometry.
#include "import/fake_load_db.h"
#include "import/fake_load_items.h"
#include "import/import_test_log.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A word with a fixed id, type and name. The factories fill one member of the value, and the type
// number tells the importer which member to read: here 3 and 9 to 11 go with reals, 4 with text,
// and 5, 7 and 8 with integers.
class Word : public CFMWordAndValue
{
public:
    static std::unique_ptr<Word> Real(int id, double v, unsigned type = 3, const char* name = "w")
    {
        auto w = std::make_unique<Word>(id, type, name);
        w->value_.dval = v;
        return w;
    }
    // The type has no default because integers of type 5, 7 and 8 end up in different fields of
    // the stored value.
    static std::unique_ptr<Word> Int(int id, int v, unsigned type, const char* name = "w")
    {
        auto w = std::make_unique<Word>(id, type, name);
        w->value_.ival = v;
        return w;
    }
    static std::unique_ptr<Word> Text(int id, const char* v)
    {
        auto w = std::make_unique<Word>(id, 4u, "w");
        // Copies without a length check, so the text and its terminator must fit the value's text
        // member.
        std::strcpy(w->value_.text, v);
        return w;
    }
    Word(int id, unsigned type, const char* name) : id_(id), type_(type), name_(name) {}
    unsigned int GetWordId(int* id) override { *id = id_; return 0; }
    unsigned int GetName(char* name) override { std::strcpy(name, name_.c_str()); return 0; }
    unsigned int GetWordType(unsigned* type) override { *type = type_; return 0; }
    unsigned int GetValue(UNIONDATATYPE* value) override { *value = value_; return 0; }

private:
    int id_;
    unsigned type_;
    std::string name_;
    UNIONDATATYPE value_{};
};

using Words = std::vector<std::unique_ptr<Word>>;

// Hands out borrowed pointers in list order; the caller's array must hold as many entries as
// GetNumWords reports. The order matters to the tests: a later option word overrides an earlier
// one, vector parts are gathered until their z word, and text carries on to following words.
void Fill(const Words& words, IFMWordAndValue** out)
{
    for (size_t i = 0; i < words.size(); ++i)
        out[i] = words[i].get();
}

class Section : public CFMSurfaceSection
{
public:
    Words words;
    unsigned int GetNumWords(int* n) override { *n = static_cast<int>(words.size()); return 0; }
    unsigned int EnumSurfaceSectionProperty(IFMWordAndValue** out) override { Fill(words, out); return 0; }
};

// The surface side of a property. The defaults stand for a section without a name and without a
// surface: with NoName the region is named by dimension and id, and with surface id -1 its members
// are elements.
class SurfacePart : public CFMSurfaceProperty
{
public:
    Section section;
    std::string name = "NoName";
    int surfaceId = -1;
    // The section stays a member of this part, so the pointer is valid as long as the property
    // lives and must not be deleted by the receiver.
    unsigned int GetSurfaceSections(IFMSurfaceSection** out) override { *out = &section; return 0; }
    unsigned int GetName(char* out) override { std::strcpy(out, name.c_str()); return 0; }
    unsigned int GetSurfaceId(int* id) override { *id = surfaceId; return 0; }
};

class CurveSection : public CFMCurveSection
{
public:
    Words words;
    unsigned int GetNumWords(int* n) override { *n = static_cast<int>(words.size()); return 0; }
    unsigned int EnumCurveSectionProperty(IFMWordAndValue** out) override { Fill(words, out); return 0; }
};

// Fills a single slot, so a curve property here has one interval with one section. The words of a
// 1D property are reached through both levels.
class Interval : public CFMCurveInterval
{
public:
    CurveSection section;
    unsigned int EnumCurveSections(IFMCurveSection** out) override { out[0] = &section; return 0; }
};

class CurvePart : public CFMCurveProperty
{
public:
    Interval interval;
    std::string name = "NoName";
    // A curve id alone does not switch the region to stored geometry; the section must also have a
    // name other than NoName.
    int curveId = -1;
    unsigned int EnumCurveInterval(IFMCurveInterval** out) override { out[0] = &interval; return 0; }
    unsigned int GetName(char* out) override { std::strcpy(out, name.c_str()); return 0; }
    unsigned int GetCurveId(int* id) override { *id = curveId; return 0; }
};

// Holds its words directly, with no section, name or geometry id in between. Most value tests use
// it for that reason, through 3D properties.
class VolumePart : public CFMVolumeProperty
{
public:
    Words words;
    unsigned int GetNumWords(int* n) override { *n = static_cast<int>(words.size()); return 0; }
    unsigned int EnumVolumeProperty(IFMWordAndValue** out) override { Fill(words, out); return 0; }
};

// Carries a surface, a curve and a volume part at once, whatever its dimension. The importer
// therefore has to choose by the dimension text that GetName returns, as asking for an interface
// succeeds for each of the three.
class Property : public CFMProperty
{
public:
    Property(int id, const char* dimension) : id_(id), dimension_(dimension) {}
    SurfacePart surface;
    CurvePart curve;
    VolumePart volume;
    unsigned int QueryInterface(int which, void** out) override
    {
        // The cast to the interface comes before the pointer is stored, because a void pointer
        // keeps no type and the address of a base can differ from that of the object. An unknown
        // request yields null, still with status 0.
        if (which == IFM_ID_SURFACE_PROPERTY)
            *out = static_cast<IFMSurfaceProperty*>(&surface);
        else if (which == IFM_ID_CURVE_PROPERTY)
            *out = static_cast<IFMCurveProperty*>(&curve);
        else if (which == IFM_ID_VOLUME_PROPERTY)
            *out = static_cast<IFMVolumeProperty*>(&volume);
        else
            *out = nullptr;
        return 0;
    }
    unsigned int GetId(int* id) override { *id = id_; return 0; }
    unsigned int GetName(char* name) override { std::strcpy(name, dimension_.c_str()); return 0; }

private:
    int id_;
    std::string dimension_;
};

class Material : public CFMMaterial
{
public:
    explicit Material(int id) : id_(id) {}
    unsigned int GetId(int* id) override { *id = id_; return 0; }

private:
    int id_;
};

class Laminate : public CFMLamPlySeq
{
public:
    explicit Laminate(int id) : id_(id) {}
    unsigned int GetId(int* id) override { *id = id_; return 0; }

private:
    int id_;
};

// An element with no nodes that returns the property, material and laminate it was given. The two
// GetMaterial overloads differ by the type of their argument, and either may yield null with
// status 0. The pointers are borrowed.
class PropElement : public fake::Element
{
public:
    PropElement(int id, IFMProperty* p, IFMMaterial* m, IFMLamPlySeq* l)
        : Element(id, 8, {}), property_(p), material_(m), laminate_(l)
    {
    }
    unsigned int GetProperty(IFMProperty** out) override { *out = property_; return 0; }
    unsigned int GetMaterial(IFMMaterial** out) override { *out = material_; return 0; }
    unsigned int GetMaterial(IFMLamPlySeq** out) override { *out = laminate_; return 0; }

private:
    IFMProperty* property_;
    IFMMaterial* material_;
    IFMLamPlySeq* laminate_;
};

class PropertyImportTest : public testing::Test
{
protected:
    // The fixture owns the property and the model gets a plain pointer. As each property is
    // allocated separately, the returned reference stays valid when later calls make the vector
    // grow.
    Property& Add(int id, const char* dimension)
    {
        properties.push_back(std::make_unique<Property>(id, dimension));
        model.properties.push_back(properties.back().get());
        return *properties.back();
    }
    void AddElement(int id, Property* p, IFMMaterial* m = nullptr, IFMLamPlySeq* l = nullptr)
    {
        model.elements.push_back(std::make_unique<PropElement>(id, p, m, l));
    }
    // Each export runs on a temporary CFMProperty, so what the tests see comes from the model, the
    // database and the log.
    unsigned int Export() { return CFMProperty().ExportProperties(&model, out.log); }
    // Collects the values of one region in the order they were stored. The pointers lead into
    // db.propValues, so call it after the export and not across another one.
    std::vector<const FakePropValue*> ValuesOf(int32_t region) const
    {
        std::vector<const FakePropValue*> values;
        for (const FakePropValue& v : db.propValues)
            if (v.region == region)
                values.push_back(&v);
        return values;
    }

    FakeLoadDb db;
    TestLog out;
    fake::LoadModel model;
    std::vector<std::unique_ptr<Property>> properties;
};

// With 4 as the highest id the three entries take 5, 6 and 7. The null entry uses up 6 and is
// counted in the total but makes no region. The names use the property's own id, hence 3D_3 for
// region 7.
TEST_F(PropertyImportTest, RegionsAreNumberedAfterTheHighestAndNamedByDimensionAndId)
{
    db.maxProperty = 4;
    Add(14, "2D");
    model.properties.push_back(nullptr);  // still takes a number
    Add(3, "3D");
    ASSERT_EQ(Export(), 0u);
    EXPECT_TRUE(out.has("Total 3 Propertie(s) To Be Exported. "));
    ASSERT_EQ(db.propRegions.size(), 2u);
    EXPECT_EQ(db.propRegions[0].id, 5);
    EXPECT_EQ(db.propRegions[0].name, "2D_14");
    EXPECT_EQ(db.propRegions[1].id, 7);
    EXPECT_EQ(db.propRegions[1].name, "3D_3");
}

// Traces both fallbacks. 2D_14 is taken, so region 5 becomes 2D_14_5. 3D_3 and also 3D_3_6 are
// taken, so region 6 gets a count that starts at 2: 3D_3_6_2. No failed creation may appear in the
// log, so a free name has to be found before the region is created.
TEST_F(PropertyImportTest, ANameTakenByAnEarlierImportGetsTheRegionsIdAndThenACount)
{
    db.maxProperty = 4;
    db.regionNames = {"2D_14", "3D_3", "3D_3_6"};
    Add(14, "2D");
    Add(3, "3D");
    ASSERT_EQ(Export(), 0u);
    ASSERT_EQ(db.propRegions.size(), 2u);
    EXPECT_EQ(db.propRegions[0].id, 5);
    EXPECT_EQ(db.propRegions[0].name, "2D_14_5");
    EXPECT_EQ(db.propRegions[1].id, 6);
    EXPECT_EQ(db.propRegions[1].name, "3D_3_6_2");
    EXPECT_FALSE(out.has(" DbFCreatePhysPropRegion failed with status 13000004"));
}

TEST_F(PropertyImportTest, NoPropertyLogsTheTotalOnly)
{
    ASSERT_EQ(Export(), 0u);
    EXPECT_TRUE(out.has("Total 0 Propertie(s) To Be Exported. "));
    // With no property to serve, the model's elements must not be read at all.
    EXPECT_EQ(model.elementEnumerations, 0);
}

TEST_F(PropertyImportTest, FailedHighestIdIsLoggedAndCountsFromZero)
{
    db.maxPropertyStatus = 13000007;
    // The fake still holds 9 as its highest id, but the failed status makes that value void:
    // numbering starts at 1 and not at 10.
    db.maxProperty = 9;
    Add(1, "3D");
    ASSERT_EQ(Export(), 0u);
    EXPECT_TRUE(out.has(" DbGetMaxPhysicalProperty Failed With Code  13000007"));
    EXPECT_EQ(db.propRegions.at(0).id, 1);
}

// Option words are told by their name, not by their type: the last word also has type 8 but is
// named w and becomes a value. Of fourteen words, seven set options and one is a dropped zero,
// which leaves six values.
TEST_F(PropertyImportTest, OptionWordsSetTheRegionAndOtherWordsBecomeValues)
{
    Property& p = Add(2, "3D");
    Words& w = p.volume.words;
    w.push_back(Word::Int(0, 5, 8, "GENR_ELEM_OPT"));
    w.push_back(Word::Int(0, 1, 8, "COND_OPT"));
    w.push_back(Word::Int(0, 2, 8, "GEOM_OPT"));
    w.push_back(Word::Int(0, 3, 8, "FORM_OPT"));
    w.push_back(Word::Int(0, 4, 8, "LAM_OPT"));
    w.push_back(Word::Int(0, 6, 8, "DOF_OPT"));
    w.push_back(Word::Int(0, 9, 8, "GENR_ELEM_OPT"));  // the last one wins
    w.push_back(Word::Real(36, 0.0));                  // a zero is not stored...
    w.push_back(Word::Real(20, 0.0));                  // ...but for word 20
    w.push_back(Word::Real(1, 2.5));
    w.push_back(Word::Text(2, "steel"));
    w.push_back(Word::Int(3, 44, 5));
    w.push_back(Word::Int(4, 12, 7));
    w.push_back(Word::Int(5, 77, 8));
    ASSERT_EQ(Export(), 0u);
    const FakePropRegion& r = db.propRegions.at(0);
    EXPECT_EQ((std::array<int32_t, 6>{r.elementType, r.condense, r.geometric, r.formulation,
                                      r.laminate, r.dofSet}),
              (std::array<int32_t, 6>{9, 1, 2, 3, 4, 6}));
    auto v = ValuesOf(1);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0]->word, 20);
    // The zero of word 20 also has to be written as the text 0, which is checked here in place of
    // its real.
    EXPECT_EQ(v[0]->text, "0");
    EXPECT_EQ(v[1]->word, 1);
    EXPECT_EQ(v[1]->valueType, 1);
    EXPECT_EQ(v[1]->reals[0], 2.5f);
    EXPECT_EQ(v[2]->valueType, 4);
    EXPECT_EQ(v[2]->text, "steel");
    // The text carries on to the words after it.
    EXPECT_EQ(v[3]->valueType, 6);
    EXPECT_EQ(v[3]->integer2, 44);
    EXPECT_EQ(v[3]->text, "steel");
    EXPECT_EQ(v[4]->valueType, 8);
    EXPECT_EQ(v[4]->node, 12);
    EXPECT_EQ(v[5]->valueType, 9);
    EXPECT_EQ(v[5]->integer1, 77);
    // The node of the word before, 12, must not carry on into this value, although the text does.
    EXPECT_EQ(v[5]->node, 0);
}

// Types 9, 10 and 11 are the x, y and z parts. The first two are held back and z stores the
// vector, so three words give one value. The 4.0 of word 8 is stored twice: as a real of its own
// and as x of the vector after it. That vector's y is 0, so the 2.0 of the earlier vector must be
// gone by then.
TEST_F(PropertyImportTest, VectorWordsGiveOneValueAtTheirZWord)
{
    Property& p = Add(2, "3D");
    Words& w = p.volume.words;
    w.push_back(Word::Real(7, 1.0, 9));
    w.push_back(Word::Real(7, 2.0, 10));
    w.push_back(Word::Real(7, 3.0, 11));
    w.push_back(Word::Real(8, 4.0, 3));
    w.push_back(Word::Real(8, 5.0, 11));  // after a real: that real is x
    w.push_back(Word::Text(9, "t"));
    w.push_back(Word::Real(9, 6.0, 11));  // after a text: x and y are 0
    ASSERT_EQ(Export(), 0u);
    auto v = ValuesOf(1);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0]->valueType, 2);
    EXPECT_EQ(v[0]->reals, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(v[2]->reals, (std::array<float, 3>{4.0f, 0.0f, 5.0f}));
    EXPECT_EQ(v[4]->reals, (std::array<float, 3>{0.0f, 0.0f, 6.0f}));
}

// One part that does not fit drops the whole vector of word 7, even though its z word is fine. The
// vector of word 8 that follows must start afresh: it has no y part, so its y is 0 and neither the
// refused number nor the refusal carries over.
TEST_F(PropertyImportTest, ARealBeyondSinglePrecisionRefusesItsWordOrItsVector)
{
    Property& p = Add(2, "3D");
    Words& w = p.volume.words;
    w.push_back(Word::Real(36, 1.7e308));
    w.push_back(Word::Real(37, 2.5));
    w.push_back(Word::Real(7, 1.0, 9));
    w.push_back(Word::Real(7, -1e39, 10));
    w.push_back(Word::Real(7, 3.0, 11));
    w.push_back(Word::Real(8, 4.0, 9));
    w.push_back(Word::Real(8, 5.0, 11));
    ASSERT_EQ(Export(), 0u);
    auto v = ValuesOf(1);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]->word, 37);
    EXPECT_EQ(v[0]->reals[0], 2.5f);
    EXPECT_EQ(v[1]->word, 8);
    EXPECT_EQ(v[1]->reals, (std::array<float, 3>{4.0f, 0.0f, 5.0f}));
    EXPECT_TRUE(out.has("Error in creating property 3D_2 word 36: the value 1.7e+308 does not fit single precision"))
        << out.text();
    EXPECT_TRUE(out.has("Error in creating property 3D_2 word 7: the value -1e+39 does not fit single precision"))
        << out.text();
}

TEST_F(PropertyImportTest, ElementMembersAndTheFirstElementsMaterial)
{
    Property& shell = Add(14, "2D");
    Property& solid = Add(15, "3D");
    Add(16, "3D");  // no element uses it: region and no members
    Material steel(3);
    Laminate ply(8);
    // Element 1 is the first of the shell and has a laminate but no material, so the laminate's id
    // 8 becomes the region's material. Element 3 has steel, id 3, but comes too late to change it.
    AddElement(1, &shell, nullptr, &ply);
    AddElement(2, &solid, &steel);
    AddElement(3, &shell, &steel);
    // An element without a property must be passed over and joins no region.
    AddElement(4, nullptr);
    ASSERT_EQ(Export(), 0u);
    EXPECT_EQ(db.propRegions.size(), 3u);
    // Pairs of element and region, grouped by region rather than in element order: 1 and 3 for the
    // shell, then 2 for the solid.
    EXPECT_EQ(db.elementMembers,
              (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 1}, {2, 2}}));
    auto v1 = ValuesOf(1);
    ASSERT_EQ(v1.size(), 1u);
    // The material is stored as word 13 with value type 5, next to the property's own words.
    // Region 3 has no element to take a material from and so gets no such word.
    EXPECT_EQ(v1[0]->word, 13);
    EXPECT_EQ(v1[0]->valueType, 5);
    EXPECT_EQ(v1[0]->material, 8);
    EXPECT_EQ(ValuesOf(2).at(0)->material, 3);
    EXPECT_TRUE(ValuesOf(3).empty());
    // The elements are read once for all properties.
    EXPECT_EQ(model.elementEnumerations, 1);
}

// Geometry members need both a section name and a curve or surface that is found. The skin has
// just the name and the beam just the curve, so both keep element members.
TEST_F(PropertyImportTest, NamedSectionsRenameAndCarryingGeometryTakesTheStoredEntities)
{
    // A named 2D section without a surface keeps element members.
    Property& shell = Add(14, "2D");
    shell.surface.name = "SKIN";
    AddElement(1, &shell);
    // A 1D section named "NoName" stays element-based whatever its curve.
    Property& beam = Add(5, "1D");
    beam.curve.curveId = 2;
    AddElement(2, &beam);
    // A named 1D section on curve 2: the stored curve of its label.
    Property& rail = Add(6, "1D");
    rail.curve.name = "RAIL";
    rail.curve.curveId = 2;
    rail.curve.interval.section.words.push_back(Word::Real(1, 1.5));
    AddElement(3, &rail);
    // The way to the stored curve has two steps: curve 2 has label 40, and label 40 is stored as
    // id 11. Curve 3 is there to show that the match goes by id.
    fake::Curve a(2, 40), b(3, 41);
    model.curves = {&a, &b};
    db.curveIds = {{40, 11}, {41, 12}};
    // A named 2D section on surface 7.
    Property& panel = Add(7, "2D");
    panel.surface.name = "PANEL";
    panel.surface.surfaceId = 7;
    fake::Surface s(7, 60);
    model.surfaces = {&s};
    db.surfaceIds = {{60, 5}};

    ASSERT_EQ(Export(), 0u);
    std::vector<std::string> names;
    for (const FakePropRegion& r : db.propRegions)
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"SKIN", "1D_5", "RAIL", "PANEL"}));
    // Element 3 uses the rail but is absent here, because that region takes its stored curve in
    // place of its elements.
    EXPECT_EQ(db.elementMembers, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {2, 2}}));
    // Each entry is the stored id, the kind of geometry and the region: curve 11 as kind 2 in
    // region 3, and surface 5 as kind 3 in region 4.
    EXPECT_EQ(db.geometryMembers,
              (std::vector<std::array<int32_t, 3>>{{11, 2, 3}, {5, 3, 4}}));
    // The single value is the 1.5 from the rail's section, so taking geometry members does not
    // stop the words from being stored.
    EXPECT_EQ(ValuesOf(3).size(), 1u);
}

// A dimension that matches no known kind is logged but is no error: the export returns 0 and the
// region is created under the usual dimension and id name.
TEST_F(PropertyImportTest, UnknownDimensionStillGetsItsRegion)
{
    Add(1, "4D");
    ASSERT_EQ(Export(), 0u);
    EXPECT_TRUE(out.has("NO PROPERTY TO EXPORT"));
    ASSERT_EQ(db.propRegions.size(), 1u);
    EXPECT_EQ(db.propRegions[0].name, "4D_1");
}

} // namespace
