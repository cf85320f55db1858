// Kernel attributes: model-tag ids on entities, CAD model names on parts,
// the part-name lookups with their caches, and the handle texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pgm/pgm_fixture.h"
#include "sgm/db/kernel_attributes.h"
#include "sgm/db/kernel_part_services.h"

namespace {

// Each test starts with empty part-name caches. A cached name outlives a rename, so without the
// reset a name read in one test could still answer in the next.
class KernelAttributes : public InKernelSession {
protected:
    void SetUp() override
    {
        InKernelSession::SetUp();
        SgmPsPartNameCachesReset();
    }
    // Runs a kernel query that hands back a count and an array, copies the tags and frees the
    // kernel's array, so callers own nothing. An empty result gives an empty vector, and callers
    // that take element 0 directly rely on the entity having at least one such part.
    static std::vector<PK_TAG_t> list(PK_ERROR_code_t (*q)(PK_TAG_t, int32_t*, PK_TAG_t**), PK_TAG_t of)
    {
        int32_t n = 0;
        PK_TAG_t* tags = nullptr;
        EXPECT_EQ(q(of, &n, &tags), 0);
        std::vector<PK_TAG_t> out(tags, tags + n);
        PK_MEMORY_free(tags);
        return out;
    }
    // Looks the definition up by name first and creates it only when the kernel does not have it
    // yet. A definition that is found is returned as it stands, without comparing its field type
    // with the one asked for.
    static PK_TAG_t def(const char* name, int32_t field)
    {
        PK_TAG_t d = 0;
        if (PK_ATTDEF_find(name, &d) == 0 && d != 0)
            return d;
        const int32_t owners[] = {PK_CLASS_body, PK_CLASS_face, PK_CLASS_edge, PK_CLASS_vertex, PK_CLASS_assembly};
        // The 5 must match the number of owner classes above, and the 1 says that the field list
        // is the single value passed in. Fins and loops are not among the owners, so such an
        // attribute cannot be put on them.
        PK_ATTDEF_sf_t sf{name, PK_ATTRIB_CLASS_02, 5, owners, 1, &field};
        EXPECT_EQ(PK_ATTDEF_create(&sf, &d), 0);
        return d;
    }
    // UG2/LINK_INFORMATION integers (handle, link) on an entity.
    static void link(PK_TAG_t entity, int32_t handle, int32_t value)
    {
        PK_TAG_t a = 0;
        ASSERT_EQ(PK_ATTRIB_create_empty(entity, def("UG2/LINK_INFORMATION", PK_ATTRIB_FIELD_integer), &a), 0);
        // Both integers go into field 0 and are told apart by order alone: the handle number
        // first, the link second.
        const int32_t ints[2] = {handle, value};
        ASSERT_EQ(PK_ATTRIB_set_ints(a, 0, 2, ints), 0);
    }
    static std::vector<int32_t> tagIds(PK_TAG_t entity) { return attribInts(entity, "CORVALA_TAG_V10"); }
    static int32_t identifier(PK_TAG_t e)
    {
        int32_t id = 0;
        EXPECT_EQ(PK_ENTITY_ask_identifier(e, &id), 0);
        return id;
    }
    // The text has fixed columns: the part name from 0 and the handle from 130, each behind a
    // two-character length, as in "7 bracket" and "2 12". The handle itself therefore starts at
    // 132. Filling the buffer with 'x' first makes the check of byte 255 prove that the call wrote
    // the terminator there.
    static std::string linkText(PK_TAG_t entity, int32_t* value)
    {
        char text[256];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(SgmPsPartLinkInfo(entity, sizeof text, text, value), 0);
        EXPECT_EQ(text[255], '\0');
        return text;
    }
};

TEST_F(KernelAttributes, TagIdsAreKeptOnceAndTheOlderAttributeGoes)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    const PK_TAG_t face = list(PK_BODY_ask_faces, body)[0];
    PK_TAG_t old = 0;
    ASSERT_EQ(PK_ATTRIB_create_empty(face, def("CORVALA_TAG", PK_ATTRIB_FIELD_integer), &old), 0);
    const int32_t nine = 9;
    ASSERT_EQ(PK_ATTRIB_set_ints(old, 0, 1, &nine), 0);

