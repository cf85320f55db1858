/*
 * Checks the lists that lead from a node to the elements using it. The lists live in memory: a
 * build call or the first walk makes them from the elements, later element changes keep them
 * current, and commit, rollback or an explicit free drops them. The element count in the node
 * record is stored with the node and outlives the lists, so it can be stale; a build recounts it
 * from the elements. The tests therefore move between the built and the unbuilt state and compare
 * walks with stored counts in both.
 */
#include "db/fem/node_element_links.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "db/fem/element_table.h"
#include "db/fem/node_table.h"
#include "db/util/store_status.h"
#include "mesh_fixture.h"
#include "support/picket_mode.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using meshtest::elementCountOf;
using meshtest::kQuad4;
using meshtest::makeElement;
using meshtest::makeNode;

class NodeElementLinks : public MeshTest {};

// One step of a walk. The position is the slot of the node in the element's node list, counted
// from 1, and equality covers all three fields.
struct Hit {
    int32_t element;
    int32_t position;
    int32_t topology;
    bool operator==(const Hit&) const = default;
};

// Collects the elements of a node until the iterator returns a nonzero status. That status is
// handed back through endStatus, because the ordinary end and a missing node both give an empty
// remainder. Walking an existing node builds the lists if they are not there yet, which several
// tests rely on.
std::vector<Hit> elementsOf(int32_t node, int32_t* endStatus = nullptr)
{
    std::vector<Hit> hits;
    DbNodeElementIterator it;
    mDbInitElementsByNode(&it, node);
    Hit h{};
    int32_t st = 0;
    while ((st = mDbNextElementByNode(&it, &h.element, &h.position, &h.topology)) == 0) {
        hits.push_back(h);
    }
    if (endStatus != nullptr) {
        *endStatus = st;
    }
    return hits;
}

// Overwrites the count in the node record directly, without going through the link code, so that
// it disagrees with the elements.
void setStoredCount(int32_t node, int32_t count)
{
    DbPersistentPtr p{};
    ASSERT_EQ(mDbLookupNodeKeyId(node, &p), 0);
    void* a = nullptr;
    ASSERT_EQ(dbAddressForWrite(p, &a), 0);
    static_cast<DbNodeRecord*>(a)->elementCount = count;
}

TEST_F(NodeElementLinks, ElementsOfANodeComeInAscendingIdWithThePositionOfTheNode)
{
    for (int32_t id = 1; id <= 6; ++id) {
        makeNode(id);
    }
    makeElement(5, kQuad4, {1, 2, 3, 4});
    makeElement(2, kQuad4, {4, 3, 5, 6});
    makeElement(9, kQuad4, {6, 5, 4, 1});
    // The count is kept as elements are created, even though no list exists yet.
    EXPECT_EQ(elementCountOf(4), 3);
    EXPECT_EQ(mDbNodeElementLinksBuilt(), 0);
    int32_t end = 0;
    // Node 4 is in slot 1 of element 2, slot 4 of element 5 and slot 3 of element 9. The elements
    // were created in the order 5, 2, 9 and come back sorted by id.
    EXPECT_EQ(elementsOf(4, &end), (std::vector<Hit>{{2, 1, kQuad4}, {5, 4, kQuad4}, {9, 3, kQuad4}}));
    EXPECT_EQ(end, kDbNotFound);
    EXPECT_EQ(mDbNodeElementLinksBuilt(), 1);
    EXPECT_EQ(elementsOf(2), (std::vector<Hit>{{5, 2, kQuad4}}));
}

