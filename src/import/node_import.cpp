// Coordinate frames and nodes of the reader's model into the database.
#include "feak7/model_item_classes.h"

#include "import/export_log.h"
#include "import/frame_ids.h"
#include "import/import_db_calls.h"
#include "import/unstored_nodes.h"
#include "utilities/memory/large_array.h"

#include <cmath>
#include <cstring>
#include <string>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int32_t kDuplicateId = 13000004;
constexpr const char* kNodes = "CFMNode::ExportNodes()";

// The room an item's class name is read into.
constexpr size_t kClassNameRoom = 256;

// Whether the class name read into its whole room is want: comparing want
// with its terminator answers as strcmp does, without a library call.
template <size_t N>
bool IsClass(const char (&name)[kClassNameRoom], const char (&want)[N])
{
    static_assert(N <= kClassNameRoom);
    return std::memcmp(name, want, N) == 0;
}

// The id of a node's frame item, through the frame's geometric part.
int32_t NodeFrameId(IFMItem* item)
{
    int id = 0;
    void* geometric = nullptr;
    item->QueryInterface(IFM_ID_GEOMETRIC_ITEM, &geometric);
    void* itemPart = nullptr;
    if (geometric)
        static_cast<IFMGeometricItem*>(geometric)->QueryInterface(IFM_ID_ITEM, &itemPart);
    static_cast<IFMItem*>(itemPart ? itemPart : item)->GetId(&id);
    return id;
}

void ReadFrameGeometry(IFMCoordinateFrame* frame, double origin[3], double matrix[9])
{
    IFMPoint* point = nullptr;
    frame->GetOrigin(&point);
    if (point)
        point->GetPoint(origin);
    // The frame writes nine doubles where the pointer would go.
    frame->GetTransformationMatix(reinterpret_cast<double**>(matrix));
}

// The model's frames by id, read once per node export when a node asks for
// them; of frames with one id the first counts.
class FrameLookup
{
public:
    explicit FrameLookup(IFMFeaModel* model, CMessage& log) : model_(model), log_(log) {}

    IFMCoordinateFrame* Find(int32_t id)
    {
        if (!read_)
        {
            read_ = true;
            int count = 0;
            model_->GetNumCoordniateFrames(&count);
            count = ImportCount(count, kNodes, "Coordinate Frames", log_);
            std::vector<IFMCoordinateFrame*> frames(static_cast<size_t>(count), nullptr);
            if (count > 0)
                model_->EnumCoordinateFrames(frames.data());
            for (IFMCoordinateFrame* frame : frames)
                if (frame)
                    byId_.emplace(ImportFrameId(frame, 0), frame);
        }
        auto found = byId_.find(id);
        return found == byId_.end() ? nullptr : found->second;
    }

private:
    IFMFeaModel* model_;
    CMessage& log_;
    bool read_ = false;
    std::unordered_map<int32_t, IFMCoordinateFrame*> byId_;
};

// A node point (r, theta in degrees, z) of a cylindrical frame in global
// coordinates; other frame kinds leave the point as it is.
void ConvertNodePoint(FrameLookup& frames, int32_t frameId, const double local[3], double* xyz,
                      CMessage& log)
{
    IFMCoordinateFrame* frame = frames.Find(frameId);
    if (!frame)
        return;
    unsigned type = 0;
    frame->GetType(&type);
    if (type == 3)
    {
        log << "Spherical Coordinate System is Not Supported" << std::endl;
        log << "Transformation will not be carried out." << std::endl;
        return;
    }
    if (type != 2)
        return;
    double origin[3] = {};
    double m[9] = {};
    ReadFrameGeometry(frame, origin, m);
    // The angle keeps the four-digit pi of stored models.
    double a = local[1] * 3.1416 / 180.0;
    double c = local[0] * std::cos(a);
    double s = local[0] * std::sin(a);
    for (int j = 0; j < 3; ++j)
        xyz[j] = c * m[j] + s * m[3 + j] + local[2] * m[6 + j] + origin[j];
}

// Moves node from's id, frames and coordinates to slot to, to compact the
// batch's arrays in place (to <= from).
void MoveNode(size_t from, size_t to, int32_t* ids, int32_t* referenceFrames, int32_t* analysisFrames, float* xyz)
{
    ids[to] = ids[from];
    referenceFrames[to] = referenceFrames[from];
    analysisFrames[to] = analysisFrames[from];
    for (size_t j = 0; j < 3; ++j)
        xyz[3 * to + j] = xyz[3 * from + j];
}

