// The assembly nodes of a kernel part gathered into the process-wide list.
#include "pgm/assembly_nodes.h"
#include "pgm/pgm_fixture.h"

#include <vector>

namespace {

// Builds small assemblies in a kernel session and reads back the list that collecting their nodes
// fills. The list is shared by the whole process and grows from call to call, so the fixture
// resets it before the session ends.
class AssemblyNodes : public InKernelSession {
protected:
    void TearDown() override
    {
        SgmPsAssemblyNodeListReset();
        InKernelSession::TearDown();
    }
    static PK_TAG_t assemblyOf(std::vector<PK_TAG_t> parts)
    {
        std::vector<double> transforms;
        // Each part gets the twelve numbers of an identity placement, three rows of four, so all
        // parts stay where they were made.
        for (size_t i = 0; i < parts.size(); ++i)
            transforms.insert(transforms.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
        return KsMakeAssembly(static_cast<int32_t>(parts.size()), parts.data(), transforms.data());
    }
    static std::vector<int32_t> nodes()
    {
        const SgmPsNodeList& l = SgmPsAssemblyNodeList();
        return std::vector<int32_t>(l.tags, l.tags + l.count);
    }
};

TEST_F(AssemblyNodes, AnAssemblyOfBodiesIsOneNode)
{
    const PK_TAG_t a = assemblyOf({KsMakeBlock(1, 1, 1), KsMakeSphere(1)});
    ASSERT_NE(a, 0);
    EXPECT_EQ(SgmPsCollectAssemblyNodes(a), 0);
    EXPECT_EQ(nodes(), std::vector<int32_t>({a}));
    EXPECT_EQ(KsCallCount("DELIST"), 2);
}

TEST_F(AssemblyNodes, ABodyAddsNothing)
{
    const PK_TAG_t a = assemblyOf({KsMakeBlock(1, 1, 1)});
    ASSERT_EQ(SgmPsCollectAssemblyNodes(a), 0);
    EXPECT_EQ(SgmPsCollectAssemblyNodes(KsMakeBlock(2, 2, 2)), 0);
    // The node from the first call is still there, so collecting a body neither adds to the list
    // nor clears it.
    EXPECT_EQ(nodes(), std::vector<int32_t>({a}));
}

TEST_F(AssemblyNodes, ASubassemblyIsAddedByItsParentAndByItself)
{
    const PK_TAG_t inner = assemblyOf({KsMakeBlock(1, 1, 1)});
    const PK_TAG_t outer = assemblyOf({inner});
    ASSERT_EQ(SgmPsCollectAssemblyNodes(outer), 0);
    // The outer assembly is not listed, and the inner one appears twice. Users of the list must
    // expect duplicates.
    EXPECT_EQ(nodes(), std::vector<int32_t>({inner, inner}));
}

TEST_F(AssemblyNodes, AKernelErrorIsReturned)
{
    EXPECT_NE(SgmPsCollectAssemblyNodes(9999), 0);
    EXPECT_TRUE(nodes().empty());
}

} // namespace
