// Assemblies: instances of parts with their transforms, the parts
// connected through them, and assemblies in part files and marks.
#include "platform/kernel/kernel_fixture.h"

namespace kt {
namespace {

using KernelAssembly = KernelTest;

// Three rows of four, row by row, with the translation in the last place of each row: index 3
// moves x by 5, while indexes 7 and 11 leave y and z alone.
const double kShift[12] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0};
const double kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// Lists the entities of class cls that IDCOEN finds connected to entity, copying the kernel's list
// into a vector and then deleting it.
std::vector<int32_t> connected(PK_TAG_t entity, int cls)
{
    int e = entity, c = cls, list = 0, count = 0, ifail = -1;
    IDCOEN(&e, &c, &list, &count, &ifail);
    EXPECT_EQ(ifail, 0);
    // Positions in a kernel list count from 1, not 0.
    int first = 1;
    std::vector<int32_t> out(count);
    // An empty list skips the copy, as out then has no storage to fill, but the list itself is
    // still deleted.
    if (count > 0)
        GTTGLI(&list, &first, &count, out.data(), &ifail);
    DELIST(&list, &ifail);
    return out;
}

TEST_F(KernelAssembly, InstancesNameTheirPartsAndTransforms)
{
    const PK_TAG_t block = KsMakeBlock(1, 1, 1), cyl = KsMakeCylinder(1, 2);
    const PK_TAG_t parts[] = {block, cyl};
    double transforms[24];
    std::copy(kShift, kShift + 12, transforms);
    // The transforms lie end to end, twelve numbers per part in the order of parts: 0 to 11 shift
    // the block, 12 to 23 leave the cylinder in place.
    std::copy(kIdentity, kIdentity + 12, transforms + 12);
    const PK_TAG_t sub = KsMakeAssembly(2, parts, transforms);
    ASSERT_GT(sub, 0);
    const PK_TAG_t top = KsMakeAssembly(1, &sub, kIdentity);
    ASSERT_GT(top, 0);

    int32_t n = 0, *insts = nullptr;
    ASSERT_EQ(PK_PART_ask_ref_instances(block, &n, &insts), 0);
    // Only sub instances the block directly. The instance in top refers to sub, so it does not
    // count here.
    const auto refs = take(n, insts);
    ASSERT_EQ(refs.size(), 1u);
    PK_INSTANCE_sf_t sf;
    ASSERT_EQ(PK_INSTANCE_ask(refs[0], &sf), 0);
    EXPECT_EQ(sf.assembly, sub);
    EXPECT_EQ(sf.part, block);
    EXPECT_EQ(sf.transform[3], 5);

    // Connections reach one level. From top only sub is found, not the bodies inside it, and from
    // a body the assembly class leads upwards to its owner.
    EXPECT_EQ(connected(sub, PK_CLASS_body), (std::vector<int32_t>{block, cyl}));
    EXPECT_EQ(connected(top, PK_CLASS_assembly), (std::vector<int32_t>{sub}));
    EXPECT_TRUE(connected(top, PK_CLASS_body).empty());
    EXPECT_EQ(connected(cyl, PK_CLASS_assembly), (std::vector<int32_t>{sub}));
    int32_t cls = 0;
    ASSERT_EQ(PK_ENTITY_ask_class(top, &cls), 0);
    EXPECT_EQ(cls, PK_CLASS_assembly);

    // No entity has this tag, so the result must be 0 and not an assembly with a dangling part.
    const PK_TAG_t dead = 99999;
    EXPECT_EQ(KsMakeAssembly(1, &dead, kIdentity), 0);
}

TEST_F(KernelAssembly, AssemblyComesBackFromItsPartFile)
{
    const PK_TAG_t block = KsMakeBlock(1, 2, 3);
    const PK_TAG_t parts[] = {block, block};
    double transforms[24];
    std::copy(kIdentity, kIdentity + 12, transforms);
    // The shift goes second here, so refs[1] further down checks the order of the instances as
    // well as their transforms.
    std::copy(kShift, kShift + 12, transforms + 12);
    const PK_TAG_t a = KsMakeAssembly(2, parts, transforms);
    PK_TAG_t name = 0;
    ASSERT_EQ(PK_ATTRIB_create_empty(a, nameDef(), &name), 0);
    ASSERT_EQ(PK_ATTRIB_set_string(name, 0, "frame"), 0);
    // The identifier is noted instead of the face's tag, because the part is loaded into a new
    // session after the restart.
    int32_t blockId = 0;
    ASSERT_EQ(PK_ENTITY_ask_identifier(faces(block)[2], &blockId), 0);
    ASSERT_EQ(KsPartTransmit(a, "frame"), 0);
    restart();

    int keylen = 5, part = 0, ifail = -1;
    GETMOD(&keylen, "frame", &part, &ifail);
    ASSERT_EQ(ifail, 0);
    int32_t cls = 0;
    ASSERT_EQ(PK_ENTITY_ask_class(part, &cls), 0);
    EXPECT_EQ(cls, PK_CLASS_assembly);
    const auto bodies = connected(part, PK_CLASS_body);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], bodies[1]);  // one part, instanced twice
    int32_t n = 0, *insts = nullptr;
    ASSERT_EQ(PK_PART_ask_ref_instances(bodies[0], &n, &insts), 0);
    const auto refs = take(n, insts);
    ASSERT_EQ(refs.size(), 2u);
    PK_INSTANCE_sf_t sf;
    ASSERT_EQ(PK_INSTANCE_ask(refs[1], &sf), 0);
    EXPECT_EQ(sf.assembly, part);
    EXPECT_EQ(std::vector<double>(sf.transform, sf.transform + 12),
              std::vector<double>(kShift, kShift + 12));
    int32_t id = 0;
    ASSERT_EQ(PK_ENTITY_ask_identifier(faces(bodies[0])[2], &id), 0);
    EXPECT_EQ(id, blockId);
    PK_TAG_t back = 0;
    ASSERT_EQ(PK_ENTITY_ask_first_attrib(part, nameDef(), &back), 0);
    char* text = nullptr;
    ASSERT_EQ(PK_ATTRIB_ask_string(back, 0, &text), 0);
    EXPECT_STREQ(text, "frame");
    PK_MEMORY_free(text);

    // The part is already in this session, so asking for the same key again is refused.
    GETMOD(&keylen, "frame", &part, &ifail);
    EXPECT_EQ(ifail, KI_part_loaded);
}

TEST_F(KernelAssembly, RollbackRemovesAnAssemblyAndItsInstances)
{
    const PK_TAG_t block = KsMakeBlock(1, 1, 1);
    // The mark comes after the block and before the assembly, so going back to it keeps the block
    // and drops the assembly.
    PK_TAG_t mark = 0;
    ASSERT_EQ(PK_MARK_create(&mark), 0);
    const PK_TAG_t a = KsMakeAssembly(1, &block, kIdentity);
    ASSERT_GT(a, 0);
    ASSERT_EQ(PK_MARK_goto(mark), 0);
    int32_t cls = 0, n = -1, *insts = nullptr;
    EXPECT_EQ(PK_ENTITY_ask_class(a, &cls), F7K_ERR_NO_ENTITY);
    ASSERT_EQ(PK_PART_ask_ref_instances(block, &n, &insts), 0);
    EXPECT_EQ(n, 0);
}

} // namespace
} // namespace kt