// Creates the n nodes in one batch. A batch stops at its first clash (an id
// that the database holds, or one given earlier in the batch) with the nodes
// before it made; the clash is logged by id and the nodes after it are made
// in a batch of their own, less those that would clash too, so that every
// node that does not clash is stored with its own coordinates. The arrays
// are compacted in place. 13000004 when a node clashed. unstored holds the
// ids of nodes left out before (refused); the clashes join them, and what
// this import stored under one of their ids (a deck's repeat) leaves them.
int32_t CreateNodesPastClashes(int32_t n, int32_t* ids, int32_t* referenceFrames, int32_t* analysisFrames,
                               float* xyz, int32_t* results, std::vector<int32_t>& unstored, CMessage& log)
{
    const ImportDbCalls& db = ImportDb();
    const auto logClash = [&log, &unstored](int32_t id) {
        log << "Node " << id << " exists already; the deck's node is not stored." << std::endl;
        unstored.push_back(id);
    };
    // The slots stored so far, [first, end) each: compacting moves only
    // slots after a clash.
    std::vector<std::pair<int32_t, int32_t>> stored;
    const auto settle = [&](int32_t status) {
        if (unstored.empty())
            return status;
        std::unordered_set<int32_t> left(unstored.begin(), unstored.end());
        for (const auto& [first, end] : stored)
            for (int32_t i = first; i < end && !left.empty(); ++i)
                left.erase(ids[i]);
        for (int32_t id : left)
            ImportNoteUnstoredNode(id);
        return status;
    };
    int32_t start = 0;
    bool clashed = false;
    for (;;)
    {
        int32_t before = 0;
        if (db.countNodes)
            db.countNodes(&before);
        const int32_t status = db.createNodes(n - start, analysisFrames + start, referenceFrames + start,
                                              xyz + 3 * static_cast<size_t>(start), 0, ids + start,
                                              results + start);
        if (status != kDuplicateId)
        {
            if (status == 0)
                stored.emplace_back(start, n);
            return settle(status == 0 && clashed ? kDuplicateId : status);
        }
        if (!clashed)
            ImportFailed(log) << " Duplicate Node Id exists. " << std::endl;
        clashed = true;
        int32_t after = before;
        if (!db.countNodes || db.countNodes(&after) != 0 || after - before < 0 || after - before >= n - start)
            return settle(status);
        const int32_t clash = start + (after - before);
        stored.emplace_back(start, clash);
        logClash(ids[clash]);

        // The ones after it that would clash: ids the database has now, and
        // repeats among themselves.
        std::unordered_set<int32_t> kept;
        int32_t next = clash + 1;
        for (int32_t i = clash + 1; i < n; ++i)
        {
            int32_t id = ids[i];
            int32_t frame = 0;
            float at[3];
            // Id 0 takes a free id: it never clashes.
            const bool held = id != 0 && db.getNodesData(1, &id, &frame, &frame, at) == 0;
            if (held || (id != 0 && !kept.insert(id).second))
            {
                logClash(id);
                continue;
            }
            MoveNode(static_cast<size_t>(i), static_cast<size_t>(next), ids, referenceFrames, analysisFrames, xyz);
            ++next;
        }
        n = next;
        start = clash + 1;
        if (start >= n)
            return settle(kDuplicateId);
    }
}

// The frames of this import stored under another id, by the reader's id.
struct FrameIdState
{
    std::unordered_map<int32_t, int32_t> stored;
} g_frameIds;

} // namespace

void ImportForgetFrameIds()
{
    g_frameIds.stored.clear();
}

void ImportNoteFrameId(int32_t readerId, int32_t storedId)
{
    g_frameIds.stored.emplace(readerId, storedId);
}

int32_t ImportStoredFrameId(int32_t readerId)
{
    const auto found = g_frameIds.stored.find(readerId);
    return found == g_frameIds.stored.end() ? readerId : found->second;
}

int32_t ImportFrameId(IFMCoordinateFrame* frame, int32_t fallback)
{
    int id = fallback;
    void* geometric = nullptr;
    frame->QueryInterface(IFM_ID_GEOMETRIC_ITEM, &geometric);
    if (!geometric)
        return id;
    void* item = nullptr;
    static_cast<IFMGeometricItem*>(geometric)->QueryInterface(IFM_ID_ITEM, &item);
    if (item)
        static_cast<IFMItem*>(item)->GetId(&id);
    return id;
}

unsigned int CFMCoordinateFrame::ExportCoordinateFrames(IFMFeaModel*, CMessage& log)
{
    double origin[3] = {};
    double matrix[9] = {};
    ReadFrameGeometry(this, origin, matrix);
    int32_t id = ImportFrameId(this, -9999);
    FloatRangeCheck range;
    float originF[3];
    float matrixF[9];
    for (int i = 0; i < 3; ++i)
        originF[i] = range.Narrow(origin[i]);
    for (int i = 0; i < 9; ++i)
        matrixF[i] = range.Narrow(matrix[i]);
    if (!range.fits)
    {
        LogValueBeyondFloat(log, "coordinate frame " + std::to_string(id), range.beyond);
        return 0;
    }
    unsigned type = 0;
    GetType(&type);
    // An id the database holds is another model's frame: 0 takes the next
    // free one.
    const int32_t readerId = id;
    const ImportDbCalls& db = ImportDb();
    const bool held = id > 0 && db.frameExists && db.frameExists(id) == 1;
    if (held)
        id = 0;
    int32_t nextId = 0;
    int32_t status = db.createCoordinateFrame(&id, static_cast<int32_t>(type), originF, matrixF, &nextId);
    if (status != 0)
        ImportFailed(log) << " DbFCreateCoordinateFrame Failed With Status " << status << std::endl;
    else if (held)
        log << "Coordinate frame " << readerId << " exists already; the deck's frame is stored as frame " << id
            << "." << std::endl;
    if (status == 0 && readerId > 0)
        ImportNoteFrameId(readerId, id);
    return 0;
}

