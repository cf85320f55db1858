/*
 * Tests the element table on a real store: handing out ids, creating and deleting elements, and
 * their links to nodes, groups, geometry and property regions. A test usually makes nodes, then
 * elements, and passes an element's persistent pointer to the calls that link it. Those calls keep
 * indexes, which the iterators and counts then read back. Two pieces of shared state matter
 * throughout: the table class with its record count and remembered ids, and the switches that
 * decide whether MPC ids are checked and warned about.
 */
#include "db/fem/element_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/fem/mpc_tables.h"
#include "db/fem/node_element_links.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "mesh_fixture.h"
#include "platform/schema/tables.h"
#include "support/output_capture.h"

namespace {

using meshtest::elementCountOf;
using meshtest::kHex8;
using meshtest::kQuad4;
using meshtest::kQuad8;
using meshtest::makeElement;
using meshtest::makeNode;

class ElementTable : public MeshTest {
protected:
    void fourNodes()
    {
        for (int32_t id = 1; id <= 4; ++id) {
            makeNode(id, id, 2 * id, 0);
        }
    }
};

// Gives access to the bookkeeping of the element class itself, so tests can check the remembered
// counts and ids and not just what the calls return.
DbTableClass& elements()
{
    return dbTableClasses()[kDbElementClass];
}

// The model schema with a Connector table keyed by id.
const KdbSchema& connectorSchema()
{
    // Built once and kept for the whole run, because the store receives a pointer to the schema
    // and needs it for as long as it is open.
    static const std::unique_ptr<KdbSchema> schema = [] {
        KdbSchemaDesc desc = schema_tables::description();
        KdbEntityDesc connector;
        connector.name = "Connector";
        KdbAttributeDesc id;
        id.name = "id";
        connector.attributes = {id};
        connector.keys = {{"id", {"id"}, true}};
        // The model schema may describe connectors already.
        if (std::none_of(desc.entities.begin(), desc.entities.end(),
                         [](const KdbEntityDesc& e) { return e.name == "Connector"; })) {
            desc.entities.push_back(connector);
        }
        std::string error;
        auto built = KdbSchema::build(desc, &error);
        EXPECT_NE(built, nullptr) << error;
        return built;
    }();
    return *schema;
}

TEST_F(ElementTable, NextElementIdSharesTheIdSpaceOfConnectorsAndMpcs)
{
    // The old store is closed before the new one is made. A plain assignment would build the new
    // store while the old one was still open.
    file_.reset();
    file_ = std::make_unique<StoreFile>(&connectorSchema());
    int32_t next = 0;
    ASSERT_EQ(mDbGetNextElementId(&next), 0);
    EXPECT_EQ(next, 1);
    const KdbKey* key = connectorSchema().findEntity("Connector")->findKey("id");
    KeyStructure k(*key);
    k.setInt(0, 12);
    InstanceHandle row;
    // The connector is inserted through the store, not through an element call, so the next id can
    // be 13 only if the Connector table is read.
    ASSERT_EQ(file_->db().insert(k, &row), KdbResult::Success);
    ASSERT_EQ(mDbGetNextElementId(&next), 0);
    EXPECT_EQ(next, 13) << "an empty model with connector 12";
    // The remembered largest id covers connectors too: it is 12 although there is no element yet.
    EXPECT_EQ(elements().largestId, 12);

    DbMpcRecord* mpc = nullptr;
    ASSERT_EQ(mDbCreateMpc(30, &mpc), 0);
    ASSERT_EQ(mDbGetNextElementId(&next), 0);
    EXPECT_EQ(next, 13) << "MPC ids count only with MPC-id checking on";
    // With checking on, MPC 30 joins the same id space and the next id becomes 31. Element 40 then
    // raises it to 41.
    dbElementSwitches().checkMpcIds = 1;
    ASSERT_EQ(mDbGetNextElementId(&next), 0);
    EXPECT_EQ(next, 31);
    makeNode(1);
    makeElement(40, kQuad4, {1, 1, 1, 1});
    ASSERT_EQ(mDbGetNextElementId(&next), 0);
    EXPECT_EQ(next, 41);
}

TEST_F(ElementTable, ElementIdSpaceExhausted)
{
    makeNode(1);
    makeElement(INT32_MAX, kQuad4, {1, 0, 0, 0});
    int32_t next = 0;
    // One more than the largest 32-bit id cannot be represented, so the call fails and stores -1
    // instead of a wrapped number.
    EXPECT_EQ(mDbGetNextElementId(&next), 13000217);
    EXPECT_EQ(next, -1);
}

// Joins the header and text of all captured output, so a test can search for a phrase wherever the
// output was split.
std::string shown(const f7test::OutputCapture& capture)
{
    std::string all;
    for (const auto& call : capture.calls()) {
        all += call.header + call.text + "\n";
    }
    return all;
}

TEST_F(ElementTable, IdConflictWithAnMpcWarnsOnlyWithBothSwitchesOn)
{
    DbMpcRecord* mpc = nullptr;
    ASSERT_EQ(mDbCreateMpc(5, &mpc), 0);
    ASSERT_EQ(mDbCreateMpc(6, &mpc), 0);
    struct Case {
        int32_t check;
        int32_t warn;
        int32_t id;
        bool warned;
    };
    // MPCs 5 and 6 exist. Element 5 conflicts with checking off, element 6 conflicts with warnings
    // off, and element 7 does not conflict at all, so none of the three may print anything.
    for (const Case& c : {Case{0, 0, 5, false}, Case{1, 0, 6, false}, Case{1, 1, 7, false}}) {
        dbElementSwitches() = DbElementSwitches{c.check, c.warn};
        f7test::OutputCapture capture;
        DbPersistentPtr p{};
        EXPECT_EQ(mDbCreateElement(c.id, &p), 0);
        EXPECT_TRUE(capture.calls().empty()) << c.id;
    }
    dbElementSwitches() = DbElementSwitches{1, 1};
    f7test::OutputCapture capture;
    // The element 7 made in the last case now meets an MPC with its id, so the warning also works
    // in this direction. MPC 8 has no such element and must stay out of the output.
    ASSERT_EQ(mDbCreateMpc(7, &mpc), 0);
    DbPersistentPtr p{};
    ASSERT_EQ(mDbCreateMpc(8, &mpc), 0);
    EXPECT_NE(shown(capture).find("You have created MPC ID 7 which conflicts with an element of the same ID"),
              std::string::npos)
        << shown(capture);
    EXPECT_EQ(shown(capture).find("ID 8"), std::string::npos);
    capture.clear();
    // Element 5 exists from the first case, so it is deleted with the switches off and created
    // again with them on, which brings the conflict with MPC 5 into the open.
    dbElementSwitches() = DbElementSwitches{0, 0};
    ASSERT_EQ(mDbDeleteElement(5), 0);
    dbElementSwitches() = DbElementSwitches{1, 1};
    EXPECT_EQ(mDbCreateElement(5, &p), 0) << "the element is still created";
    EXPECT_NE(shown(capture).find("You have created element ID 5 which conflicts with an MPC of the same ID"),
              std::string::npos)
        << shown(capture);
    EXPECT_NE(shown(capture).find("Warning :"), std::string::npos);
    DbElementRecord* e = nullptr;
    EXPECT_EQ(mDbGetElement(5, &e), 0);
}

TEST_F(ElementTable, DuplicateIdIsRefusedAndTheRecordGivenBack)
{
    DbPersistentPtr first{};
    ASSERT_EQ(mDbCreateElement(3, &first), 0);
    DbPersistentPtr probe{};
    void* a = nullptr;
    // A record is allocated and freed at once to learn where the next one will be placed. If the
    // refused element gives its block back, a later allocation gets the same address.
    ASSERT_EQ(mDbAllocRecord(kDbElementClass, &probe, &a, 0), 0);
    ASSERT_EQ(dbFree(0, probe), 0);
    DbPersistentPtr second{};
    EXPECT_EQ(mDbCreateElement(3, &second), kDbDuplicateKey);
    EXPECT_EQ(elements().recordCount, 1);
    DbPersistentPtr again{};
    ASSERT_EQ(mDbAllocRecord(kDbElementClass, &again, &a, 0), 0);
    EXPECT_EQ(again.segment, probe.segment);
    EXPECT_EQ(again.offset, probe.offset) << "the refused record's block was freed";
}

TEST_F(ElementTable, CreateFindWalkAndDelete)
{
    fourNodes();
    // Element 8 is made before 2, so the ids read back as 2, 8 come in key order, and the last
    // created key, 2, differs from the largest id, 8.
    makeElement(8, kQuad4, {1, 2, 3, 4});
    makeElement(2, kQuad4, {4, 3, 2, 1});
    EXPECT_EQ(elements().recordCount, 2);
    EXPECT_EQ(elements().lastCreatedKey, 2);
    int32_t count = 0;
    EXPECT_EQ(mDbGetElementCount(&count), 0);
    EXPECT_EQ(count, 2);
    int32_t largest = 0;
    EXPECT_EQ(mDbGetMaxElementId(&largest), 0);
    EXPECT_EQ(largest, 8);
    int32_t ids[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(mDbGetElementIds(5, ids), 0);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 8);
    EXPECT_EQ(ids[2], 0);

    int32_t next = 0;
    // Asking for the next id makes the class remember the largest one. Deleting that element must
    // forget it, which shows below as -1, and the next question finds 2 again.
    ASSERT_EQ(mDbGetNextElementId(&next), 0);
    // Each of the two elements uses node 1, so after 8 is unlinked the node still counts one
    // element.
    ASSERT_EQ(mDbUnlinkElementNodes(8), 0);
    EXPECT_EQ(elementCountOf(1), 1);
    ASSERT_EQ(mDbDeleteElement(8), 0);
    EXPECT_EQ(elements().largestId, -1);
    EXPECT_EQ(elements().recordCount, 1);
    DbElementRecord* e = nullptr;
    EXPECT_EQ(mDbGetElement(8, &e), kDbNotFound);
    EXPECT_EQ(e, nullptr);
    // Deleting an element that is already gone succeeds, although looking it up gives kDbNotFound.
    EXPECT_EQ(mDbDeleteElement(8), 0);
    EXPECT_EQ(mDbGetMaxElementId(&largest), 0);
    EXPECT_EQ(largest, 2);
}

TEST_F(ElementTable, NodeSlotsInOrderWithEmptySlots)
{
    fourNodes();
    makeNode(9);
    // A QUAD8 with five of its eight slots filled.
    makeElement(1, kQuad8, {1, 2, 3, 4, 9, 0, 0, 0});
    DbElementNodeIterator it;
    ASSERT_EQ(mDbInitNodesByElement(&it, 1), 0);
    std::vector<int32_t> ids;
    int32_t node = 0;
    int32_t position = 0;
    int32_t topology = 0;
    int32_t st = 0;
    // The iterator returns empty slots as node 0 and counts positions from 1, so the place of a
    // node in the element is kept. After the eighth slot it ends with 13000117 and not with
    // kDbNotFound.
    while ((st = mDbNextNodeByElement(&it, &node, &position, &topology)) == 0) {
        ids.push_back(node);
        EXPECT_EQ(position, static_cast<int32_t>(ids.size()));
        EXPECT_EQ(topology, kQuad8);
    }
    EXPECT_EQ(st, 13000117);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 9, 0, 0, 0}));
    int32_t first[3] = {-1, -1, -1};
    EXPECT_EQ(mDbGetElementNodeIds(1, 3, first), 0);
    EXPECT_EQ(first[2], 3);
}

