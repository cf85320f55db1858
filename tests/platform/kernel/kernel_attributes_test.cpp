// Attribute definitions and attributes on kernel entities.
#include "platform/kernel/kernel_fixture.h"

#include <cstring>

namespace kt {
namespace {

using KernelAttributes = KernelTest;

TEST_F(KernelAttributes, CreateEmptyOnceOnAnOwnerClass)
{
    const PK_TAG_t body = KsMakeBlock(2, 3, 4);
    const PK_TAG_t def = tagDef();
    ASSERT_GT(def, 0);
    const PK_TAG_t face = faces(body)[0];
    PK_TAG_t a = 0, again = 0;
    EXPECT_EQ(PK_ATTRIB_create_empty(face, def, &a), 0);
    EXPECT_GT(a, 0);
    // An entity holds at most one attribute of this definition, so the second create is refused.
    EXPECT_EQ(PK_ATTRIB_create_empty(face, def, &again), PK_ERROR_attrib_exists);
    int32_t n = 0, *vs = nullptr;
    ASSERT_EQ(PK_BODY_ask_vertices(body, &n, &vs), 0);
    PK_TAG_t point = 0;
    ASSERT_EQ(PK_VERTEX_ask_point(take(n, vs)[0], &point), 0);
    // The point's class is not among the owner classes tagDef lists, so the definition cannot be
    // put on it.
    EXPECT_EQ(PK_ATTRIB_create_empty(point, def, &again), F7K_ERR_OWNER_CLASS);
    PK_TAG_t first = 0;
    ASSERT_EQ(PK_ENTITY_ask_first_attrib(face, def, &first), 0);
    EXPECT_EQ(first, a);
    // A face without the attribute is no error: the call succeeds and gives tag 0.
    ASSERT_EQ(PK_ENTITY_ask_first_attrib(faces(body)[1], def, &first), 0);
    EXPECT_EQ(first, 0);
}

TEST_F(KernelAttributes, IntsAndStringsComeBackAsSet)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    PK_TAG_t a = 0, s = 0;
    ASSERT_EQ(PK_ATTRIB_create_empty(faces(body)[0], tagDef(), &a), 0);
    // One integer field holds a whole array, here two values, set and read back together.
    const int32_t v[] = {7, 9};
    ASSERT_EQ(PK_ATTRIB_set_ints(a, 0, 2, v), 0);
    EXPECT_EQ(ints(faces(body)[0], tagDef()), (std::vector<int32_t>{7, 9}));
    ASSERT_EQ(PK_ATTRIB_create_empty(body, nameDef(), &s), 0);
    ASSERT_EQ(PK_ATTRIB_set_string(s, 0, "bracket"), 0);
    char* text = nullptr;
    ASSERT_EQ(PK_ATTRIB_ask_string(s, 0, &text), 0);
    EXPECT_STREQ(text, "bracket");
    // The string belongs to the caller and goes back through PK_MEMORY_free.
    EXPECT_EQ(PK_MEMORY_free(text), 0);
    // The field's type and number are checked.
    EXPECT_EQ(PK_ATTRIB_set_string(a, 0, "x"), F7K_ERR_BAD_ARG);
    // The definition has a single field, number 0, so field 1 does not exist.
    EXPECT_EQ(PK_ATTRIB_set_ints(a, 1, 2, v), F7K_ERR_BAD_ARG);
    // The body is alive but is not an attribute, and that is reported as if there were no such
    // entity.
    EXPECT_EQ(PK_ATTRIB_set_ints(body, 0, 2, v), F7K_ERR_NO_ENTITY);
}

TEST_F(KernelAttributes, DefinitionsAreFoundByNameAndMadeOnce)
{
    PK_TAG_t def = 0;
    // This has to run before tagDef(), which makes the definition. A name not found gives success
    // with tag 0, and tagDef() relies on that to decide whether to create.
    ASSERT_EQ(PK_ATTDEF_find("CORVALA_TAG_V10", &def), 0);
    EXPECT_EQ(def, 0);
    const PK_TAG_t made = tagDef();
    ASSERT_EQ(PK_ATTDEF_find("CORVALA_TAG_V10", &def), 0);
    EXPECT_EQ(def, made);
    const int32_t owners[] = {5006};
    const int32_t fields[] = {PK_ATTRIB_FIELD_integer};
    const int32_t badField[] = {5902};
    const struct {
        PK_ATTDEF_sf_t sf;
    } refused[] = {
        {{"CORVALA_TAG_V10", PK_ATTRIB_CLASS_02, 1, owners, 1, fields}},  // name taken
        {{"OTHER", 5803, 1, owners, 1, fields}},                          // class
        {{"OTHER", PK_ATTRIB_CLASS_01, 1, owners, 1, badField}},          // field type
        {{"", PK_ATTRIB_CLASS_01, 1, owners, 1, fields}},                 // no name
    };
    // Each row has one thing wrong and must be refused for it alone. The name is printed on
    // failure, though two rows share "OTHER".
    for (const auto& r : refused) {
        PK_TAG_t d = 0;
        EXPECT_EQ(PK_ATTDEF_create(&r.sf, &d), F7K_ERR_BAD_ARG) << r.sf.name;
    }
}

TEST_F(KernelAttributes, DeleteRemovesOnlyTheDefinitionsAttributes)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    PK_TAG_t a = 0, s = 0;
    // Two attributes of different definitions sit on one body, so the delete can be seen to take
    // the first and leave the second.
    ASSERT_EQ(PK_ATTRIB_create_empty(body, tagDef(), &a), 0);
    ASSERT_EQ(PK_ATTRIB_create_empty(body, nameDef(), &s), 0);
    // Starting at -1 shows that the call wrote the count itself.
    int32_t n = -1;
    ASSERT_EQ(PK_ENTITY_delete_attribs(body, tagDef(), &n), 0);
    EXPECT_EQ(n, 1);
    PK_TAG_t first = 0;
    ASSERT_EQ(PK_ENTITY_ask_first_attrib(body, tagDef(), &first), 0);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(PK_ENTITY_ask_first_attrib(body, nameDef(), &first), 0);
    EXPECT_EQ(first, s);
    int32_t cls = 0;
    // The deleted attribute's own tag is dead too, not just unlinked from the body.
    EXPECT_EQ(PK_ENTITY_ask_class(a, &cls), F7K_ERR_NO_ENTITY);
    // Room again for a new one.
    EXPECT_EQ(PK_ATTRIB_create_empty(body, tagDef(), &a), 0);
}

} // namespace
} // namespace kt