    // The second 5 adds nothing and 7 goes behind the first, giving {5, 7}. The 9 held by the
    // older attribute is not carried over.
    EXPECT_EQ(SgmPsSetTagAttrib(face, 5), 0);
    EXPECT_EQ(SgmPsSetTagAttrib(face, 5), 0);
    EXPECT_EQ(SgmPsSetTagAttrib(face, 7), 0);
    EXPECT_EQ(tagIds(face), (std::vector<int32_t>{5, 7}));
    PK_TAG_t left = 0;
    ASSERT_EQ(PK_ENTITY_ask_first_attrib(face, def("CORVALA_TAG", PK_ATTRIB_FIELD_integer), &left), 0);
    EXPECT_EQ(left, 0);
}

TEST_F(KernelAttributes, PartNamesComeFromTheAttributesThroughTheCache)
{
    const PK_TAG_t body = KsMakeBlock(1, 2, 3);
    const PK_TAG_t face = list(PK_BODY_ask_faces, body)[0];
    char name[512] = {};
    // A value no lookup gives back, so the 0 expected below must have been written by the call.
    int32_t part = -7;
    // Without names: "NO_PART" from the lookup, the marker model's name from
    // the part-name query.
    EXPECT_EQ(SgmPsPartInfo(face, name, &part), -1);
    EXPECT_STREQ(name, "NO_PART");
    EXPECT_EQ(part, 0);
    EXPECT_EQ(SgmDbGetCadPartName(body, name), 0);
    EXPECT_STREQ(name, "kwelt_0731_dormiso_0125");
    EXPECT_EQ(SgmDbGetCadPartName(0, name), -1);

    ASSERT_EQ(SgmPsSetXmtName(body, "bracket"), 0);
    EXPECT_EQ(SgmPsPartInfo(face, name, &part), 0);
    EXPECT_STREQ(name, "bracket");
    // The body is in no assembly, so it is its own part.
    EXPECT_EQ(part, body);
    // A renamed part keeps its cached name until the caches are reset.
    ASSERT_EQ(SgmPsSetXmtName(body, "plate"), 0);
    EXPECT_EQ(SgmPsPartInfo(face, name, &part), 0);
    EXPECT_STREQ(name, "bracket");
    SgmPsPartNameCachesReset();
    EXPECT_EQ(SgmPsPartInfo(face, name, &part), 0);
    EXPECT_STREQ(name, "plate");
    EXPECT_EQ(SgmDbGetCadPartName(body, name), 0);
    EXPECT_STREQ(name, "plate");
}

TEST_F(KernelAttributes, AnAssemblyNamesItsParts)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    // Three rows of four numbers, with the ones at 0, 5 and 10: no rotation and no offset.
    const double identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const PK_TAG_t assembly = KsMakeAssembly(1, &body, identity);
    ASSERT_NE(assembly, 0);
    int32_t owner = 0;
    EXPECT_EQ(SgmPsOwnerAssembly(body, &owner), 0);
    EXPECT_EQ(owner, assembly);
    // The name is set on the body, not on the assembly. The lookup below still finds "frame" but
    // reports the assembly as the part, where a body outside an assembly reports itself.
    ASSERT_EQ(SgmPsSetXmtName(body, "frame"), 0);
    char name[512] = {};
    int32_t part = 0;
    EXPECT_EQ(SgmPsPartInfo(list(PK_BODY_ask_faces, body)[0], name, &part), 0);
    EXPECT_STREQ(name, "frame");
    EXPECT_EQ(part, assembly);
}