TEST_F(ElementTable, GroupIterationMergesVisibleAndHiddenLinksInIdOrder)
{
    fourNodes();
    // Even ids are visible and odd ones hidden, made out of order, and 9 goes to group 8. Group 7
    // therefore has 4 and 6 visible and 1 and 3 hidden, and must be walked as 1, 3, 4, 6.
    for (int32_t id : {6, 1, 4, 3, 9}) {
        const bool visible = id % 2 == 0;
        const DbPersistentPtr p = makeElement(id, kQuad4, {1, 2, 3, 4}, visible);
        ASSERT_EQ(mDbAddElementToGroup(p, id == 9 ? 8 : 7), 0);
    }
    DbPersistentPtr p{};
    ASSERT_EQ(mDbLookupElementKeyId(4, &p), 0);
    EXPECT_EQ(mDbAddElementToGroup(p, 7), kDbDuplicateKey);
    DbElementGroupIterator it;
    ASSERT_EQ(mDbInitElementsByGroup(&it, 7), 0);
    std::vector<int32_t> ids;
    int32_t id = 0;
    int32_t st = 0;
    while ((st = mDbNextElementByGroup(&it, &id)) == 0) {
        ids.push_back(id);
    }
    EXPECT_EQ(st, kDbNotFound);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 3, 4, 6}));

    // One hidden and one visible element are taken out, so both kinds of link have to be removed.
    ASSERT_EQ(mDbDeleteElementFromGroups(3), 0);
    ASSERT_EQ(mDbDeleteElementFromGroups(4), 0);
    ASSERT_EQ(mDbInitElementsByGroup(&it, 7), 0);
    ids.clear();
    while (mDbNextElementByGroup(&it, &id) == 0) {
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 6}));
    // Starting on a group without elements succeeds, and the first step reports that there is
    // nothing.
    ASSERT_EQ(mDbInitElementsByGroup(&it, 5), 0);
    EXPECT_EQ(mDbNextElementByGroup(&it, &id), kDbNotFound);
}