TEST_F(NodeElementLinks, NodeRepeatedInADegenerateElementIsLinkedOnce)
{
    for (int32_t id = 1; id <= 4; ++id) {
        makeNode(id);
    }
    // Node 3 fills slots 3 and 4, yet counts as one element for that node.
    makeElement(1, kQuad4, {1, 2, 3, 3});
    EXPECT_EQ(elementCountOf(3), 1);
    // Counted once by the build too, whatever the stored count says.
    setStoredCount(3, 2);
    EXPECT_EQ(elementsOf(3), (std::vector<Hit>{{1, 3, kQuad4}})) << "the first matching slot";
    EXPECT_EQ(elementCountOf(3), 1);
    // Created while the links are built.
    makeElement(2, kQuad4, {4, 4, 4, 3});
    EXPECT_EQ(elementsOf(4), (std::vector<Hit>{{2, 1, kQuad4}}));
    EXPECT_EQ(elementsOf(3), (std::vector<Hit>{{1, 3, kQuad4}, {2, 4, kQuad4}}));
    // Unlinking removes the element from the node once.
    EXPECT_EQ(mDbUnlinkElementNodes(2), 0);
    EXPECT_EQ(elementCountOf(4), 0);
    EXPECT_EQ(elementsOf(4), (std::vector<Hit>{}));
    EXPECT_EQ(elementsOf(3), (std::vector<Hit>{{1, 3, kQuad4}}));
    EXPECT_EQ(elementCountOf(3), 1);
}

TEST_F(NodeElementLinks, StaleStoredCountsCannotOverflowTheLists)
{
    // Turned on before the lists are allocated. MemCheckPickets must then give 1 after the build,
    // after a list has grown and after the lists are freed.
    startPicketMode();
    for (int32_t id = 1; id <= 5; ++id) {
        makeNode(id);
    }
    makeElement(1, kQuad4, {1, 2, 3, 4});
    makeElement(2, kQuad4, {2, 3, 4, 5});
    makeElement(3, kQuad4, {3, 4, 5, 1});
    // Counts left wrong by an older file or a build that stopped: too small, none, too large.
    setStoredCount(3, 1);
    setStoredCount(4, 0);
    setStoredCount(5, -7);
    setStoredCount(1, 100000);
    ASSERT_EQ(mDbBuildNodeElementLinks(), 0);
    EXPECT_EQ(MemCheckPickets(), 1);
    // Pairs of node and number of elements: nodes 3 and 4 are in all three elements, nodes 1, 2
    // and 5 in two of them. The build must arrive at these whatever counts were stored.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 2}, {2, 2}, {3, 3}, {4, 3}, {5, 2}};
    for (const auto& [node, count] : expected) {
        EXPECT_EQ(elementCountOf(node), count) << node;
        EXPECT_EQ(static_cast<int32_t>(elementsOf(node).size()), count) << node;
    }
    // The lists grow past their built size without damage.
    makeNode(6);
    // A fourth element for node 3, whose list was built for three.
    makeElement(4, kQuad4, {3, 6, 1, 2});
    EXPECT_EQ(elementsOf(3).size(), 4u);
    EXPECT_EQ(MemCheckPickets(), 1);
    mDbFreeNodeElementLinks();
    EXPECT_EQ(MemCheckPickets(), 1);
    memresetfortests();
}

TEST_F(NodeElementLinks, CommitReleasesTheListsAndKeepsTheCounts)
{
    for (int32_t id = 1; id <= 4; ++id) {
        makeNode(id);
    }
    makeElement(1, kQuad4, {1, 2, 3, 4});
    makeElement(2, kQuad4, {2, 1, 4, 3});
    // The walk is needed to build the lists; otherwise the commit would have nothing to release.
    ASSERT_EQ(elementsOf(1).size(), 2u);
    ASSERT_EQ(mDbNodeElementLinksBuilt(), 1);
    ASSERT_EQ(file_->commit(), 0);
    EXPECT_EQ(mDbNodeElementLinksBuilt(), 0);
    EXPECT_EQ(elementCountOf(1), 2);
    DbNodeRecord* node = nullptr;
    ASSERT_EQ(mDbGetNode(1, &node), 0);
    EXPECT_EQ(node->links, nullptr);
    // Removal while not built only counts down; the next build recounts from the elements.
    EXPECT_EQ(mDbRemoveElementFromNode(1, 2), 0);
    EXPECT_EQ(elementCountOf(1), 1);
    // Element 2 still names node 1 in slot 2, so the build started by this walk finds it again and
    // puts the count back to 2.
    EXPECT_EQ(elementsOf(1), (std::vector<Hit>{{1, 1, kQuad4}, {2, 2, kQuad4}}));
    EXPECT_EQ(elementCountOf(1), 2);
    // A file written while the lists were built carries stale addresses that are never used.
    ASSERT_EQ(dbStoreCheckpoint(), 0);
    // The walk above built the lists, so the checkpoint stored node records holding list
    // addresses. Freeing the lists before the reopen makes those addresses invalid, and the walk
    // after it must build anew.
    mDbFreeNodeElementLinks();
    ASSERT_EQ(file_->reopen(), 0);
    EXPECT_EQ(elementsOf(3), (std::vector<Hit>{{1, 3, kQuad4}, {2, 4, kQuad4}}));
}

