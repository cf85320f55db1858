// Elements of the reader's model into the database, one call per element.
#include "feak7/model_item_classes.h"

#include "import/degenerate_brick.h"
#include "import/export_log.h"
#include "import/import_db_calls.h"
#include "utilities/memory/large_array.h"
#include "utilities/sys/terminate.h"

#include <algorithm>
#include <memory>
#include <new>
#include <ostream>

namespace {

constexpr int32_t kDuplicateId = 13000004;
constexpr int32_t kNodeMissing = 13000020;
constexpr int32_t kNodeNotIndexed = 13000213;
constexpr unsigned kWedgeShape = 7;
constexpr const char* kElements = "CFMElement::ExportElements()";
constexpr const char* kInternalError = "This is an internal error. Contact Brevik.";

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
    log << text << std::endl;
    utlterminate(1);
}

// The last topology found: the elements of a model mostly repeat it.
struct KnownTopology
{
    bool known = false;
    unsigned shape = 0;
    int32_t nodeCount = 0;
    int32_t topology = 0;
};

void LookUpTopology(const ElementData& e, unsigned shape, int32_t nodeCount, int32_t* topology,
                    KnownTopology& last, CMessage& log)
{
    if (last.known && last.shape == shape && last.nodeCount == nodeCount)
    {
        *topology = last.topology;
        return;
    }
    if (ImportDb().getElementTopology(static_cast<int32_t>(shape), nodeCount, topology) == 0)
    {
        last = KnownTopology{true, shape, nodeCount, *topology};
        return;
    }
    log << "ERROR - CFMElement::ExportElements() - : " << std::endl;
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
    log << "ERROR - CFMElement::ExportElements() - : " << std::endl;
    log << "in calling DbFCreateElems()." << std::endl;
    log << "Element ID = " << e.id << std::endl;
    log << "Number of nodes = " << e.nodeCount << std::endl;
    log << "Topology code = " << e.topology << std::endl;
    log << "Geometry type = " << e.geometryType << std::endl;
    log << "Geometry ID = " << e.geometryId << std::endl;
    log << "Status = " << status << std::endl;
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
            log << status << std::endl;
            log << kInternalError << std::endl;
            return;
        }
    }
}

} // namespace

unsigned int CFMElement::ExportElements(IFMFeaModel* model, CMessage& log)
{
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
        void* meshPart = nullptr;
        element->QueryInterface(IFM_ID_MESH, &meshPart);
        if (meshPart)
        {
            int id = 0;
            static_cast<IFMMesh*>(meshPart)->GetId(&id);
            e.id = id;
        }
        int nodeCount = 0;
        element->GetNumNodes(&nodeCount);
        e.nodeCount = ImportCount(nodeCount, kElements, "Element Nodes", log);

        const int32_t room = e.nodeCount > 0 ? e.nodeCount : 1;
        if (room > nodeRoom)
        {
            nodeIds.reset(new (std::nothrow) int32_t[room]);
            if (!nodeIds)
                EndForMemory(log, "ERROR: - CFMElement::ExportElements() - : in allocating memory "
                                  "for node_ids[].");
            nodeRoom = room;
        }
        // Zeroed, so that entries the reader leaves unwritten read as 0.
        std::fill(nodeIds.get(), nodeIds.get() + room, 0);
        int* nodeArray = nodeIds.get();
        if (e.nodeCount > 0)
            element->EnumNodes(&nodeArray);

        bool wedge = IsDegenerateBrick(nodeIds.get(), e.nodeCount);
        IFMTopology* topology = nullptr;
        element->GetTopology(&topology);
        if (topology)
            topology->GetShape(&e.shape);
        LookUpTopology(e, e.shape, e.nodeCount, &e.topology, lastTopology, log);

        std::unique_ptr<int32_t[]> wedgeNodes;
        const int32_t* createNodes = nodeIds.get();
        int32_t createCount = e.nodeCount;
        if (wedge)
        {
            wedgeNodes.reset(new (std::nothrow) int32_t[6]);
            if (!wedgeNodes)
                EndForMemory(log, "ERROR: - CFMElement::ExportElements() - : in allocating "
                                  "memory for node_ids1[].");
            const int kept[6] = {0, 1, 2, 4, 5, 6};
            for (int k = 0; k < 6; ++k)
                wedgeNodes[k] = nodeIds[kept[k]];
            LookUpTopology(e, kWedgeShape, 6, &e.topology, wedgeTopology, log);
            createNodes = wedgeNodes.get();
            createCount = 6;
        }

        int32_t status = CreateElement(e, createCount, createNodes);
        if (status != 0)
            LogCreationFailure(e, status, log);
        if (status == 0)
            continue;
        if (status == kDuplicateId)
        {
            log << "Duplicat Element Id exists. " << std::endl;
            continue;
        }
        if (status == kNodeMissing || status == kNodeNotIndexed)
        {
            CreateMissingNodes(nodeIds.get(), e.nodeCount, log);
            status = CreateElement(e, createCount, createNodes);
            if (status == 0)
                continue;
            log << status << std::endl;
            log << kInternalError << std::endl;
            return 0;
        }
        log << kInternalError << std::endl;
        CloseAndEnd();
    }
    return 0;
}
