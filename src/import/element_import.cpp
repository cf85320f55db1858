// Elements of the reader's model into the database, one call per element.
#include "feak7/model_item_classes.h"

#include "import/degenerate_brick.h"
#include "import/export_log.h"
#include "import/import_db_calls.h"
#include "import/unstored_nodes.h"
#include "utilities/memory/large_array.h"
#include "utilities/sys/terminate.h"

#include <algorithm>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int32_t kDuplicateId = 13000004;
constexpr int32_t kNodeMissing = 13000020;
constexpr int32_t kNodeNotIndexed = 13000213;
constexpr unsigned kWedgeShape = 7;
constexpr const char* kElements = "CFMElement::ExportElements()";
constexpr const char* kInternalError = "This is an internal error. Contact Brevik.";
constexpr const char* kNotMade = "the element is not made";

struct ElementData
{
    int32_t id = 0;
    int32_t nodeCount = 0;
    unsigned shape = 0;
    int32_t topology = 0;
    int32_t geometryType = 0;
    int32_t geometryId = 0;
    int32_t extra = 0;
};

[[noreturn]] void CloseAndEnd()
{
    ImportDb().closeDatabase();
    utlterminate(1);
}

[[noreturn]] void EndForMemory(CMessage& log, const char* text)
{
    ImportFailed(log) << text << std::endl;
    ImportRanOutOfMemory(log);
}

// The last topology found: the elements of a model mostly repeat it.
struct KnownTopology
{
    bool known = false;
    unsigned shape = 0;
    int32_t nodeCount = 0;
    int32_t topology = 0;
};

// False when the database knows no topology for the pair.
bool LookUpTopology(unsigned shape, int32_t nodeCount, int32_t* topology, KnownTopology& last)
{
    if (last.known && last.shape == shape && last.nodeCount == nodeCount)
    {
        *topology = last.topology;
        return true;
    }
    if (ImportDb().getElementTopology(static_cast<int32_t>(shape), nodeCount, topology) == 0)
    {
        last = KnownTopology{true, shape, nodeCount, *topology};
        return true;
    }
    return false;
}

[[noreturn]] void EndForTopology(const ElementData& e, unsigned shape, CMessage& log)
{
    ImportFailed(log) << "ERROR - CFMElement::ExportElements() - : " << std::endl;
    log << "in calling FemGetCorvala25Etop()." << std::endl;
    log << "Element ID = " << e.id << std::endl;
    log << "Shape code = " << static_cast<int>(shape) << std::endl;
    log << "Number of nodes = " << e.nodeCount << std::endl;
    log << "This may be a special element topology. Contact Brevik." << std::endl;
    CloseAndEnd();
}

int32_t CreateElement(ElementData& e, int32_t nodeCount, const int32_t* nodes)
{
    return ImportDb().createElements(1, nodeCount, &e.topology, &e.geometryType, &e.geometryId,
                                     nodes, 0, &e.id, &e.extra);
}

void LogCreationFailure(const ElementData& e, int32_t status, CMessage& log)
{
    ImportFailed(log) << "ERROR - CFMElement::ExportElements() - : " << std::endl;
    log << "in calling DbFCreateElems()." << std::endl;
    log << "Element ID = " << e.id << std::endl;
    log << "Number of nodes = " << e.nodeCount << std::endl;
    log << "Topology code = " << e.topology << std::endl;
    log << "Geometry type = " << e.geometryType << std::endl;
    log << "Geometry ID = " << e.geometryId << std::endl;
    log << "Status = " << status << std::endl;
}

// The node ids that the reader's model gives, read when an element first
// names a node that the database lacks: a node of the deck that was not
// stored (it clashed, or it was refused) is never made up by an element.
class DeckNodes
{
public:
    explicit DeckNodes(IFMFeaModel* model) : model_(model) {}

    bool Defines(int32_t id)
    {
        if (!read_)
            Read();
        return std::binary_search(ids_.begin(), ids_.end(), id);
    }

private:
    void Read()
    {
        read_ = true;
        int count = 0;
        model_->GetNumNodes(&count);
        if (count <= 0)
            return;
        LargeVector<IFMNode*> nodes(static_cast<size_t>(count), nullptr);
        model_->EnumNodes(nodes.data());
        ids_.reserve(static_cast<size_t>(count));
        for (IFMNode* node : nodes)
        {
            void* mesh = nullptr;
            if (node)
                node->QueryInterface(IFM_ID_MESH, &mesh);
            if (!mesh)
                continue;
            int id = 0;
            static_cast<IFMMesh*>(mesh)->GetId(&id);
            ids_.push_back(id);
        }
        std::sort(ids_.begin(), ids_.end());
    }

