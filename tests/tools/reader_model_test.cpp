// The reader's model objects answer the import's calls as the import reads
// them: through the model and item interfaces only.
#include "deck_reader/deck.h"
#include "deck_reader/reader_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using deck::ReaderModel;

// The tests hold raw pointers into the model, so a Loaded has to outlive them. The model sits on
// the heap, which keeps its address when a Loaded is moved or returned, and as the later member it
// is destroyed before the deck.
struct Loaded
{
    deck::Deck deck;
    std::unique_ptr<ReaderModel> model;
};

// The deck is passed as an lvalue, so it stays whole beside the model; the tests of a model that
// takes its deck call the constructor with std::move instead. "model.inp" names the deck in place
// of a file, and "model.db" is the name the model later reports.
Loaded FromText(const std::string& text)
{
    Loaded loaded;
    loaded.deck = deck::ParseDeckText("model.inp", text);
    loaded.model = std::make_unique<ReaderModel>(loaded.deck, "model.db");
    return loaded;
}

// Reads a deck from the source tree's examples directory, whose root is compiled in as
// F7_SOURCE_DIR. The file's own name matters to the tests: the job of cantilever.inp is expected
// to be called "cantilever" and to carry "cantilever.inp" as its DECK NAME.
Loaded FromExample(const std::string& name)
{
    Loaded loaded;
    loaded.deck = deck::ParseDeckFile(std::string(F7_SOURCE_DIR) + "/examples/" + name);
    loaded.model = std::make_unique<ReaderModel>(loaded.deck, "model.db");
    return loaded;
}

// The interfaces list things in two calls: one writes the count, the other fills an array that the
// caller has sized to it. T has to be named by the caller, since it appears only in the result,
// while the model and the two member function pointers are deduced. The same helper therefore
// serves models, load cases and word lists.
template <typename T, typename Model, typename CountFn, typename EnumFn>
std::vector<T*> Enumerate(Model* model, CountFn count, EnumFn fill)
{
    // A count that is never written stays -1 and fails the check below, so it cannot pass for an
    // empty list.
    int n = -1;
    (model->*count)(&n);
    EXPECT_GE(n, 0);
    // A negative count has already been recorded as a failure; it becomes an empty list here,
    // because as a size it would turn into a huge unsigned number. Slots that the fill leaves
    // alone stay null.
    std::vector<T*> items(n > 0 ? n : 0, nullptr);
    if (n > 0)
        (model->*fill)(items.data());
    return items;
}

// The items come in the order the model lists them, and the tests rely on it: index 19 of the
// cantilever is node 20, and index 2 of a deck with nodes 1, 2 and 7 is node 7.
std::vector<IFMNode*> Nodes(IFMFeaModel* m)
{
    return Enumerate<IFMNode>(m, &IFMFeaModel::GetNumNodes, &IFMFeaModel::EnumNodes);
}

std::vector<IFMElement*> Elements(IFMFeaModel* m)
{
    return Enumerate<IFMElement>(m, &IFMFeaModel::GetNumElements, &IFMFeaModel::EnumElements);
}

std::vector<IFMGroup*> Groups(IFMFeaModel* m)
{
    return Enumerate<IFMGroup>(m, &IFMFeaModel::GetNumGroups, &IFMFeaModel::EnumGroups);
}

std::vector<IFMLoadsAndBoundaryConditions*> Lbcs(IFMFeaModel* m)
{
    return Enumerate<IFMLoadsAndBoundaryConditions>(
        m, &IFMFeaModel::GetNumLoadsAndBoundaryConditions, &IFMFeaModel::LoadsAndBoundaryCondtions);
}

// Node and element ids come through the mesh part, as the import reads them.
template <typename T>
int MeshId(T* item)
{
    // QueryInterface hands back a void pointer, so the cast that follows must name exactly the
    // interface that was asked for. A cast to another base would not adjust the address and would
    // call through the wrong table.
    void* mesh = nullptr;
    item->QueryInterface(IFM_ID_MESH, &mesh);
    EXPECT_NE(mesh, nullptr);
    // This is also the answer when there is no mesh part, so a comparison with a deck's positive
    // ids fails too.
    int id = -1;
    if (mesh)
        static_cast<IFMMesh*>(mesh)->GetId(&id);
    return id;
}

// Gives the node ids in the order the model holds them, which is the topology's order and for some
// element types not the deck's.
std::vector<int> ElementNodes(IFMElement* element)
{
    int n = 0;
    element->GetNumNodes(&n);
    std::vector<int> ids(n, 0);
    // EnumNodes takes the address of a pointer to the caller's array. The pointer is a separate
    // local, so the ids are seen only if the call writes through it; had it merely been pointed
    // elsewhere, the vector would still hold zeros.
    int* array = ids.data();
    element->EnumNodes(&array);
    return ids;
}

template <typename T>
std::string ClassName(T* item)
{
    // The starting text is a name no test expects, so a call that writes nothing shows up as
    // "unset" in the failure.
    char name[128] = "unset";
    item->GetTheClassName(name);
    return name;
}

// GetName is not told how long the buffer is, so size has to match what the interface in question
// writes at most; the load case's name is read with 32. The buffer starts full of 'x', so the end
// of the string can only come from a zero that the call itself writes.
template <typename T>
std::string Name(T* item, size_t size = 128)
{
    std::vector<char> name(size, 'x');
    item->GetName(name.data());
    return name.data();
}

// Keeps the group's own order and any repeats, since no sorting is done here: tests compare the
// result with the members in the order in which the set named them.
std::vector<int> NodeGroupIds(IFMNodeGroup* group)
{
    int n = 0;
    group->GetNumNodes(&n);
    std::vector<IFMNode*> nodes(n, nullptr);
    group->EnumNodes(nodes.data());
    std::vector<int> ids;
    for (IFMNode* node : nodes)
        ids.push_back(MeshId(node));
    return ids;
}

// The same two calls as for node groups, on the element side; element ids likewise come through
// the mesh part.
std::vector<int> ElementGroupIds(IFMElementGroup* group)
{
    int n = 0;
    group->GetNumElements(&n);
    std::vector<IFMElement*> elements(n, nullptr);
    group->EnumElements(elements.data());
    std::vector<int> ids;
    for (IFMElement* element : elements)
        ids.push_back(MeshId(element));
    return ids;
}

// A load's target may be a group or a single node, so a null result is not recorded as a failure
// here, unlike in AsLoad. A caller that needs a group makes the check itself.
IFMNodeGroup* AsNodeGroup(IFMNodeOutput* output)
{
    void* group = nullptr;
    output->QueryInterface(IFM_ID_NODE_GROUP, &group);
    return static_cast<IFMNodeGroup*>(group);
}

IFMElementGroup* AsElementGroup(IFMElementOutput* output)
{
    void* group = nullptr;
    output->QueryInterface(IFM_ID_ELEMENT_GROUP, &group);
    return static_cast<IFMElementGroup*>(group);
}

// Reaches the part of a boundary condition that carries values, targets and amplitudes. Supports,
// nodal forces and pressures go through it alike; contact bodies have a part of their own,
// IFMContactLoad.
IFMSinglePointConstraintLoad* AsLoad(IFMLoadsAndBoundaryConditions* lbc)
{
    void* load = nullptr;
    lbc->QueryInterface(IFM_ID_SINGLE_POINT_CONSTRAINT_LOAD, &load);
    EXPECT_NE(load, nullptr);
    return static_cast<IFMSinglePointConstraintLoad*>(load);
}

std::string TypeName(IFMLoadsAndBoundaryConditions* lbc)
{
    char name[128] = "";
    lbc->GetTypeName(name);
    return name;
}

// The six component values of a nodal load, by degree of freedom.
std::vector<double> DofValues(IFMSinglePointConstraintLoad* load)
{
    // The values come as pairs of a degree of freedom and a number, in no assumed order, and are
    // put in place by the former. It counts from 0 here, so the third direction is index 2, while
    // the constraint of an equation gives the deck's numbers, which count from 1.
    int n = 0;
    load->GetNumDofsAndValues(&n);
    std::vector<IFMDegreeOfFreedomAndCoefficient*> values(n, nullptr);
    load->EnumDegreeOfFreedomAndValue(values.data());
    // The filler differs from deck::kNoData on purpose: a component that the load reports as free
    // compares equal to kNoData, whereas one that it never mentions keeps 12345 and fails the
    // comparison.
    std::vector<double> byDof(6, 12345.0);
    for (auto* value : values)
    {
        int dof = -1;
        double v = 0;
        value->GetDegreeOfFreedom(&dof);
        value->GetCoefficient(&v);
        if (dof >= 0 && dof < 6)
            byDof[dof] = v;
    }
    return byDof;
}

