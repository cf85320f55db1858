// Part transmit files: written through the frustrum, read back by GETMOD
// and PK_PART_receive with their identifiers and attributes.
#include "platform/kernel/kernel_fixture.h"

#include <fstream>

namespace kt {
namespace {

using KernelTransmit = KernelTest;

// Loads the part stored under key and returns the kernel's code. The caller's variable goes
// straight to the kernel, so a test can preset it and see that a failed load leaves it alone.
int getmod(const std::string& key, PK_TAG_t& part)
{
    int len = static_cast<int>(key.size()), ifail = -1;
    GETMOD(&len, key.c_str(), &part, &ifail);
    return ifail;
}

TEST_F(KernelTransmit, IntsAndNameSurviveANewSession)
{
    const PK_TAG_t body = KsMakeBlock(2, 3, 4);
    // Not the first face, so that finding it again depends on its identifier and not on its place
    // in the order.
    const PK_TAG_t face = faces(body)[3];
    PK_TAG_t a = 0, s = 0;
    ASSERT_EQ(PK_ATTRIB_create_empty(face, tagDef(), &a), 0);
    const int32_t v[] = {7, 9};
    ASSERT_EQ(PK_ATTRIB_set_ints(a, 0, 2, v), 0);
    ASSERT_EQ(PK_ATTRIB_create_empty(body, nameDef(), &s), 0);
    ASSERT_EQ(PK_ATTRIB_set_string(s, 0, "bracket"), 0);
    int32_t faceId = 0;
    // Tags die with the session, while the identifier is written with the part. It is the one way
    // to know this face again after the restart.
    ASSERT_EQ(PK_ENTITY_ask_identifier(face, &faceId), 0);
    ASSERT_EQ(KsPartTransmit(body, "bracket-ps0007"), 0);

    restart();
    PK_TAG_t part = 0;
    ASSERT_EQ(getmod("bracket-ps0007", part), 0);
    ASSERT_GT(part, 0);
    EXPECT_EQ(faces(part).size(), 6u);
    // The definitions are looked up and not made again: finding them in the new session shows that
    // the file brought them along.
    PK_TAG_t def = 0;
    ASSERT_EQ(PK_ATTDEF_find("CORVALA_TAG_V10", &def), 0);
    ASSERT_GT(def, 0);
    int with = 0;
    for (PK_TAG_t f : faces(part)) {
        int32_t id = 0;
        ASSERT_EQ(PK_ENTITY_ask_identifier(f, &id), 0);
        // A face without the attribute gives an empty vector, so the values must be on the one
        // right face and on no other.
        const auto got = ints(f, def);
        if (id == faceId) {
            EXPECT_EQ(got, (std::vector<int32_t>{7, 9}));
            ++with;
        } else {
            EXPECT_TRUE(got.empty());
        }
    }
    EXPECT_EQ(with, 1);
    PK_TAG_t nd = 0, na = 0;
    ASSERT_EQ(PK_ATTDEF_find("CORVALA_XMT_NAME", &nd), 0);
    ASSERT_EQ(PK_ENTITY_ask_first_attrib(part, nd, &na), 0);
    char* text = nullptr;
    ASSERT_EQ(PK_ATTRIB_ask_string(na, 0, &text), 0);
    EXPECT_STREQ(text, "bracket");
    PK_MEMORY_free(text);

    // A key that is already loaded is not loaded twice: the call says so by its code and leaves
    // the output at -5.
    PK_TAG_t second = -5;
    EXPECT_EQ(getmod("bracket-ps0007", second), KI_part_loaded);
    EXPECT_EQ(second, -5);
}

TEST_F(KernelTransmit, IdentifiersOfEveryEntityStayAcrossReload)
{
    const PK_TAG_t body = KsMakeCylinder(1, 2);
    // The old tags mean nothing after the restart, so the comparison goes by identifiers.
    const auto before = finIds(body);
    ASSERT_EQ(KsPartTransmit(body, "cyl"), 0);
    restart();
    PK_TAG_t part = 0;
    ASSERT_EQ(getmod("cyl", part), 0);
    const auto after = finIds(part);
    EXPECT_EQ(after, before);
}

TEST_F(KernelTransmit, ReceiveHandsTheParts)
{
    ASSERT_EQ(KsPartTransmit(KsMakeSphere(2), "ball"), 0);
    restart();
    const PK_PART_receive_o_t opts{2, 18220, 0, 23441};
    int32_t n = 0;
    PK_TAG_t* parts = nullptr;
    ASSERT_EQ(PK_PART_receive("ball", &opts, &n, &parts), 0);
    const auto got = take(n, parts);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(faces(got[0]).size(), 1u);
}

TEST_F(KernelTransmit, MissingOrForeignFilesAreRefused)
{
    PK_TAG_t part = -7;
    EXPECT_EQ(getmod("nothing", part), F7K_ERR_FILE);
    EXPECT_EQ(part, -7);
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the load reads it.
    std::ofstream(tmp.file("junk.xmt_txt")) << "**ABC\nnot a part\n";
    EXPECT_EQ(getmod("junk", part), F7K_ERR_FILE);
    // A file cut short after its body text.
    ASSERT_EQ(KsPartTransmit(KsMakeBlock(1, 1, 1), "whole"), 0);
    std::ifstream in(tmp.file("whole.xmt_txt"));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The text is cut just before the identifiers, so what is left begins like a proper part file.
    // If the marker were not found, the whole text would be written and the load below would not
    // fail.
    std::ofstream(tmp.file("cut.xmt_txt")) << text.substr(0, text.find("\nids "));
    restart();
    EXPECT_EQ(getmod("cut", part), F7K_ERR_FILE);
    // The refused file does not spoil the session: the complete one still loads.
    EXPECT_EQ(getmod("whole", part), 0);
}

TEST_F(KernelTransmit, InjectedFailureLoadsNothingAndIsCounted)
{
    ASSERT_EQ(KsPartTransmit(KsMakeBlock(1, 1, 1), "blk"), 0);
    restart();
    // One failure is injected. The first load takes it and leaves part at -3, the second succeeds,
    // and both are counted.
    KsInject("GETMOD", 555, 1);
    PK_TAG_t part = -3;
    EXPECT_EQ(getmod("blk", part), 555);
    EXPECT_EQ(part, -3);
    EXPECT_EQ(getmod("blk", part), 0);
    EXPECT_GT(part, 0);
    EXPECT_EQ(KsCallCount("GETMOD"), 2);
}

} // namespace
} // namespace kt