TEST_F(NodeElementLinks, UndoDropsTheListsOfUncommittedElements)
{
    for (int32_t id = 1; id <= 4; ++id) {
        makeNode(id);
    }
    makeElement(1, kQuad4, {1, 2, 3, 4});
    ASSERT_EQ(file_->commit(), 0);
    // The commit dropped the lists, so this builds them again. Element 2 is then added to lists
    // already in memory, and the rollback must take it out of both the lists and the count.
    ASSERT_EQ(elementsOf(1).size(), 1u);
    makeElement(2, kQuad4, {1, 2, 3, 4});
    ASSERT_EQ(elementsOf(1).size(), 2u);
    ASSERT_EQ(file_->rollback(), 0);
    EXPECT_EQ(mDbNodeElementLinksBuilt(), 0);
    EXPECT_EQ(elementCountOf(1), 1);
    EXPECT_EQ(elementsOf(1), (std::vector<Hit>{{1, 1, kQuad4}}));
}

TEST_F(NodeElementLinks, DeletingANodeWhileBuiltFreesItsList)
{
    // Statistics have to be on before the lists are built, for the bytes held to include them.
    memdebugsettings().statistics = true;
    makeNode(1);
    makeNode(2);
    makeElement(1, kQuad4, {1, 2, 1, 2});
    ASSERT_EQ(mDbBuildNodeElementLinks(), 0);
    const double held = memstatistics(7).bytesHeld;
    // Element 1 still names node 2 at this point; the deletion goes through and the list of node 1
    // stays usable.
    ASSERT_EQ(mDbDeleteNode(2), 0);
    EXPECT_LT(memstatistics(7).bytesHeld, held);
    EXPECT_EQ(elementsOf(1), (std::vector<Hit>{{1, 1, kQuad4}}));
    mDbFreeNodeElementLinks();
    memresetfortests();
}

TEST_F(NodeElementLinks, MissingNodesAndElementsAreNotFound)
{
    makeNode(1);
    makeNode(2);
    // The last two slots hold 0, for which no node was made; the build below must still succeed.
    makeElement(1, kQuad4, {1, 2, 0, 0});
    int32_t end = 0;
    EXPECT_EQ(elementsOf(77, &end), (std::vector<Hit>{}));
    EXPECT_EQ(end, kDbNotFound);
    EXPECT_EQ(mDbRemoveElementFromNode(77, 1), kDbNotFound);
    ASSERT_EQ(mDbBuildNodeElementLinks(), 0);
    EXPECT_EQ(mDbRemoveElementFromNode(1, 5), kDbNotFound) << "element not in the list";
    // With the lists built, a removal needs the element to be in the list, so the second one is
    // kDbNotFound and the count stays at 0. While unbuilt, a removal just counts down.
    EXPECT_EQ(mDbRemoveElementFromNode(1, 1), 0);
    EXPECT_EQ(mDbRemoveElementFromNode(1, 1), kDbNotFound);
    EXPECT_EQ(elementCountOf(1), 0);
    EXPECT_EQ(elementsOf(1, &end), (std::vector<Hit>{}));
    EXPECT_EQ(end, kDbNotFound);
}

} // namespace