// A copy of what one word answers. The value is a union, so the type tells which member may be
// read: dval for deck::kWordReal, text for deck::kWordText. The material's category and model are
// read as ival.
struct WordSeen
{
    int id;
    std::string name;
    unsigned type;
    UNIONDATATYPE value;
};

// Works for whatever lists words through a count call and a fill call: materials, surface
// sections, steps and jobs. The order of the words is kept, which the tests of one-word lists use
// by reading index 0.
template <typename T, typename CountFn, typename EnumFn>
std::vector<WordSeen> Words(T* item, CountFn count, EnumFn fill)
{
    std::vector<IFMWordAndValue*> words = Enumerate<IFMWordAndValue>(item, count, fill);
    std::vector<WordSeen> seen;
    for (IFMWordAndValue* word : words)
    {
        // Zeroed first, so an answer that a word does not give reads as 0 or an empty name and not
        // as the previous word's.
        WordSeen w{};
        char name[128] = "";
        word->GetWordId(&w.id);
        word->GetName(name);
        w.name = name;
        word->GetWordType(&w.type);
        word->GetValue(&w.value);
        seen.push_back(w);
    }
    return seen;
}

// The result points into the vector passed in, so the caller keeps that vector in a named local
// for as long as it reads the word. The name must match exactly, case included; the first match
// wins, and null means there is none.
const WordSeen* FindWord(const std::vector<WordSeen>& words, const std::string& name)
{
    for (const WordSeen& w : words)
        if (w.name == name)
            return &w;
    return nullptr;
}

TEST(ReaderModelTest, CantileverCountsNamesAndOptions)
{
    Loaded c = FromExample("cantilever.inp");
    IFMFeaModel* m = c.model.get();
    // Takes the count call as a member function pointer so that the families can be checked in one
    // line or in a loop. Starting at -1 matters most for the families expected to be empty, where
    // a call that writes nothing would otherwise look right.
    auto count = [m](unsigned int (IFMFeaModel::*get)(int*)) {
        int n = -1;
        (m->*get)(&n);
        return n;
    };
    EXPECT_EQ(count(&IFMFeaModel::GetNumNodes), 20);
    EXPECT_EQ(count(&IFMFeaModel::GetNumElements), 4);
    EXPECT_EQ(count(&IFMFeaModel::GetNumGroups), 4);
    EXPECT_EQ(count(&IFMFeaModel::GetNumMaterials), 1);
    EXPECT_EQ(count(&IFMFeaModel::GetNumProperties), 1);
    EXPECT_EQ(count(&IFMFeaModel::GetNumLoadsAndBoundaryConditions), 2);
    EXPECT_EQ(count(&IFMFeaModel::GetNumLoadcases), 1);
    EXPECT_EQ(count(&IFMFeaModel::GetNumSubcases), 1);
    EXPECT_EQ(count(&IFMFeaModel::GetNumJobs), 1);
    // Families that this deck does not use still have to answer, and with 0, since Enumerate and
    // callers like it size their arrays by the count.
    for (auto get : {&IFMFeaModel::GetNumCoordniateFrames, &IFMFeaModel::GetNumMPCs,
                     &IFMFeaModel::GetNumTabularFields, &IFMFeaModel::GetNumSplines,
                     &IFMFeaModel::GetNumNurbSurfaces, &IFMFeaModel::GetNumCompositeMats,
                     &IFMFeaModel::GetNumPoints})
        EXPECT_EQ(count(get), 0);

    // The model reports the database name given to its constructor, not the deck's name; the
    // deck's name turns up at the job.
    char name[256] = "";
    m->GetName(name);
    EXPECT_STREQ(name, "model.db");
    char type[80] = "";
    m->getAnalType(type);
    EXPECT_STREQ(type, "Structural");
    int option = 0;
    m->getTranslatorOption(&option);
    EXPECT_EQ(option, 1);
}

TEST(ReaderModelTest, CantileverNodesCarryTheirPointAndFrameZero)
{
    Loaded c = FromExample("cantilever.inp");
    std::vector<IFMNode*> nodes = Nodes(c.model.get());
    ASSERT_EQ(nodes.size(), 20u);
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(MeshId(nodes[i]), static_cast<int>(i + 1));

    // Node 20 is the last of the beam, at its far corner (4, 1, 1). The three coordinates start at
    // -1, so a point that is not written cannot match.
    void* meshPart = nullptr;
    nodes[19]->QueryInterface(IFM_ID_MESH, &meshPart);
    IFMMesh* mesh = static_cast<IFMMesh*>(meshPart);
    int itemCount = 0;
    mesh->GetNumItems(&itemCount);
    ASSERT_EQ(itemCount, 2);
    // The array has room for exactly the two items asserted above, as EnumItems is not told its
    // size. The order is part of the check: the point is first and the frame second.
    IFMItem* items[2] = {nullptr, nullptr};
    mesh->EnumItems(items);

    ASSERT_EQ(ClassName(items[0]), "IFMPoint");
    void* pointPart = nullptr;
    items[0]->QueryInterface(IFM_ID_POINT, &pointPart);
    ASSERT_NE(pointPart, nullptr);
    double xyz[3] = {-1, -1, -1};
    static_cast<IFMPoint*>(pointPart)->GetPoint(xyz);
    EXPECT_DOUBLE_EQ(xyz[0], 4.0);
    EXPECT_DOUBLE_EQ(xyz[1], 1.0);
    EXPECT_DOUBLE_EQ(xyz[2], 1.0);

    ASSERT_EQ(ClassName(items[1]), "IFMCoordinateFrame");
    void* geometric = nullptr;
    items[1]->QueryInterface(IFM_ID_GEOMETRIC_ITEM, &geometric);
    ASSERT_NE(geometric, nullptr);
    // From the geometric part the query goes back to the item interface, and the id is read
    // through that. A frame whose parts do not lead to one another would fail here even if its
    // class name were right. The id starts at -9999 because the expected value is 0.
    void* item = nullptr;
    static_cast<IFMGeometricItem*>(geometric)->QueryInterface(IFM_ID_ITEM, &item);
    ASSERT_NE(item, nullptr);
    int frameId = -9999;
    static_cast<IFMItem*>(item)->GetId(&frameId);
    EXPECT_EQ(frameId, 0);
}

// Follows one element outward to its nodes, topology, property and material, then reads the
// material's words.
TEST(ReaderModelTest, CantileverElementsTopologyPropertyAndMaterial)
{
    Loaded c = FromExample("cantilever.inp");
    std::vector<IFMElement*> elements = Elements(c.model.get());
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(MeshId(elements[3]), 4);
    // The last brick: its lower corners 4, 5, 10, 9 come first, then the upper ones in the same
    // turn, each 10 higher.
    EXPECT_EQ(ElementNodes(elements[3]), (std::vector<int>{4, 5, 10, 9, 14, 15, 20, 19}));
    IFMTopology* topology = nullptr;
    elements[3]->GetTopology(&topology);
    ASSERT_NE(topology, nullptr);
    unsigned shape = 0;
    topology->GetShape(&shape);
    EXPECT_EQ(shape, 8u);

    IFMProperty* property = nullptr;
    elements[0]->GetProperty(&property);
    ASSERT_NE(property, nullptr);
    int propertyId = 0;
    property->GetId(&propertyId);
    EXPECT_EQ(propertyId, 1);
    EXPECT_EQ(Name(property), "3D");
    void* volume = nullptr;
    property->QueryInterface(IFM_ID_VOLUME_PROPERTY, &volume);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(ClassName(static_cast<IFMVolumeProperty*>(volume)), "IFMVolumeProperty");
    // Starts as a non-null address so that the test can tell whether the query wrote anything: for
    // an interface that the property does not have, the pointer must be set to null and not just
    // left alone.
    void* surface = &propertyId;
    property->QueryInterface(IFM_ID_SURFACE_PROPERTY, &surface);
    EXPECT_EQ(surface, nullptr);

    IFMMaterial* material = nullptr;
    elements[0]->GetMaterial(&material);
    ASSERT_NE(material, nullptr);
    // GetMaterial has an overload for a ply sequence, chosen by the pointer's type. The made-up
    // address is never followed; it only shows that the call overwrites it with null for an
    // element that has an ordinary material.
    IFMLamPlySeq* laminate = reinterpret_cast<IFMLamPlySeq*>(&propertyId);
    elements[0]->GetMaterial(&laminate);
    EXPECT_EQ(laminate, nullptr);

    // The address of a single pointer serves as the array because this deck has one material. The
    // comparison is of addresses: the element must hand out the very object that the model lists,
    // not a second one with equal contents.
    IFMMaterial* listed = nullptr;
    c.model->EnumMaterials(&listed);
    EXPECT_EQ(listed, material);
    int materialId = 0;
    material->GetId(&materialId);
    EXPECT_EQ(materialId, 1);
    EXPECT_EQ(Name(material), "STEEL");
    auto words = Words(material, &IFMMaterial::GetNumWords, &IFMMaterial::EnumMaterialProperty);
    const WordSeen* category = FindWord(words, "MATERIALCATEGORY");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->value.ival, 1);
    const WordSeen* model = FindWord(words, "MATERIALMODEL");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->value.ival, 1);
    const WordSeen* youngs = FindWord(words, "Elastic Modulus");
    ASSERT_NE(youngs, nullptr);
    EXPECT_EQ(youngs->id, deck::kWordYoungsModulus);
    EXPECT_EQ(youngs->type, deck::kWordReal);
    EXPECT_DOUBLE_EQ(youngs->value.dval, 210000.0);
    const WordSeen* poisson = FindWord(words, "Poisson Ratio");
    ASSERT_NE(poisson, nullptr);
    EXPECT_DOUBLE_EQ(poisson->value.dval, 0.3);
    const WordSeen* density = FindWord(words, "Density");
    ASSERT_NE(density, nullptr);
    EXPECT_EQ(density->id, deck::kWordDensity);
    EXPECT_DOUBLE_EQ(density->value.dval, 7.85e-9);
}