    IFMFeaModel* model_;
    bool read_ = false;
    LargeVector<int32_t> ids_;
};

// Whether a node of the element that the database lacks is one the deck
// gives; that node is logged and the element is not made.
bool LacksADeckNode(const ElementData& e, const int32_t* nodeIds, DeckNodes& deck, CMessage& log)
{
    for (int32_t k = 0; k < e.nodeCount; ++k)
    {
        int32_t id = nodeIds[k];
        int32_t frame = 0;
        float xyz[3];
        if (ImportDb().getNodesData(1, &id, &frame, &frame, xyz) != kNodeMissing || !deck.Defines(id))
            continue;
        LogUnstoredNode(log, id, "element " + std::to_string(e.id), kNotMade);
        return true;
    }
    return false;
}

// Creates the element's nodes that the database lacks, each at the mean of
// the positions read before it (missing ones counting as the origin).
void CreateMissingNodes(const int32_t* nodeIds, int32_t nodeCount, CMessage& log)
{
    log << "Creating non existant nodes ." << std::endl;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t k = 0; k < nodeCount; ++k)
    {
        int32_t id = nodeIds[k];
        int32_t referenceFrame = 0;
        int32_t analysisFrame = 0;
        float xyz[3] = {0.0f, 0.0f, 0.0f};
        int32_t status = ImportDb().getNodesData(1, &id, &referenceFrame, &analysisFrame, xyz);
        if (status == kNodeMissing)
            xyz[0] = xyz[1] = xyz[2] = 0.0f;
        for (int j = 0; j < 3; ++j)
            sum[j] += xyz[j];
        if (status == kNodeMissing)
        {
            log << "Trying to create node " << id << std::endl;
            // The sum becomes the mean for this node and is scaled back after,
            // so a later missing node sees the rounding of both steps.
            if (k > 0)
                for (int j = 0; j < 3; ++j)
                    sum[j] /= static_cast<float>(k);
            int32_t frame = 0;
            int32_t result = 0;
            status = ImportDb().createNodes(1, &frame, &frame, sum, 0, &id, &result);
            if (k > 0)
                for (int j = 0; j < 3; ++j)
                    sum[j] *= static_cast<float>(k);
        }
        if (status != 0)
        {
            ImportFailed(log) << status << std::endl;
            if (ImportStatusIsNoMemory(status))
                ImportRanOutOfMemory(log);
            log << kInternalError << std::endl;
            return;
        }
    }
}

// What the import does with an element's creation status; false when it
// stops. nodeIds: the element's nodes as read, createNodes: as created.
// The ids of elements not made join unmade.
bool AfterCreation(ElementData& e, int32_t status, const int32_t* nodeIds, int32_t createCount,
                   const int32_t* createNodes, DeckNodes& deck, std::vector<int32_t>& unmade, CMessage& log)
{
    if (status == 0)
        return true;
    LogCreationFailure(e, status, log);
    if (ImportStatusIsNoMemory(status))
        ImportRanOutOfMemory(log);
    if (status == kDuplicateId)
    {
        ImportFailed(log) << "Duplicat Element Id exists. " << std::endl;
        unmade.push_back(e.id);
        return true;
    }
    if (status == kNodeMissing || status == kNodeNotIndexed)
    {
        if (LacksADeckNode(e, nodeIds, deck, log))
        {
            unmade.push_back(e.id);
            return true;
        }
        CreateMissingNodes(nodeIds, e.nodeCount, log);
        status = CreateElement(e, createCount, createNodes);
        if (status == 0)
            return true;
        log << status << std::endl;
        if (ImportStatusIsNoMemory(status))
            ImportRanOutOfMemory(log);
        log << kInternalError << std::endl;
        unmade.push_back(e.id);
        return false;
    }
    log << kInternalError << std::endl;
    CloseAndEnd();
}

// Elements read but not made yet, all with one node count, made in one call
// that stops at the first failing element: that one is handled as a call of
// its own would be, and the call goes on after it. Everything that logs
// while elements are read makes the run first, so the log keeps its order.
struct ElementRun
{
    static constexpr int32_t kElements = 1024;
    static constexpr int32_t kSlots = 8192;

