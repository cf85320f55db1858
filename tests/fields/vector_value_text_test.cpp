// Vector value texts: three components in angle brackets, tokens with "~"
// for a component not given, or the name of a spatial vector field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/fa/field/field_create.h"
#include "db/model_db_fixture.h"
#include "fields/femeval/element_type_names.h"

namespace {

class VectorValueTextTest : public ModelStoreTest {
protected:
    // Creates a field in the test's model database and returns its id. The tests vary only the
    // name, the field object and the field type; the other arguments stay fixed, so a difference
    // in parsing can only come from those three.
    static int32_t field(const char* name, int32_t fieldObject, int32_t fieldType)
    {
        int32_t id = 0;
        EXPECT_EQ(DbFCreateField(&id, name, fieldObject, fieldType, 0, 0, 1, 0, -1, kFieldDefnFunction, 1, 1, 0, 0, 2,
                                 0, 0, "'x", "", "", 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
                  0);
        return id;
    }
    struct Parsed {
        int32_t status;
        std::vector<int32_t> ids, flags;
        std::vector<float> reals;
    };
    static Parsed parse(const std::string& text)
    {
        // Each output starts at 99, a value no case expects, so a component the parser leaves
        // unwritten fails the comparison instead of passing as a zero.
        Parsed p{0, std::vector<int32_t>(3, 99), std::vector<int32_t>(3, 99), std::vector<float>(3, 99.0f)};
        const auto length = static_cast<int32_t>(text.size());
        p.status = LBC_PARSE_VECTOR_TEXT(text.c_str(), &length, p.ids.data(), p.flags.data(), p.reals.data());
        return p;
    }
};

TEST_F(VectorValueTextTest, ComponentsGivenAndNotGiven)
{
    struct Case {
        const char* text;
        std::vector<int32_t> flags;
        std::vector<float> reals;
    };
    // A component not given has flag -1 and real 0. "1 2" shows that the brackets may be missing
    // and that missing trailing components count as not given: its flags are 0, 0, -1. An empty
    // text is valid too and gives no component.
    for (const Case& c : {Case{"<1 2 3>", {0, 0, 0}, {1, 2, 3}}, Case{"<1.5 ~ -3>", {0, -1, 0}, {1.5f, 0, -3}},
                          Case{"  <~ ~ 4>  ", {-1, -1, 0}, {0, 0, 4}}, Case{"1 2", {0, 0, -1}, {1, 2, 0}},
                          Case{"", {-1, -1, -1}, {0, 0, 0}}}) {
        const Parsed p = parse(c.text);
        ASSERT_EQ(p.status, 0) << c.text;
        EXPECT_EQ(p.flags, c.flags) << c.text;
        EXPECT_EQ(p.reals, c.reals) << c.text;
        EXPECT_EQ(p.ids, (std::vector<int32_t>{0, 0, 0})) << c.text;
    }
}

TEST_F(VectorValueTextTest, NamedVectorFieldFillsAllThreeComponents)
{
    const int32_t wind = field("wind", 0, 1);
    field("heat", 0, 0);
    field("moving", 2, 1);
    const Parsed p = parse("f:wind");
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.ids, (std::vector<int32_t>{wind, wind, wind}));
    EXPECT_EQ(p.flags, (std::vector<int32_t>{0, 0, 0}));
    // "heat" differs from "wind" only in field type and "moving" only in field object, so each
    // checks one condition by itself; "absent" was never created. All three share one status,
    // distinct from that of an unreadable text.
    for (const char* text : {"f:heat", "f:moving", "f:absent"})
        EXPECT_EQ(parse(text).status, kVectorTextNotVectorField) << text;
}

TEST_F(VectorValueTextTest, UnreadableTexts)
{
    // In turn: a fourth component, text before the bracket, no closing bracket, a nested bracket,
    // and words that are neither numbers nor fields with the "f:" prefix.
    for (const char* text : {"1 2 3 4", "x <1 2 3>", "<1 2 3", "<1 <2> 3>", "word", "1 word"})
        EXPECT_EQ(parse(text).status, kVectorTextUnreadable) << text;
}

} // namespace