unsigned int CFMNode::ExportNodes(IFMFeaModel* model, CMessage& log)
{
    int count = 0;
    model->GetNumNodes(&count);
    int32_t n = ImportCount(count, kNodes, "Nodes", log);
    log << "Total " << n << " Node(s) To Be Exported. " << std::endl;

    int option = 1;
    model->getTranslatorOption(&option);

    size_t size = static_cast<size_t>(n);
    LargeVector<IFMNode*> nodes(size, nullptr);
    if (n > 0)
        model->EnumNodes(nodes.data());
    LargeVector<int32_t> ids(size, 0), referenceFrames(size, 0), analysisFrames(size, 0),
        results(size, 0);
    LargeVector<float> xyz(3 * size, 0.0f);
    std::vector<bool> refused(size, false);
    size_t refusedCount = 0;
    FrameLookup frames(model, log);
    // The items of the node at hand; its room is kept for the next node.
    std::vector<IFMItem*> items;

    for (size_t i = 0; i < size; ++i)
    {
        if (!nodes[i])
            continue;
        void* meshPart = nullptr;
        nodes[i]->QueryInterface(IFM_ID_MESH, &meshPart);
        if (!meshPart)
            continue;
        IFMMesh* mesh = static_cast<IFMMesh*>(meshPart);
        int id = 0;
        mesh->GetId(&id);
        ids[i] = id;
        int itemCount = 0;
        mesh->GetNumItems(&itemCount);
        itemCount = ImportCount(itemCount, kNodes, "Node Items", log);
        // Null, so that entries the reader leaves unwritten are skipped.
        items.assign(static_cast<size_t>(itemCount), nullptr);
        if (itemCount > 0)
            mesh->EnumItems(items.data());

        // Each node has room for one point: a second one would run into the
        // next node's coordinates, so only the first is taken.
        double local[3] = {};
        int points = 0;
        bool hasFrame = false;
        for (IFMItem* item : items)
        {
            if (!item)
                continue;
            char className[kClassNameRoom] = {};
            item->GetTheClassName(className);
            className[sizeof className - 1] = '\0';
            if (IsClass(className, "IFMPoint"))
            {
                if (++points > 1)
                    continue;
                void* point = nullptr;
                item->QueryInterface(IFM_ID_POINT, &point);
                if (point)
                    static_cast<IFMPoint*>(point)->GetPoint(local);
            }
            else if (IsClass(className, "IFMCoordinateFrame"))
            {
                int frameId = ImportStoredFrameId(NodeFrameId(item));
                referenceFrames[i] = frameId;
                analysisFrames[i] = frameId;
                hasFrame = true;
            }
        }
        if (points != 1)
        {
            ImportFailed(log) << "ERROR - " << kNodes << " - : " << std::endl;
            if (points > 1)
                log << "Node " << id << " has " << points << " points; the first is taken."
                    << std::endl;
            else
                log << "Node " << id << " has no point; it is placed at the origin."
                    << std::endl;
        }
        double global[3] = {local[0], local[1], local[2]};
        if (option == 2 && referenceFrames[i] != 0 && points > 0 && hasFrame)
            ConvertNodePoint(frames, referenceFrames[i], local, global, log);
        FloatRangeCheck range;
        for (int j = 0; j < 3; ++j)
            xyz[3 * i + j] = range.Narrow(global[j]);
        if (!range.fits)
        {
            LogValueBeyondFloat(log, "node " + std::to_string(id), range.beyond);
            refused[i] = true;
            ++refusedCount;
        }
    }

    // Refused nodes are left out; the rest keep their order.
    ImportForgetUnstoredNodes();
    std::vector<int32_t> unstored;
    if (refusedCount != 0)
    {
        size_t kept = 0;
        for (size_t i = 0; i < size; ++i)
        {
            if (refused[i])
            {
                unstored.push_back(ids[i]);
                continue;
            }
            MoveNode(i, kept, ids.data(), referenceFrames.data(), analysisFrames.data(), xyz.data());
            ++kept;
        }
        n = static_cast<int32_t>(kept);
    }

    int32_t status = CreateNodesPastClashes(n, ids.data(), referenceFrames.data(), analysisFrames.data(),
                                            xyz.data(), results.data(), unstored, log);
    if (status == 0 || status == kDuplicateId)
        return 0;
    LogCallFailure(log, "DbFCreateNodes", status);
    return static_cast<unsigned int>(status);
}