TEST_F(ElementTable, GeometryAssociationsAndCounts)
{
    fourNodes();
    for (int32_t id = 1; id <= 4; ++id) {
        const DbPersistentPtr p = makeElement(id, kQuad4, {1, 2, 3, 4});
        // Elements 1 to 3 go on geometry 50 and element 4 on geometry 51, both of kind 3.
        ASSERT_EQ(mDbInsertElementGeometry(id, 3, id <= 3 ? 50 : 51, p), 0);
    }
    DbPersistentPtr p{};
    ASSERT_EQ(mDbLookupElementKeyId(2, &p), 0);
    EXPECT_EQ(mDbInsertElementGeometry(2, 3, 50, p), kDbDuplicateKey);
    int32_t count = -1;
    EXPECT_EQ(DbFCountElemsForGeometry(3, 50, &count), 0);
    EXPECT_EQ(count, 3);
    // The kind belongs to the key, so geometry 50 of kind 2 has no elements even though kind 3 has
    // three. This miss also sets the count to 0.
    EXPECT_EQ(DbFCountElemsForGeometry(2, 50, &count), 13000041);
    EXPECT_EQ(count, 0);
    int32_t kind = 0;
    int32_t geometry = 0;
    EXPECT_EQ(mDbGetElementGeometry(4, &kind, &geometry), 0);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(geometry, 51);

    ASSERT_EQ(mDbDetachElementFromGeometry(1), 0);
    // An element without geometry is a normal state: the read succeeds with kind 0 and id 0.
    EXPECT_EQ(mDbGetElementGeometry(1, &kind, &geometry), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(geometry, 0);
    ASSERT_EQ(mDbDetachElementsFromGeometry(3, 50), 0);
    EXPECT_EQ(DbFCountElemsForGeometry(3, 50, &count), 13000041);
    EXPECT_EQ(mDbGetElementGeometry(3, &kind, &geometry), 0);
    EXPECT_EQ(kind, 0);
    DbElementRecord* e = nullptr;
    EXPECT_EQ(mDbGetElement(3, &e), 0) << "the elements stay";
    // Deleting the element takes its association along.
    ASSERT_EQ(mDbDeleteElement(4), 0);
    EXPECT_EQ(DbFCountElemsForGeometry(3, 51, &count), 13000041);
}

TEST_F(ElementTable, CurveCountsTakeInTheHardGeometryAttachedToIt)
{
    fourNodes();
    int32_t element = 0;
    // Makes the next element and puts it on the given geometry, so each call adds one to that
    // geometry's own count.
    auto on = [&](int32_t kind, int32_t geometry) {
        ++element;
        const DbPersistentPtr p = makeElement(element, kQuad4, {1, 2, 3, 4});
        ASSERT_EQ(mDbInsertElementGeometry(element, kind, geometry, p), 0);
    };
    on(2, 5);
    on(2, 5);
    on(1, 7);  // a point attached to curve 5
    on(2, 8);  // a curve attached to curve 5
    on(2, 8);
    on(3, 5);  // a surface with the curve's id counts nothing
    auto attach = [](int32_t attachedClass, int32_t attachedId) {
        // The first two numbers name curve 5. The classes used here are one lower than the kinds
        // used for elements: a curve is kind 2 but class 1, and a point is kind 1 but class 0.
        const int32_t key[4] = {1, 5, attachedClass, attachedId};
        const uint8_t data[16] = {};
        ASSERT_EQ(dbIndexInsert(dbClassIndex(22, "entity-hardgeom"), key, data), 0);
    };
    attach(0, 7);
    attach(1, 8);
    int32_t count = 0;
    EXPECT_EQ(DbFCountElemsForGeometry(2, 5, &count), 0);
    // Two elements lie on curve 5 itself, one on the attached point 7 and two on the attached
    // curve 8, which makes 5. The one on surface 5 is left out.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(DbFCountElemsForGeometry(1, 7, &count), 0);
    EXPECT_EQ(count, 1) << "hard geometry counts only for curves";
    attach(2, 9);
    count = -1;
    EXPECT_EQ(DbFCountElemsForGeometry(2, 5, &count), 13000041) << "a surface attached to a curve";
    EXPECT_EQ(count, -1) << "no count stored";
}

TEST_F(ElementTable, InformationRecordTopologiesAndBulkData)
{
    fourNodes();
    const DbPersistentPtr p = makeElement(7, kQuad4, {4, 3, 0, 1});
    ASSERT_EQ(mDbInsertElementGeometry(7, 3, 90, p), 0);
    void* a = nullptr;
    ASSERT_EQ(dbAddressForWrite(p, &a), 0);
    // The shape is written straight into the stored record, so the information read below must
    // come from that record.
    static_cast<DbElementRecord*>(a)->shape = 4;

    int32_t info[kDbElementInfoWords] = {};
    // The first word is the input: it carries the element id, and the call fills the others. Node
    // ids start at word 3, and topology, geometry id and geometry kind stand at the fixed words
    // 67, 68 and 69.
    info[0] = 7;
    ASSERT_EQ(mDbGetElementInfo(info), 0);
    EXPECT_EQ(info[1], 4);
    EXPECT_EQ(info[2], 4);
    EXPECT_EQ(std::vector<int32_t>(info + 3, info + 8), (std::vector<int32_t>{4, 3, 0, 1, 0}));
    EXPECT_EQ(info[67], kQuad4);
    EXPECT_EQ(info[68], 90);
    EXPECT_EQ(info[69], 3);
    info[0] = 8;
    EXPECT_EQ(mDbGetElementInfo(info), 13000021);

    const int32_t ids[3] = {7, 99, 7};
    int32_t topologies[3] = {-1, -1, -1};
    // The missing element 99 makes the call return 13000021, but its topology is set to 0 and the
    // elements after it are still filled in.
    EXPECT_EQ(DbFGetElemEtop(3, ids, topologies), 13000021);
    EXPECT_EQ(std::vector<int32_t>(topologies, topologies + 3), (std::vector<int32_t>{kQuad4, 0, kQuad4}));
    EXPECT_EQ(DbFGetElemEtop(1, ids, topologies), 0);

    int32_t kinds[3];
    int32_t geometries[3];
    int32_t nodes[6];
    // The bulk call accepts the same missing element with status 0. It returns two nodes for each
    // element, so the array reads 4, 3 for element 7, then 0, 0 for 99, then 4, 3 again.
    EXPECT_EQ(mDbGetElementsData(3, 2, ids, topologies, kinds, geometries, nodes), 0);
    EXPECT_EQ(std::vector<int32_t>(nodes, nodes + 6), (std::vector<int32_t>{4, 3, 0, 0, 4, 3}));
    EXPECT_EQ(kinds[1], 0);
    EXPECT_EQ(geometries[2], 90);
    EXPECT_EQ(topologies[1], 0);
}

TEST_F(ElementTable, PropertyRegionsOfElementsWithoutRegions)
{
    fourNodes();
    makeElement(1, kQuad4, {1, 2, 3, 4});
    const int32_t ids[2] = {1, 2};
    int32_t regions[2] = {9, 9};
    // An element that exists but has no region gets 0, and one that does not exist gets -1 and
    // sets the status. Both slots start at 9, so each result must have been written.
    EXPECT_EQ(EpGetElemProps(2, ids, regions), 13000021);
    EXPECT_EQ(regions[0], 0);
    EXPECT_EQ(regions[1], -1);
}

} // namespace