TEST_F(KernelAttributes, HandleTextOfFacesBodiesFinsAndVertices)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    // Only the body gets integers. The face has none, so its handle borrows the body's number 12
    // and adds the face's own identifier.
    link(body, 12, 3);
    ASSERT_EQ(SgmPsSetXmtName(body, "bracket"), 0);
    const PK_TAG_t face = list(PK_BODY_ask_faces, body)[0];
    int32_t value = -7;
    const std::string text = linkText(face, &value);
    EXPECT_EQ(text.substr(0, 9), "7 bracket");
    // Blanks fill the name column: 9 characters of "7 bracket" and 121 blanks make 130.
    EXPECT_EQ(text.substr(9, 121), std::string(121, ' '));
    const std::string handle = "UGH12.PSNId" + std::to_string(identifier(face)) + ".T5004";
    EXPECT_EQ(text.substr(130), std::to_string(handle.size()) + handle);
    // The link is not inherited along with the number: the body's is 3, the face reports 0.
    EXPECT_EQ(value, 0);

    // The body's own integers: its handle number (a solid, no "UGH") and link.
    EXPECT_EQ(linkText(body, &value).substr(130), "2 12");
    EXPECT_EQ(value, 3);

    const PK_TAG_t loop = list(PK_FACE_ask_loops, face)[0];
    const PK_TAG_t fin = list(PK_LOOP_ask_fins, loop)[0];
    PK_TAG_t edge = 0;
    PK_LOGICAL_t positive = 0;
    ASSERT_EQ(PK_FIN_ask_edge(fin, &edge), 0);
    ASSERT_EQ(PK_FIN_is_positive(fin, &positive), 0);
    // A fin is named by its edge's identifier and its sense, 0 for positive and 1 for negative, so
    // the two fins of one edge get different handles.
    const std::string finHandle =
        "UGH12.PSNId" + std::to_string(identifier(edge)) + "." + (positive ? "0" : "1") + ".T5010";
    EXPECT_EQ(linkText(fin, &value).substr(132), finHandle);

    // A vertex joins the handles of its edges.
    const PK_TAG_t vertex = list(PK_BODY_ask_vertices, body)[0];
    int32_t n = 0;
    PK_TAG_t* edges = nullptr;
    PK_LOGICAL_t* orient = nullptr;
    ASSERT_EQ(PK_VERTEX_ask_oriented_edges(vertex, &n, &edges, &orient), 0);
    ASSERT_EQ(n, 3);
    std::string joined;
    for (int32_t k = 0; k < n; ++k) {
        char h[256];
        // The sense of the first edge decides the direction of the walk: with orient[0] equal to 1
        // the three edges are joined as 2, 1, 0, otherwise as 0, 1, 2.
        SgmPsEntityHandle(edges[orient[0] == 1 ? n - 1 - k : k], sizeof h, h);
        joined += (k ? "." : "") + std::string(h);
    }
    PK_MEMORY_free(edges);
    PK_MEMORY_free(orient);
    EXPECT_EQ(linkText(vertex, &value).substr(132), joined);

    // Room for seven characters and the terminator: the face's handle is cut to "UGH12.P", while
    // the body's "12" fits whole.
    char cut[8];
    SgmPsEntityHandle(face, sizeof cut, cut);
    EXPECT_EQ(std::string(cut), handle.substr(0, 7));
    SgmPsEntityHandle(body, sizeof cut, cut);
    EXPECT_STREQ(cut, "12");
}

TEST_F(KernelAttributes, EdgesOfSheetsTakeTheirBodysNumber)
{
    KsSurface_t plane{};
    plane.kind = KS_SURF_plane;
    const double box[] = {0, 1, 0, 1};
    const PK_TAG_t sheet = KsMakeSheet(&plane, box, KS_BOUNDARY_natural);
    ASSERT_GT(sheet, 0);
    link(sheet, 40, 6);
    const PK_TAG_t edge = list(PK_BODY_ask_edges, sheet)[0];
    int32_t value = 0;
    // On a sheet an edge without integers takes both the number and the link from the body, with
    // no "UGH" and no identifier, unlike the face of the solid block above.
    EXPECT_EQ(linkText(edge, &value).substr(130), "2 40");
    EXPECT_EQ(value, 6);
    // A face with its own integers on a sheet: "UGH" and its number.
    const PK_TAG_t face = list(PK_BODY_ask_faces, sheet)[0];
    link(face, 77, 2);
    EXPECT_EQ(linkText(face, &value).substr(130), "5 UGH77");
    EXPECT_EQ(value, 2);
}

} // namespace