// k7import's model takes the deck's connectivity and turns each element's
// run into the topology's order in place: it must hold what a model that
// copies them holds, element by element.
TEST(ReaderModelTest, AModelThatTakesTheDecksNodeListsHoldsWhatACopyingOneHolds)
{
    // Twenty nodes, enough for the quadratic brick. Their coordinates follow from the remainders
    // of i and play no part in what is compared below.
    std::string text = "*NODE\n";
    for (int i = 1; i <= 20; ++i)
        text += std::to_string(i) + ", " + std::to_string(i % 3) + ", " + std::to_string(i % 5) + ", " +
                std::to_string(i / 7) + "\n";
    // The types are mixed so that runs of 8, 20, 15, 3 and 8 nodes lie one after another. A
    // reordering that reached past its own run would spoil a neighbour. Elements 3 and 5 list
    // their nodes falling, so that a position and the id found there differ. Element 2 needs a
    // second line, which the trailing comma announces.
    text += "*ELEMENT, TYPE=C3D8, ELSET=SOLID\n1, 1, 2, 3, 4, 5, 6, 7, 8\n"
            "*ELEMENT, TYPE=C3D20, ELSET=SOLID\n2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,\n"
            "16, 17, 18, 19, 20\n"
            "*ELEMENT, TYPE=C3D15, ELSET=SOLID\n3, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6\n"
            "*ELEMENT, TYPE=T3D3, ELSET=BAR\n4, 7, 8, 9\n"
            "*ELEMENT, TYPE=C3D8, ELSET=SOLID\n5, 8, 7, 6, 5, 4, 3, 2, 1\n"
            "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n"
            "*SOLID SECTION, ELSET=SOLID, MATERIAL=STEEL\n"
            "*SOLID SECTION, ELSET=BAR, MATERIAL=STEEL\n0.5\n";
    Loaded copying = FromText(text);
    // Parsed a second time, as this deck is given up to the model below and the first one belongs
    // to the copying model.
    deck::Deck taken = deck::ParseDeckText("model.inp", text);
    ReaderModel taking(std::move(taken), "model.db");
    // Reading the deck after the move is intended: an empty connectivity shows that the model took
    // the list and did not copy it.
    EXPECT_TRUE(taken.connectivity.empty());

    // Both models come from the same text, so elements are matched by index, and the first one's
    // answers serve as the expected ones.
    const std::vector<IFMElement*> expected = Elements(copying.model.get()), got = Elements(&taking);
    ASSERT_EQ(got.size(), 5u);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE("element " + std::to_string(MeshId(expected[i])));
        EXPECT_EQ(MeshId(got[i]), MeshId(expected[i]));
        EXPECT_EQ(ElementNodes(got[i]), ElementNodes(expected[i]));
        IFMTopology* a = nullptr;
        IFMTopology* b = nullptr;
        expected[i]->GetTopology(&a);
        got[i]->GetTopology(&b);
        ASSERT_TRUE(a && b);
        unsigned shapeA = 0, shapeB = 0;
        a->GetShape(&shapeA);
        b->GetShape(&shapeB);
        EXPECT_EQ(shapeB, shapeA);
        IFMProperty* propertyA = nullptr;
        IFMProperty* propertyB = nullptr;
        expected[i]->GetProperty(&propertyA);
        got[i]->GetProperty(&propertyB);
        ASSERT_TRUE(propertyA && propertyB);
        int idA = 0, idB = 0;
        propertyA->GetId(&idA);
        propertyB->GetId(&idB);
        EXPECT_EQ(idB, idA);
        IFMMaterial* materialB = nullptr;
        got[i]->GetMaterial(&materialB);
        EXPECT_NE(materialB, nullptr);
    }
    // The brick of 20 in the database's order: corners, bottom and top
    // edges, then the upright edges.
    EXPECT_EQ(ElementNodes(got[1]),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 13, 14, 15, 16}));
    // A linear brick has no mid-side nodes to move, so its nodes stay in the deck's order. Being
    // the last run, it also shows that the runs before it kept their lengths.
    EXPECT_EQ(ElementNodes(got[4]), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));
}

// What a node answers through its items, as the import reads them: its
// id, its point and the id of its frame (-1 for none).
struct NodeSeen
{
    // A frame that is not found leaves -1, which differs from 0, the id of the global frame. The
    // expected values in the tests are given in this order: id, number of items, frame, then the
    // point.
    int id = 0, items = 0, frame = -1;
    double xyz[3] = {0, 0, 0};
    // The coordinates are compared exactly, with no tolerance. The small decks use numbers and
    // axes that a double holds without rounding, and the large mesh compares two results of the
    // same input.
    bool operator==(const NodeSeen& o) const
    {
        return id == o.id && items == o.items && frame == o.frame && std::equal(xyz, xyz + 3, o.xyz);
    }
};

// Tells the items apart by class name and not by position, so it would find point and frame in
// either order. The order itself is checked in the cantilever's node test.
NodeSeen SeeNode(IFMNode* node)
{
    NodeSeen seen;
    void* meshPart = nullptr;
    node->QueryInterface(IFM_ID_MESH, &meshPart);
    IFMMesh* mesh = static_cast<IFMMesh*>(meshPart);
    mesh->GetId(&seen.id);
    mesh->GetNumItems(&seen.items);
    std::vector<IFMItem*> items(seen.items, nullptr);
    mesh->EnumItems(items.data());
    for (IFMItem* item : items)
    {
        if (ClassName(item) == "IFMPoint")
        {
            void* point = nullptr;
            item->QueryInterface(IFM_ID_POINT, &point);
            static_cast<IFMPoint*>(point)->GetPoint(seen.xyz);
        }
        else if (ClassName(item) == "IFMCoordinateFrame")
            item->GetId(&seen.frame);
    }
    return seen;
}

