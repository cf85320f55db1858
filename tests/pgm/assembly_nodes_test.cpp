// The assembly nodes of a kernel part gathered into the process-wide list.
#include "pgm/assembly_nodes.h"
#include "pgm/delta_store.h"
#include "pgm/frustrum_files.h"
#include "pgm/pgm_fixture.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_fixtures.h"

#include <vector>

namespace {

class AssemblyNodes : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        KsReset();
        EdsPsRegisterFrustrum();
        EdsPsRegisterDeltas();
        int zero = 0, len = 7, r1 = 0, r2 = 0, ifail = -1;
        STAMOD(&zero, &len, "CORVALA", &zero, &r1, &r2, &ifail);
        ASSERT_EQ(ifail, 0);
    }
    void TearDown() override
    {
        SgmPsAssemblyNodeListReset();
        int ifail = 0;
        STOMOD(&ifail);
        KsReset();
        EdsPsDeltaBlockStoreInit(2);
        InTempDir::TearDown();
    }
    static PK_TAG_t assemblyOf(std::vector<PK_TAG_t> parts)
    {
        std::vector<double> transforms;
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
    EXPECT_EQ(nodes(), std::vector<int32_t>({a}));
}

TEST_F(AssemblyNodes, ASubassemblyIsAddedByItsParentAndByItself)
{
    const PK_TAG_t inner = assemblyOf({KsMakeBlock(1, 1, 1)});
    const PK_TAG_t outer = assemblyOf({inner});
    ASSERT_EQ(SgmPsCollectAssemblyNodes(outer), 0);
    EXPECT_EQ(nodes(), std::vector<int32_t>({inner, inner}));
}

TEST_F(AssemblyNodes, AKernelErrorIsReturned)
{
    EXPECT_NE(SgmPsCollectAssemblyNodes(9999), 0);
    EXPECT_TRUE(nodes().empty());
}

} // namespace