    int32_t count = 0;
    int32_t nodesPer = 0;
    int32_t readUsed = 0;
    ElementData data[kElements];
    int32_t topologies[kElements];
    int32_t geometryTypes[kElements];
    int32_t geometryIds[kElements];
    int32_t ids[kElements];
    int32_t results[kElements];
    int32_t readAt[kElements];
    int32_t nodes[kSlots];
    int32_t read[kSlots];  // the nodes as read (a wedge given as a brick has eight)

    bool fits(int32_t createCount, int32_t readCount) const
    {
        return count < kElements && int64_t{count + 1} * createCount <= kSlots &&
               int64_t{readUsed} + readCount <= kSlots;
    }

    void add(const ElementData& e, int32_t createCount, const int32_t* createNodes, const int32_t* readNodes)
    {
        nodesPer = createCount;
        data[count] = e;
        topologies[count] = e.topology;
        geometryTypes[count] = e.geometryType;
        geometryIds[count] = e.geometryId;
        ids[count] = e.id;
        results[count] = e.extra;
        std::copy(createNodes, createNodes + createCount, nodes + int64_t{count} * createCount);
        readAt[count] = readUsed;
        std::copy(readNodes, readNodes + e.nodeCount, read + readUsed);
        readUsed += e.nodeCount;
        ++count;
    }

    // False when the import stops; the elements not made join unmade.
    bool make(DeckNodes& deck, std::vector<int32_t>& unmade, CMessage& log)
    {
        int32_t start = 0;
        bool going = true;
        while (start < count)
        {
            int32_t made = 0;
            const int32_t status = ImportDb().createElementsInTurn(
                count - start, nodesPer, topologies + start, geometryTypes + start, geometryIds + start,
                nodes + int64_t{start} * nodesPer, 0, ids + start, results + start, &made);
            if (status == 0)
                break;
            const int32_t k = start + made;
            if (made < 0 || k >= count)
                break;  // a failure no element owns: nothing left to hand on
            ElementData& e = data[k];
            e.id = ids[k];
            e.extra = results[k];
            if (!AfterCreation(e, status, read + readAt[k], nodesPer, nodes + int64_t{k} * nodesPer, deck, unmade,
                               log))
            {
                unmade.insert(unmade.end(), ids + k + 1, ids + count);
                going = false;
                break;
            }
            start = k + 1;
        }
        count = 0;
        readUsed = 0;
        return going;
    }
};

int32_t ElementId(IFMElement* element)
{
    void* meshPart = nullptr;
    if (element)
        element->QueryInterface(IFM_ID_MESH, &meshPart);
    int id = 0;
    if (meshPart)
        static_cast<IFMMesh*>(meshPart)->GetId(&id);
    return id;
}

// The ids not made become the import's unmade elements, less those of
// which the model gives another element that was made (a repeat of the
// id): the database's element of such an id is this model's.
void NoteUnmade(const std::vector<int32_t>& unmade, const LargeVector<IFMElement*>& elements)
{
    if (unmade.empty())
        return;
    std::unordered_map<int32_t, int64_t> left;
    for (int32_t id : unmade)
        ++left[id];
    for (IFMElement* element : elements)
        if (element)
            if (auto it = left.find(ElementId(element)); it != left.end())
                --it->second;
    for (const auto& [id, count] : left)
        if (count >= 0)
            ImportNoteUnmadeElement(id);
}