// Each node, in one of two models alive at once, hands the import its own
// id, point and frame: the global one (id 0) or its transform's, the very
// frame the model lists.
TEST(ReaderModelTest, EveryNodeOfTwoModelsHandsItsOwnIdPointAndFrame)
{
    // TURNED has its first axis along the global y and its second along the global -x. Node 2 at
    // (4, 5, 6) therefore reads (5, -4, 6) in its frame, which is the point expected from it
    // below; nodes 1 and 7 are outside the set and stay as written.
    Loaded a = FromText("*NODE, NSET=NALL\n1, 1., 2., 3.\n2, 4., 5., 6.\n7, -1., 0.5, 2.\n"
                        "*NSET, NSET=TURNED\n2\n*TRANSFORM, NSET=TURNED\n0., 1., 0., -1., 0., 0.\n");
    // SAME has the global axes, so node 10 keeps (7, 8, 9) but must still name frame 1 and not the
    // global one. TURNED is the second transform here, so node 12 at (3, 2, 1) reads (2, -3, 1) in
    // frame 2, while the set of the same name in the other model has frame 1.
    Loaded b = FromText("*NODE\n10, 7., 8., 9.\n11, 0.25, 0.5, 0.75\n12, 3., 2., 1.\n"
                        "*NSET, NSET=SAME\n10\n*NSET, NSET=TURNED\n12\n"
                        "*TRANSFORM, NSET=SAME\n1., 0., 0., 0., 1., 0.\n"
                        "*TRANSFORM, NSET=TURNED\n0., 1., 0., -1., 0., 0.\n");
    struct Case
    {
        ReaderModel* model;
        size_t index;
        NodeSeen seen;
    };
    // The models alternate from the data's point of view: both are built before any node is read,
    // so an answer that came from state shared between them would show the other model's values.
    const Case cases[] = {
        {a.model.get(), 0, {1, 2, 0, {1, 2, 3}}},   {a.model.get(), 1, {2, 2, 1, {5, -4, 6}}},
        {a.model.get(), 2, {7, 2, 0, {-1, 0.5, 2}}}, {b.model.get(), 0, {10, 2, 1, {7, 8, 9}}},
        {b.model.get(), 1, {11, 2, 0, {0.25, 0.5, 0.75}}}, {b.model.get(), 2, {12, 2, 2, {2, -3, 1}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<IFMNode*> nodes = Nodes(c.model);
        ASSERT_EQ(nodes.size(), 3u);
        const NodeSeen seen = SeeNode(nodes[c.index]);
        // Names the node by the id it gave, so that a failure tells which case it belongs to.
        SCOPED_TRACE(seen.id);
        EXPECT_TRUE(seen == c.seen) << seen.xyz[0] << ", " << seen.xyz[1] << ", " << seen.xyz[2] << " frame "
                                    << seen.frame;
        void* meshPart = nullptr;
        nodes[c.index]->QueryInterface(IFM_ID_MESH, &meshPart);
        IFMItem* items[2] = {};
        static_cast<IFMMesh*>(meshPart)->EnumItems(items);
        ASSERT_NE(items[1], nullptr);
        void* frame = nullptr;
        items[1]->QueryInterface(IFM_ID_COORDINATE_FRAME, &frame);
        ASSERT_NE(frame, nullptr);
        // Frame ids above 0 count the listed frames from 1, so frame 2 is at index 1. The global
        // frame has id 0 and is left out of this comparison.
        if (c.seen.frame > 0)
        {
            int count = 0;
            c.model->GetNumCoordniateFrames(&count);
            std::vector<IFMCoordinateFrame*> frames(count, nullptr);
            c.model->EnumCoordinateFrames(frames.data());
            ASSERT_GE(count, c.seen.frame);
            // Both sides are addresses of the same interface, IFM_ID_COORDINATE_FRAME on the left
            // and IFMCoordinateFrame on the right, so they are equal only for one and the same
            // object.
            EXPECT_EQ(frame, frames[c.seen.frame - 1]);
        }
    }
}

// A mesh of tens of thousands of nodes and elements is made by several
// threads, each a slice of the objects and group members: the model must
// hold what one made by a single thread holds, item by item.
TEST(ReaderModelTest, AMeshMadeByThreadsHoldsWhatOneThreadMakes)
{
    // The mesh has 70,000 nodes and as many elements, 40,000 with 8 nodes and 30,000 with 20, so
    // the length of a run changes partway through the elements.
    constexpr int kNodes = 70'000, kBricks = 40'000, kQuadratic = 30'000;
    std::string text = "*NODE, NSET=NALL\n";
    for (int i = 1; i <= kNodes; ++i)
        text += std::to_string(i) + ", " + std::to_string(i % 97) + "., " + std::to_string(i % 89 * 0.25) +
                ", " + std::to_string(i / 1000) + ".5\n";
    // The set's bounds lie inside the node range and its step is 3, so turned and unturned nodes
    // alternate over a long stretch and a slice's border is likely to fall among them.
    text += "*NSET, NSET=TURNED, GENERATE\n20000, 60000, 3\n"
            "*TRANSFORM, NSET=TURNED, TYPE=C\n1., 2., 0., 1., 2., 5.\n"
            "*ELEMENT, TYPE=C3D8, ELSET=EALL\n";
    // Gives the k-th node of an element, from 1 to kNodes. Element 1 gets 14, then 991. Within one
    // element the nodes are distinct, because 19 * 977 = 18563 is less than 70,000. The same
    // function yields the expected list of the last element further down.
    const auto node = [](int element, int k) { return std::to_string((element * 13 + k * 977) % kNodes + 1); };
    for (int e = 1; e <= kBricks; ++e)
    {
        text += std::to_string(e);
        for (int k = 0; k < 8; ++k)
            text += ", " + node(e, k);
        text += "\n";
    }
    text += "*ELEMENT, TYPE=C3D20, ELSET=EALL\n";
    // The ids carry on from the linear bricks, as both types share one numbering and one set.
    for (int e = kBricks + 1; e <= kBricks + kQuadratic; ++e)
    {
        text += std::to_string(e);
        // The separator before k = 15 breaks the line, so the first line holds the element's id
        // and 15 nodes, 16 entries in total, and ends with a comma that continues it.
        for (int k = 0; k < 20; ++k)
            text += (k == 15 ? ",\n" : ", ") + node(e, k);
        text += "\n";
    }
    text += "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n";
    const deck::Deck parsed = deck::ParseDeckText("model.inp", text);
    ReaderModel one(parsed, "model.db", deck::ModelSettings{.threads = 1});
    // A parse of its own, because the move empties the deck that it takes from, and the
    // single-threaded model needs its input untouched. The two models thus differ both in thread
    // count and in how they got the node lists.
    deck::Deck taken = deck::ParseDeckText("model.inp", text);
    ReaderModel several(std::move(taken), "model.db", deck::ModelSettings{.threads = 4});

    const std::vector<IFMNode*> nodesOne = Nodes(&one), nodesSeveral = Nodes(&several);
    ASSERT_EQ(nodesOne.size(), static_cast<size_t>(kNodes));
    ASSERT_EQ(nodesSeveral.size(), nodesOne.size());
    // Differences are counted and checked once after the loop; a check per item could print tens
    // of thousands of failures.
    size_t differ = 0, turned = 0;
    for (size_t i = 0; i < nodesOne.size(); ++i)
    {
        const NodeSeen a = SeeNode(nodesOne[i]), b = SeeNode(nodesSeveral[i]);
        differ += !(a == b);
        turned += a.frame == 1;
    }
    EXPECT_EQ(differ, 0u);
    // 20000 to 60000 in steps of 3 gives 40000 / 3 = 13333 whole steps, so 13334 members, the last
    // being 59999. This shows that the transform reached the nodes; equality of the two models
    // alone would also hold if neither had applied it.
    EXPECT_EQ(turned, 13'334u);

    const std::vector<IFMElement*> elementsOne = Elements(&one), elementsSeveral = Elements(&several);
    ASSERT_EQ(elementsOne.size(), static_cast<size_t>(kBricks + kQuadratic));
    ASSERT_EQ(elementsSeveral.size(), elementsOne.size());
    differ = 0;
    for (size_t i = 0; i < elementsOne.size(); ++i)
    {
        // Index 0 is the model made by one thread, index 1 the one made by several.
        IFMTopology* topologies[2] = {};
        IFMProperty* properties[2] = {};
        unsigned shapes[2] = {};
        for (int m = 0; m < 2; ++m)
        {
            IFMElement* element = (m == 0 ? elementsOne : elementsSeveral)[i];
            element->GetTopology(&topologies[m]);
            topologies[m]->GetShape(&shapes[m]);
            element->GetProperty(&properties[m]);
        }
        // The conditions stop at the first that holds, so a missing property in the first model
        // counts as a difference before its name is read. An element adds at most 1, however many
        // of its answers differ.
        differ += MeshId(elementsOne[i]) != MeshId(elementsSeveral[i]) ||
                  ElementNodes(elementsOne[i]) != ElementNodes(elementsSeveral[i]) || shapes[0] != shapes[1] ||
                  !properties[0] || Name(properties[0]) != Name(properties[1]);
    }
    EXPECT_EQ(differ, 0u);
    // The last element's run in the database's order.
    std::vector<int> last;
    // The deck gives the upright edges' nodes last, at 16 to 19, and the database wants them at 12
    // to 15, so the last two groups of four change places. For element 70000, k = 0 is node 1, and
    // the node expected at place 12 is that of k = 16, 15633.
    for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15})
        last.push_back(std::stoi(node(kBricks + kQuadratic, k)));
    EXPECT_EQ(ElementNodes(elementsSeveral.back()), last);

    const std::vector<IFMGroup*> groupsOne = Groups(&one), groupsSeveral = Groups(&several);
    ASSERT_EQ(groupsOne.size(), 3u);
    ASSERT_EQ(groupsSeveral.size(), 3u);
    for (size_t g = 0; g < groupsOne.size(); ++g)
    {
        SCOPED_TRACE(Name(groupsOne[g]));
        void* parts[2] = {};
        // The two node sets, NALL and TURNED, come first and the element set EALL last, so the
        // index decides which part to ask for.
        if (g < 2)
        {
            groupsOne[g]->QueryInterface(IFM_ID_NODE_GROUP, &parts[0]);
            groupsSeveral[g]->QueryInterface(IFM_ID_NODE_GROUP, &parts[1]);
            ASSERT_TRUE(parts[0] && parts[1]);
            EXPECT_EQ(NodeGroupIds(static_cast<IFMNodeGroup*>(parts[1])),
                      NodeGroupIds(static_cast<IFMNodeGroup*>(parts[0])));
            continue;
        }
        groupsOne[g]->QueryInterface(IFM_ID_ELEMENT_GROUP, &parts[0]);
        groupsSeveral[g]->QueryInterface(IFM_ID_ELEMENT_GROUP, &parts[1]);
        ASSERT_TRUE(parts[0] && parts[1]);
        const std::vector<int> members = ElementGroupIds(static_cast<IFMElementGroup*>(parts[1]));
        EXPECT_EQ(members, ElementGroupIds(static_cast<IFMElementGroup*>(parts[0])));
        // Guards against both models agreeing on a list that is too short.
        EXPECT_EQ(members.size(), static_cast<size_t>(kBricks + kQuadratic));
    }
}

// Checks that groups carry the deck's set names, members and ids, and that a group's class name
// agrees with the part it answers for.
TEST(ReaderModelTest, CantileverGroupsAndTheirMembers)
{
    Loaded c = FromExample("cantilever.inp");
    std::vector<IFMGroup*> groups = Groups(c.model.get());
    ASSERT_EQ(groups.size(), 4u);
    std::vector<std::string> names;
    for (IFMGroup* group : groups)
        names.push_back(Name(group));
    EXPECT_EQ(names, (std::vector<std::string>{"NALL", "FIXED", "TIP", "BEAM"}));

    EXPECT_EQ(ClassName(groups[1]), "IFMNodeGroup");
    void* nodePart = nullptr;
    groups[1]->QueryInterface(IFM_ID_NODE_GROUP, &nodePart);
    ASSERT_NE(nodePart, nullptr);
    EXPECT_EQ(NodeGroupIds(static_cast<IFMNodeGroup*>(nodePart)), (std::vector<int>{1, 6, 11, 16}));

    EXPECT_EQ(ClassName(groups[3]), "IFMElementGroup");
    void* elementPart = nullptr;
    groups[3]->QueryInterface(IFM_ID_ELEMENT_GROUP, &elementPart);
    ASSERT_NE(elementPart, nullptr);
    EXPECT_EQ(ElementGroupIds(static_cast<IFMElementGroup*>(elementPart)),
              (std::vector<int>{1, 2, 3, 4}));

    // One numbering runs through node and element groups together: BEAM, the first element set,
    // gets 4 and not 1.
    std::vector<int> ids;
    for (IFMGroup* group : groups)
    {
        int id = 0;
        group->GetId(&id);
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
}

// A million nodes, the upper half defined first, so that their ids do not
// come in one rising run; the set G names every even one.
std::string MillionNodesAnd(const std::string& set)
{
    // Half the number of nodes; a larger value also moves the ids that the test below expects.
    constexpr int kHalf = 500'000;
    std::string text = "*NODE\n";
    // The index 1 comes first, giving 500001 to 1000000, then 0, giving 1 to 500000. A node's
    // place is thus not its id less one: node 1 is at place 500000. The lines hold an id and no
    // coordinates, which keeps the text short.
    for (int half : {1, 0})
        for (int id = half * kHalf + 1; id <= (half + 1) * kHalf; ++id)
            text += std::to_string(id) + "\n";
    return text + set;
}

// The model lives only as long as this call, so the ids are copied out and no pointer into it
// escapes. The text must define exactly one set; if there is no node group, the result is empty
// and the caller's comparison fails.
std::vector<int> GroupMembers(const std::string& text)
{
    Loaded loaded = FromText(text);
    std::vector<IFMGroup*> groups = Groups(loaded.model.get());
    EXPECT_EQ(groups.size(), 1u);
    void* nodePart = nullptr;
    if (!groups.empty())
        groups[0]->QueryInterface(IFM_ID_NODE_GROUP, &nodePart);
    return nodePart ? NodeGroupIds(static_cast<IFMNodeGroup*>(nodePart)) : std::vector<int>{};
}

TEST(ReaderModelTest, MillionMemberSetByGenerateIsTheSetListedIdById)
{
    // From 2 to 1000000 in steps of 2 makes 500,000 members, half of them in each block of the
    // nodes.
    const std::vector<int> generated = GroupMembers(MillionNodesAnd("*NSET, NSET=G, GENERATE\n2, 1000000, 2\n"));
    ASSERT_EQ(generated.size(), 500'000u);
    // The members must follow the set's rising ids even though the nodes of the upper half were
    // defined first.
    EXPECT_TRUE(std::is_sorted(generated.begin(), generated.end()));
    EXPECT_EQ(generated.front(), 2);
    EXPECT_EQ(generated.back(), 1'000'000);

    // Listed rising, then falling with each id named twice: a set keeps
    // its first mention of an id and never repeats one.
    struct Listing
    {
        const char* what;
        bool falling;
    };
    for (const Listing& listing : {Listing{"rising", false}, Listing{"falling, each twice", true}})
    {
        std::string lines = "*NSET, NSET=G\n";
        for (int i = 0; i < 500'000; ++i)
        {
            // For the last i, 499999, the falling list reaches 1000000 - 999998 = 2 and the rising
            // one 1000000, so both cover the same even ids.
            const int id = listing.falling ? 1'000'000 - 2 * i : 2 + 2 * i;
            // A line takes 16 steps, which is 16 ids when rising and 32 when falling, as each is
            // then written twice. Since 500,000 divides by 16, the text ends in a comma and a line
            // break, and the reader has to end the set there all the same.
            lines += std::to_string(id) + (listing.falling ? ", " + std::to_string(id) : std::string()) +
                     (i % 16 == 15 ? ",\n" : ", ");
        }
        std::vector<int> listed = GroupMembers(MillionNodesAnd(lines + "\n"));
        // The falling set keeps its first mentions and so stays falling; it is turned round to be
        // compared with the generated one. Had the repeats been kept, there would be a million
        // members and the comparison would fail on size.
        if (listing.falling)
            std::reverse(listed.begin(), listed.end());
        EXPECT_EQ(listed, generated) << listing.what;
    }
}

TEST(ReaderModelTest, CantileverSupportAndTipLoad)
{
    Loaded c = FromExample("cantilever.inp");
    std::vector<IFMLoadsAndBoundaryConditions*> lbcs = Lbcs(c.model.get());
    ASSERT_EQ(lbcs.size(), 2u);

    EXPECT_EQ(TypeName(lbcs[0]), "DISPLACEMENT");
    EXPECT_EQ(Name(lbcs[0]), "Displacement_1");
    // The load part is a different interface of the same object. QueryLbc must lead back to the
    // address that the model listed, so that a caller can go from either to the other.
    IFMSinglePointConstraintLoad* support = AsLoad(lbcs[0]);
    void* back = nullptr;
    support->QueryLbc(IFM_ID_LOADS_AND_BOUNDARY_CONDITIONS, &back);
    EXPECT_EQ(back, lbcs[0]);
    IFMNodeOutput* target = nullptr;
    support->GetNodeOutput(&target);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(ClassName(target), "IFMNodeGroup");
    ASSERT_NE(AsNodeGroup(target), nullptr);
    EXPECT_EQ(NodeGroupIds(AsNodeGroup(target)), (std::vector<int>{1, 6, 11, 16}));
    // The held directions read 0 and the free ones kNoData. The two must stay distinct, since a
    // displacement of 0 is a support and not the lack of a value.
    EXPECT_EQ(DofValues(support),
              (std::vector<double>{0, 0, 0, deck::kNoData, deck::kNoData, deck::kNoData}));
    // Field 0 means that no amplitude applies, as tables are numbered from 1. Starting at -1 shows
    // that the 0 was written.
    int field = -1;
    support->GetVariableDynamicFieldId(1, &field);
    EXPECT_EQ(field, 0);

    EXPECT_EQ(TypeName(lbcs[1]), "FORCE");
    IFMSinglePointConstraintLoad* tip = AsLoad(lbcs[1]);
    // The force acts in the third direction alone; the other five components have no data and are
    // not forces of 0.
    EXPECT_EQ(DofValues(tip), (std::vector<double>{deck::kNoData, deck::kNoData, -250.0,
                                                   deck::kNoData, deck::kNoData, deck::kNoData}));
    IFMNodeOutput* tipTarget = nullptr;
    tip->GetNodeOutput(&tipTarget);
    EXPECT_EQ(NodeGroupIds(AsNodeGroup(tipTarget)), (std::vector<int>{5, 10, 15, 20}));
}

TEST(ReaderModelTest, CantileverStepIsALoadCaseALoadStepAndTheJob)
{
    Loaded c = FromExample("cantilever.inp");
    IFMFeaModel* m = c.model.get();
    std::vector<IFMLoadsAndBoundaryConditions*> lbcs = Lbcs(m);
    // The deck has one step, hence one load case, one subcase and one job, so the address of a
    // single pointer serves each of the fill calls in this test.
    IFMLoadCase* loadCase = nullptr;
    m->Loadcases(&loadCase);
    ASSERT_NE(loadCase, nullptr);
    EXPECT_EQ(Name(loadCase, 32), "Tip load");
    int type = -1;
    loadCase->GetLoadCaseType(&type);
    EXPECT_EQ(type, 1);
    // The load case lists the model's own objects, compared by address. What follows depends on
    // that: an id set on a load through the model's list must be seen through the load case's
    // list.
    auto inCase = Enumerate<IFMLoadsAndBoundaryConditions>(
        loadCase, &IFMLoadCase::GetNumLoadsAndBoundaryConditions,
        &IFMLoadCase::EnumLoadsAndBoundaryConditions);
    EXPECT_EQ(inCase, lbcs);

    // The import hands each LBC its database id; the load case then reads it.
    int databaseId = 77;
    lbcs[1]->SetId(&databaseId);
    int seen = 0;
    inCase[1]->GetId(&seen);
    EXPECT_EQ(seen, 77);

    IFMSubCase* step = nullptr;
    m->EnumSubcases(&step);
    ASSERT_NE(step, nullptr);
    char stepName[1024] = "";
    step->GetName(stepName);
    EXPECT_STREQ(stepName, "Tip load");
    auto parameters = Words(step, &IFMSubCase::GetNumSubcaseParameters,
                            &IFMSubCase::EnumSubCaseParameters);
    // The step refers to its load case by name in a text word, so this must equal the name that
    // the load case itself gives.
    const WordSeen* caseWord = FindWord(parameters, "LOAD CASE");
    ASSERT_NE(caseWord, nullptr);
    EXPECT_EQ(caseWord->type, deck::kWordText);
    EXPECT_STREQ(caseWord->value.text, "Tip load");
    const WordSeen* period = FindWord(parameters, "TIME PERIOD");
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->type, deck::kWordReal);
    EXPECT_DOUBLE_EQ(period->value.dval, 1.0);
    // Differs from the step's place in the deck, so reading it back shows that the id was stored
    // and not derived again.
    int stepId = 5;
    step->SetId(&stepId);
    int readBack = 0;
    step->GetId(&readBack);
    EXPECT_EQ(readBack, 5);

    IFMAnalysisJob* job = nullptr;
    m->EnumJobs(&job);
    ASSERT_NE(job, nullptr);
    char jobName[1024] = "";
    job->GetName(jobName);
    EXPECT_STREQ(jobName, "cantilever");
    int subcases = 0;
    job->GetNumSubcases(&subcases);
    EXPECT_EQ(subcases, 1);
    auto jobWords = Words(job, &IFMAnalysisJob::GetNumJobsParameters,
                          &IFMAnalysisJob::EnumJobParameters);
    // Asserted first, as the lines below read the first word by index.
    ASSERT_EQ(jobWords.size(), 1u);
    EXPECT_EQ(jobWords[0].name, "DECK NAME");
    EXPECT_STREQ(jobWords[0].value.text, "cantilever.inp");
}

TEST(ReaderModelTest, ShellPlateElementsPropertyAndPressure)
{
    Loaded p = FromExample("shell_plate.inp");
    IFMFeaModel* m = p.model.get();
    std::vector<IFMElement*> elements = Elements(m);
    ASSERT_EQ(elements.size(), 16u);
    ASSERT_EQ(Nodes(m).size(), 25u);
    // The plate is 5 by 5 nodes, and the last element is its far corner: 19, 20 in one row and 25,
    // 24 back along the next, which lies 5 higher.
    EXPECT_EQ(ElementNodes(elements[15]), (std::vector<int>{19, 20, 25, 24}));
    IFMTopology* topology = nullptr;
    elements[15]->GetTopology(&topology);
    unsigned shape = 0;
    topology->GetShape(&shape);
    EXPECT_EQ(shape, 4u);

    IFMProperty* property = nullptr;
    elements[0]->GetProperty(&property);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(Name(property), "2D");
    void* surfacePart = nullptr;
    property->QueryInterface(IFM_ID_SURFACE_PROPERTY, &surfacePart);
    ASSERT_NE(surfacePart, nullptr);
    auto* surface = static_cast<IFMSurfaceProperty*>(surfacePart);
    // The surface part has a name of its own: the property answers "2D" and its surface part
    // "NoName", so which interface is asked matters.
    EXPECT_EQ(Name(surface), "NoName");
    IFMSurfaceSection* section = nullptr;
    surface->GetSurfaceSections(&section);
    ASSERT_NE(section, nullptr);
    auto words = Words(section, &IFMSurfaceSection::GetNumWords,
                       &IFMSurfaceSection::EnumSurfaceSectionProperty);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].id, deck::kWordThickness);
    EXPECT_EQ(words[0].type, deck::kWordReal);
    EXPECT_DOUBLE_EQ(words[0].value.dval, 10.0);

    std::vector<IFMGroup*> groups = Groups(m);
    ASSERT_EQ(groups.size(), 6u);
    EXPECT_EQ(Name(groups[4]), "EDGES");
    void* edges = nullptr;
    groups[4]->QueryInterface(IFM_ID_NODE_GROUP, &edges);
    // The members stand in the order the set names them, not sorted: two opposite edges, then the
    // inner nodes of the other two. The corners belong to two edges but appear once, which makes
    // 16 nodes.
    EXPECT_EQ(NodeGroupIds(static_cast<IFMNodeGroup*>(edges)),
              (std::vector<int>{1, 2, 3, 4, 5, 21, 22, 23, 24, 25, 6, 11, 16, 10, 15, 20}));

    std::vector<IFMLoadsAndBoundaryConditions*> lbcs = Lbcs(m);
    ASSERT_EQ(lbcs.size(), 2u);
    EXPECT_EQ(TypeName(lbcs[1]), "PRESSURE");
    IFMSinglePointConstraintLoad* pressure = AsLoad(lbcs[1]);
    // The test asks only that the category is set, so it does not tie itself to a number.
    int category = 0;
    pressure->GetLbcCategory(&category);
    EXPECT_NE(category, 0);
    IFMElementOutput* target = nullptr;
    pressure->GetElementOutput(&target);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(ClassName(target), "IFMElementGroup");
    ASSERT_NE(AsElementGroup(target), nullptr);
    std::vector<int> members = ElementGroupIds(AsElementGroup(target));
    ASSERT_EQ(members.size(), 16u);
    EXPECT_EQ(members.front(), 1);
    EXPECT_EQ(members.back(), 16);
    // The pressure is read by component number, with 0 as the first, and not through the pairs by
    // degree of freedom that nodal loads use.
    double a0 = 0;
    pressure->GetValueComponent(0, &a0);
    EXPECT_DOUBLE_EQ(a0, 0.01);
    int kind = 0, side = 0;
    pressure->GetApplicationKind(&kind);
    pressure->GetShellSide(&side);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(side, 1);
    // The call does not say which member it is about, so it is made once per element of the group
    // and must give the right dimension every time.
    for (size_t i = 0; i < members.size(); ++i)
    {
        int dimension = 0;
        pressure->GetTargetDimension(&dimension);
        EXPECT_EQ(dimension, 2);
    }
}

// A solid section on plane elements must give a surface property, as a shell does, and not the
// volume property of the bricks. Its thickness is the 0.5 on the section's data line.
TEST(ReaderModelTest, PlanarElementsGetASurfacePropertyAndEdgePressures)
{
    Loaded l = FromText("*NODE\n1,0,0\n2,1,0\n3,1,1\n4,0,1\n5,2,0\n6,2,1\n"
                        "*ELEMENT, TYPE=CPS4, ELSET=P\n1, 1, 2, 3, 4\n2, 2, 5, 6, 3\n"
                        "*MATERIAL, NAME=M\n*ELASTIC\n1., 0.\n"
                        "*SOLID SECTION, ELSET=P, MATERIAL=M\n0.5\n*DLOAD\nP, P2, 3.\n");
    IFMProperty* property = nullptr;
    l.model->EnumProperties(&property);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(Name(property), "2D");
    void* surfacePart = nullptr;
    property->QueryInterface(IFM_ID_SURFACE_PROPERTY, &surfacePart);
    ASSERT_NE(surfacePart, nullptr);
    IFMSurfaceSection* section = nullptr;
    static_cast<IFMSurfaceProperty*>(surfacePart)->GetSurfaceSections(&section);
    auto words = Words(section, &IFMSurfaceSection::GetNumWords,
                       &IFMSurfaceSection::EnumSurfaceSectionProperty);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_DOUBLE_EQ(words[0].value.dval, 0.5);

    std::vector<IFMLoadsAndBoundaryConditions*> lbcs = Lbcs(l.model.get());
    ASSERT_EQ(lbcs.size(), 1u);
    IFMSinglePointConstraintLoad* pressure = AsLoad(lbcs[0]);
    // An edge pressure answers kind 2, where the pressure on the shell plate's surface answers 1.
    int kind = 0;
    pressure->GetApplicationKind(&kind);
    EXPECT_EQ(kind, 2);
    // Asked once for each of the two elements, as neither call names a member. The P2 of a plane
    // element stays number 2; the brick's P2 in the steps' test becomes 5.
    for (int member = 0; member < 2; ++member)
    {
        int face = 0, dimension = 0;
        pressure->GetFaceNumber(&face);
        pressure->GetTargetDimension(&dimension);
        EXPECT_EQ(face, 2);
        EXPECT_EQ(dimension, 2);
    }
}

// Two unit cubes side by side that share the face of nodes 2, 3, 7 and 6. There is no material,
// section or load, so tests append what they need; since the text defines the set EALL, a model
// made from it has at least that group.
const char* const kBricks =
    "*NODE\n"
    "1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n"
    "5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n"
    "9, 2, 0, 0\n10, 2, 1, 0\n11, 2, 0, 1\n12, 2, 1, 1\n"
    "*ELEMENT, TYPE=C3D8, ELSET=EALL\n"
    "1, 1, 2, 3, 4, 5, 6, 7, 8\n"
    "2, 2, 9, 10, 3, 6, 11, 12, 7\n";

// The first term becomes the dependent side and is solved for. From 2 u9 - u10 - 3 u11 = 0 follows
// u9 = 0.5 u10 + 1.5 u11, so an independent coefficient is the term's own, negated and divided by
// the first: 1 / 2 and 3 / 2.
TEST(ReaderModelTest, EquationBecomesAConstraintOfTheFirstTerm)
{
    Loaded l = FromText(std::string(kBricks) + "*EQUATION\n3\n9, 3, 2., 10, 3, -1., 11, 1, -3.\n");
    IFMMultiPointConstraint* mpc = nullptr;
    int count = 0;
    l.model->GetNumMPCs(&count);
    ASSERT_EQ(count, 1);
    l.model->EnumMPCs(&mpc);
    ASSERT_NE(mpc, nullptr);
    int id = 0, type = 0, dep = 0, ind = 0, depDofs = 0, indDofs = 0;
    mpc->GetMPCId(&id);
    mpc->GetMpcTypeId(&type);
    mpc->GetNumDepNode(&dep);
    mpc->GetNumIndNode(&ind);
    mpc->GetNumDepDofs(&depDofs);
    mpc->GetNumIndDofs(&indDofs);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(type, 1);
    ASSERT_EQ(dep, 1);
    ASSERT_EQ(ind, 2);
    ASSERT_EQ(depDofs, 1);
    ASSERT_EQ(indDofs, 2);
    std::vector<int> depNode(1), depDof(1), indNodes(2), indDofList(2);
    std::vector<double> coefficients(2);
    // The calls take the address of a pointer to an array that the caller has sized from the
    // counts, so p is aimed at the next vector before each one.
    int* p = depNode.data();
    mpc->GetDepNode(&p);
    p = depDof.data();
    mpc->GetDepDofs(&p);
    p = indNodes.data();
    mpc->GetIndNode(&p);
    p = indDofList.data();
    mpc->GetIndDofs(&p);
    double* c = coefficients.data();
    mpc->GetCoefficient(&c);
    EXPECT_EQ(depNode[0], 9);
    EXPECT_EQ(depDof[0], 3);
    EXPECT_EQ(indNodes, (std::vector<int>{10, 11}));
    EXPECT_EQ(indDofList, (std::vector<int>{3, 1}));
    EXPECT_DOUBLE_EQ(coefficients[0], 0.5);
    EXPECT_DOUBLE_EQ(coefficients[1], 1.5);
}

TEST(ReaderModelTest, AmplitudeIsATableOverTimeThatLoadsReferTo)
{
    // The table is named Ramp and the load asks for RAMP: references ignore case, while the name
    // keeps the spelling of its definition.
    Loaded l = FromText(std::string(kBricks) +
                        "*AMPLITUDE, NAME=Ramp\n0., 0., 0.5, 0.2, 1., 1.\n"
                        "*STEP\n*STATIC\n*CLOAD, AMPLITUDE=RAMP\n12, 2, 5.\n*END STEP\n");
    int count = 0;
    l.model->GetNumTabularFields(&count);
    ASSERT_EQ(count, 1);
    IFMTabularField* field = nullptr;
    l.model->EnumTabularFields(&field);
    ASSERT_NE(field, nullptr);
    // c2 and c3 start at -1 because 0, meaning an unused variable, is expected of them; the others
    // start at 0 because something else is.
    int id = 0, type = 0, c1 = 0, c2 = -1, c3 = -1, s1 = 0, s2 = 0, s3 = 0;
    field->GetId(&id);
    field->GetType(&type);
    field->GetActiveIndependentVariable(&c1, &c2, &c3);
    field->GetNumEntries(&s1, &s2, &s3);
    EXPECT_EQ(id, 1);
    EXPECT_NE(type, 0);
    EXPECT_GT(c1, 0);
    EXPECT_EQ(c2, 0);
    EXPECT_EQ(c3, 0);
    // Three pairs of time and value give three entries along the first variable. The two unused
    // variables count one entry each, so the product of the sizes is still the number of values.
    EXPECT_EQ(s1, 3);
    EXPECT_EQ(s2, 1);
    EXPECT_EQ(s3, 1);
    EXPECT_EQ(Name(field), "Ramp");
    // Variables count from 1 but positions from 0, so position 1 is the second pair, 0.5 and 0.2.
    int variable = 1, position = 1;
    double t = 0, a = 0;
    field->GetIndependentsAtPosition(&variable, &position, &t);
    field->GetDependentsAtPosition(&position, &a);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(a, 0.2);

    std::vector<IFMLoadsAndBoundaryConditions*> lbcs = Lbcs(l.model.get());
    ASSERT_EQ(lbcs.size(), 1u);
    IFMSinglePointConstraintLoad* load = AsLoad(lbcs[0]);
    int fieldId = 0;
    load->GetVariableDynamicFieldId(1, &fieldId);
    EXPECT_EQ(fieldId, id);
    // A load on one node targets that node.
    IFMNodeOutput* target = nullptr;
    load->GetNodeOutput(&target);
    ASSERT_NE(target, nullptr);
    // No group is made for a single node: the target is the node object itself, whose id again
    // comes through its mesh part.
    EXPECT_EQ(ClassName(target), "IFMNode");
    EXPECT_EQ(MeshId(target), 12);
}

TEST(ReaderModelTest, LoadsOfTheModelJoinEveryStepAndStepLoadsCarryOnIntoLaterSteps)
{
    Loaded l = FromText(std::string(kBricks) +
                        "*BOUNDARY\n1, 1, 3\n"
                        "*STEP, NAME=One\n*STATIC\n*CLOAD\n9, 1, 1.\n*END STEP\n"
                        "*STEP, NAME=Two\n*STATIC\n*DLOAD\n2, P2, 4.\n*END STEP\n");
    std::vector<IFMLoadsAndBoundaryConditions*> lbcs = Lbcs(l.model.get());
    // The support of the model, the force of step One and the pressure of step Two, in that order;
    // the load cases below are compared with these objects by address.
    ASSERT_EQ(lbcs.size(), 3u);
    auto cases = Enumerate<IFMLoadCase>(l.model.get(), &IFMFeaModel::GetNumLoadcases,
                                        &IFMFeaModel::Loadcases);
    ASSERT_EQ(cases.size(), 2u);
    auto inCase = [](IFMLoadCase* loadCase) {
        return Enumerate<IFMLoadsAndBoundaryConditions>(
            loadCase, &IFMLoadCase::GetNumLoadsAndBoundaryConditions,
            &IFMLoadCase::EnumLoadsAndBoundaryConditions);
    };
    // Nodal loads come first, then pressures; the force of step One still
    // acts in step Two.
    EXPECT_EQ(inCase(cases[0]),
              (std::vector<IFMLoadsAndBoundaryConditions*>{lbcs[0], lbcs[1]}));
    EXPECT_EQ(inCase(cases[1]),
              (std::vector<IFMLoadsAndBoundaryConditions*>{lbcs[0], lbcs[1], lbcs[2]}));

    // A pressure on one solid element: its face (P2, corners 5-8-7-6, is
    // the database's face 5), on an element group.
    IFMSinglePointConstraintLoad* pressure = AsLoad(lbcs[2]);
    IFMElementOutput* target = nullptr;
    pressure->GetElementOutput(&target);
    ASSERT_NE(target, nullptr);
    // The load names an element and not a set, yet its target is a group, here with the one member
    // 2. That differs from nodal loads, which target a lone node directly.
    EXPECT_EQ(ElementGroupIds(AsElementGroup(target)), (std::vector<int>{2}));
    int face = 0, dimension = 0;
    pressure->GetFaceNumber(&face);
    pressure->GetTargetDimension(&dimension);
    EXPECT_EQ(face, 5);
    EXPECT_EQ(dimension, 3);
}

// One pair becomes two boundary conditions, one for each surface, in the order in which the pair
// names them.
TEST(ReaderModelTest, ContactPairGivesTwoDeformableBodies)
{
    Loaded l = FromText(std::string(kBricks) +
                        "*SURFACE, NAME=A\n1, S2\n*SURFACE, NAME=B\n2, S4\n"
                        "*CONTACT PAIR, INTERACTION=I\nA, B\n");
    std::vector<IFMLoadsAndBoundaryConditions*> lbcs = Lbcs(l.model.get());
    ASSERT_EQ(lbcs.size(), 2u);
    // The bodies' targets are groups of the elements under the surfaces: element 1 for A and
    // element 2 for B.
    std::vector<int> expected[2] = {{1}, {2}};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(TypeName(lbcs[i]), "CONTACT");
        void* part = nullptr;
        lbcs[i]->QueryInterface(IFM_ID_CONTACT_LOAD, &part);
        ASSERT_NE(part, nullptr);
        auto* contact = static_cast<IFMContactLoad*>(part);
        // As with the load part, the contact part must lead back to the object that the model
        // listed.
        void* back = nullptr;
        contact->QueryLbc(IFM_ID_LOADS_AND_BOUNDARY_CONDITIONS, &back);
        EXPECT_EQ(back, lbcs[i]);
        int kind = 0, dimension = 0;
        contact->GetBodyKind(&kind);
        contact->GetDimension(&dimension);
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(dimension, 3);
        IFMElementOutput* target = nullptr;
        contact->GetElementOutput(&target);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(ElementGroupIds(AsElementGroup(target)), expected[i]);
    }
    EXPECT_EQ(Name(lbcs[0]), "Contact_1_A");
}