// Makes the n elements in turn; the elements not made join unmade. The
// index of the first element not looked at, n when the export went to the
// end.
int32_t MakeElements(IFMFeaModel* model, const LargeVector<IFMElement*>& elements, int32_t n,
                     std::vector<int32_t>& unmade, CMessage& log)
{
    // Runs of elements made in one call where the database offers it; the
    // run is on the heap (about 110 KB), and without it each element is made
    // in a call of its own.
    std::unique_ptr<ElementRun> run;
    if (ImportDb().createElementsInTurn)
        run.reset(new (std::nothrow) ElementRun);
    DeckNodes deck(model);
    const auto makeRun = [&run, &deck, &unmade, &log] { return !run || run->make(deck, unmade, log); };

    // The node list of the element at hand, kept for the next: only a longer
    // list allocates.
    std::unique_ptr<int32_t[]> nodeIds;
    int32_t nodeRoom = 0;
    KnownTopology lastTopology;
    KnownTopology wedgeTopology;  // its own, so wedges among bricks leave the bricks' one
    for (int32_t i = 0; i < n; ++i)
    {
        IFMElement* element = elements[i];
        if (!element)
            continue;
        ElementData e;
        e.id = ElementId(element);
        int nodeCount = 0;
        element->GetNumNodes(&nodeCount);
        if (nodeCount < 0 && !makeRun())
            return i;
        e.nodeCount = ImportCount(nodeCount, kElements, "Element Nodes", log);

        const int32_t room = e.nodeCount > 0 ? e.nodeCount : 1;
        if (room > nodeRoom)
        {
            nodeIds.reset(new (std::nothrow) int32_t[room]);
            if (!nodeIds)
            {
                if (!makeRun())
                    return i;
                EndForMemory(log, "ERROR: - CFMElement::ExportElements() - : in allocating memory "
                                  "for node_ids[].");
            }
            nodeRoom = room;
        }
        // Zeroed, so that entries the reader leaves unwritten read as 0.
        std::fill(nodeIds.get(), nodeIds.get() + room, 0);
        int* nodeArray = nodeIds.get();
        if (e.nodeCount > 0)
            element->EnumNodes(&nodeArray);
        // On a deck node that was not stored the element would take the
        // database's node of that id, another model's.
        if (const int32_t unstored = ImportFirstUnstoredNode(nodeIds.get(), e.nodeCount); unstored != 0)
        {
            if (!makeRun())
                return i;
            LogUnstoredNode(log, unstored, "element " + std::to_string(e.id), kNotMade);
            unmade.push_back(e.id);
            continue;
        }

        bool wedge = IsDegenerateBrick(nodeIds.get(), e.nodeCount);
        IFMTopology* topology = nullptr;
        element->GetTopology(&topology);
        if (topology)
            topology->GetShape(&e.shape);
        if (!LookUpTopology(e.shape, e.nodeCount, &e.topology, lastTopology))
        {
            if (!makeRun())
                return i;
            EndForTopology(e, e.shape, log);
        }

        std::unique_ptr<int32_t[]> wedgeNodes;
        const int32_t* createNodes = nodeIds.get();
        int32_t createCount = e.nodeCount;
        if (wedge)
        {
            wedgeNodes.reset(new (std::nothrow) int32_t[6]);
            if (!wedgeNodes)
            {
                if (!makeRun())
                    return i;
                EndForMemory(log, "ERROR: - CFMElement::ExportElements() - : in allocating "
                                  "memory for node_ids1[].");
            }
            const int kept[6] = {0, 1, 2, 4, 5, 6};
            for (int k = 0; k < 6; ++k)
                wedgeNodes[k] = nodeIds[kept[k]];
            if (!LookUpTopology(kWedgeShape, 6, &e.topology, wedgeTopology))
            {
                if (!makeRun())
                    return i;
                EndForTopology(e, kWedgeShape, log);
            }
            createNodes = wedgeNodes.get();
            createCount = 6;
        }

        if (run && run->count > 0 && (run->nodesPer != createCount || !run->fits(createCount, e.nodeCount)))
        {
            if (!run->make(deck, unmade, log))
                return i;
        }
        if (run && run->fits(createCount, e.nodeCount))
        {
            run->add(e, createCount, createNodes, nodeIds.get());
            continue;
        }
        if (!AfterCreation(e, CreateElement(e, createCount, createNodes), nodeIds.get(), createCount,
                           createNodes, deck, unmade, log))
            return i + 1;
    }
    makeRun();
    return n;
}

} // namespace

unsigned int CFMElement::ExportElements(IFMFeaModel* model, CMessage& log)
{
    ImportForgetUnmadeElements();
    int count = 0;
    model->GetNumElements(&count);
    int32_t n = ImportCount(count, kElements, "Elements", log);
    log << "Total " << n << " Element(s) To Be Exported. " << std::endl;

    LargeVector<IFMElement*> elements;
    try
    {
        elements.assign(static_cast<size_t>(n > 0 ? n : 1), nullptr);
    }
    catch (const std::bad_alloc&)
    {
        EndForMemory(log, "ERROR - CFMElement::ExportElements() - : in allocating memory for "
                          "ppelement[].");
    }
    if (n > 0)
        model->EnumElements(elements.data());

    std::vector<int32_t> unmade;
    const int32_t end = MakeElements(model, elements, n, unmade, log);
    for (int32_t k = end; k < n; ++k)
        if (elements[k])
            unmade.push_back(ElementId(elements[k]));
    NoteUnmade(unmade, elements);
    return 0;
}