// The import converts each enumerated item to the system's class of its
// family before it calls the family's exporter on it; every item must be of
// that class.
TEST(ReaderModelTest, EveryItemIsOfTheSystemsClassOfItsFamily)
{
    // The deck has something of each family checked below. The dynamic casts start from the
    // interface pointer and give null if the object behind it is not derived from the system's
    // class.
    Loaded l = FromText(std::string(kBricks) +
                        "*NSET, NSET=N\n1\n*AMPLITUDE, NAME=R\n0, 0, 1, 1\n"
                        "*MATERIAL, NAME=M\n*ELASTIC\n1, 0\n*SOLID SECTION, ELSET=EALL, MATERIAL=M\n"
                        "*EQUATION\n2\n1, 1, 1., 2, 1, -1.\n*SURFACE, NAME=A\n1, S1\n"
                        "*CONTACT PAIR\nA, A\n*BOUNDARY\nN, 1, 1\n*STEP\n*STATIC\n"
                        "*DLOAD\nEALL, P1, 1.\n*END STEP\n");
    IFMFeaModel* m = l.model.get();
    for (IFMGroup* group : Groups(m))
        EXPECT_NE(dynamic_cast<CFMGroup*>(group), nullptr);
    for (auto* material : Enumerate<IFMMaterial>(m, &IFMFeaModel::GetNumMaterials,
                                                 &IFMFeaModel::EnumMaterials))
        EXPECT_NE(dynamic_cast<CFMMaterial*>(material), nullptr);
    for (auto* field : Enumerate<IFMTabularField>(m, &IFMFeaModel::GetNumTabularFields,
                                                  &IFMFeaModel::EnumTabularFields))
        EXPECT_NE(dynamic_cast<CFMTabularField*>(field), nullptr);
    for (auto* mpc : Enumerate<IFMMultiPointConstraint>(m, &IFMFeaModel::GetNumMPCs,
                                                        &IFMFeaModel::EnumMPCs))
        EXPECT_NE(dynamic_cast<CFMMultiPointConstraint*>(mpc), nullptr);
    for (auto* job : Enumerate<IFMAnalysisJob>(m, &IFMFeaModel::GetNumJobs, &IFMFeaModel::EnumJobs))
        EXPECT_NE(dynamic_cast<CFMAnalysisJob*>(job), nullptr);
    std::vector<IFMLoadsAndBoundaryConditions*> lbcs = Lbcs(m);
    // The support and the pressure make two, and the contact pair adds two more, although it names
    // the surface A on both sides.
    ASSERT_EQ(lbcs.size(), 4u);
    for (IFMLoadsAndBoundaryConditions* lbc : lbcs)
        EXPECT_NE(dynamic_cast<CFMLoadsAndBoundaryConditions*>(lbc), nullptr);
    for (IFMNode* node : Nodes(m))
        EXPECT_NE(dynamic_cast<CFMNode*>(node), nullptr);
    for (IFMElement* element : Elements(m))
        EXPECT_NE(dynamic_cast<CFMElement*>(element), nullptr);
    for (auto* property : Enumerate<IFMProperty>(m, &IFMFeaModel::GetNumProperties,
                                                 &IFMFeaModel::EnumProperties))
        EXPECT_NE(dynamic_cast<CFMProperty*>(property), nullptr);
}

TEST(ReaderModelTest, LongNamesAreCutToTheImportsBuffers)
{
    // With its terminating zero, a name of 127 characters fills the 128-byte buffer exactly, so it
    // must come back whole.
    std::string name(127, 'n');
    Loaded l = FromText(std::string(kBricks) + "*NSET, NSET=" + name + "\n1\n");
    std::vector<IFMGroup*> groups = Groups(l.model.get());
    // The long set and EALL. The node set is first although the deck defines EALL before it, since
    // node groups are listed ahead of element groups.
    ASSERT_EQ(groups.size(), 2u);
    char buffer[128];
    std::memset(buffer, 'x', sizeof buffer);
    groups[0]->GetName(buffer);
    EXPECT_EQ(std::string(buffer), name);

    deck::Deck d = deck::ParseDeckText("model.inp", kBricks);
    // Of the 300 characters, 255 and the terminating zero fit the caller's 256 bytes, so the name
    // must be cut there. The model is made directly because FromText fixes the database name.
    ReaderModel model(d, std::string(300, 'd'));
    char database[256];
    model.GetName(database);
    EXPECT_EQ(std::string(database), std::string(255, 'd'));
}

} // namespace
