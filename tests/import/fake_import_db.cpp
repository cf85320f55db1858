/*
 * Replaces the import's database calls with functions that work on the fields of one FakeImportDb.
 * Constructing the object installs a table of function pointers and destroying it withdraws the
 * table. The functions are given no object, so they reach it through the static pointer live, and
 * only one fake can be in use at a time. Tests set statuses in the object beforehand to force
 * failures and read the recorded calls, nodes and elements afterwards.
 */
#include "import/fake_import_db.h"

#include "import/import_db_calls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

FakeImportDb* FakeImportDb::live = nullptr;

namespace {

constexpr int32_t kDuplicate = 13000004;
constexpr int32_t kNodeMissing = 13000020;

// Needs a living FakeImportDb, since live is null otherwise.
FakeImportDb& Db()
{
    return *FakeImportDb::live;
}

int32_t Open(const char* name)
{
    Db().calls.push_back("open");
    Db().openedNames.push_back(name);
    return Db().openStatus;
}

int32_t Close()
{
    Db().calls.push_back("close");
    if (Db().reportClose)
        std::fprintf(stderr, "database closed\n");
    return Db().closeStatus;
}

int32_t GetType(char* name)
{
    // The name is copied out even when the call fails: an empty type gives an empty string
    // together with status 13000089.
    std::strcpy(name, Db().analysisType.c_str());
    return Db().analysisType.empty() ? 13000089 : 0;
}

int32_t GetCode(char* name)
{
    std::strcpy(name, Db().analysisCode.c_str());
    return 0;
}

int32_t SetType(const char* code, const char* type)
{
    Db().typeSwitches.emplace_back(code, type);
    Db().analysisType = type;
    return 0;
}

int32_t FrameExists(int32_t id)
{
    for (const FakeFrame& held : Db().frames)
        if (held.id == id)
            return 1;
    return 0;
}

int32_t CreateFrame(int32_t* id, int32_t type, const float* origin, const float* matrix,
                    int32_t* nextId)
{
    if (Db().frameStatus != 0)
        return Db().frameStatus;
    // Id 0 takes the next free one.
    if (*id == 0)
    {
        for (const FakeFrame& held : Db().frames)
            *id = std::max(*id, held.id);
        ++*id;
    }
    FakeFrame frame{*id, type, {}, {}};
    std::memcpy(frame.origin.data(), origin, sizeof frame.origin);
    std::memcpy(frame.matrix.data(), matrix, sizeof frame.matrix);
    Db().frames.push_back(frame);
    *nextId = *id + 1;
    return 0;
}

int32_t CreateNodes(int32_t count, const int32_t* analysisFrames, const int32_t* referenceFrames,
                    const float* xyz, int32_t, int32_t* ids, int32_t*)
{
    // Counted before the forced failures, so batches that throw or are refused are included.
    ++Db().nodeBatches;
    Db().lastBatchCount = count;
    if (Db().nodeBatchThrows)
        throw std::bad_alloc();
    if (Db().nodeStatus != 0)
        return Db().nodeStatus;
    int32_t status = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        FakeNode node{referenceFrames[i], analysisFrames[i], {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]}};
        // emplace keeps the node already held under an id. The batch carries on after a clash, so
        // the remaining nodes are stored even though kDuplicate is returned.
        if (!Db().nodes.emplace(ids[i], node).second)
            status = kDuplicate;
    }
    return status;
}

int32_t GetNodes(int32_t count, const int32_t* ids, int32_t* referenceFrames,
                 int32_t* analysisFrames, float* xyz)
{
    for (int32_t i = 0; i < count; ++i)
    {
        auto found = Db().nodes.find(ids[i]);
        // Stops at the first unknown id; entries before it have already been written.
        if (found == Db().nodes.end())
            return kNodeMissing;
        referenceFrames[i] = found->second.referenceFrame;
        analysisFrames[i] = found->second.analysisFrame;
        for (int j = 0; j < 3; ++j)
            xyz[3 * i + j] = found->second.xyz[j];
    }
    return 0;
}

int32_t Topology(int32_t shape, int32_t nodeCount, int32_t* topology)
{
    auto found = Db().topologies.find({shape, nodeCount});
    if (found == Db().topologies.end())
        return 1;
    *topology = found->second;
    return 0;
}

int32_t CreateElements(int32_t count, int32_t nodesPer, const int32_t* topologies,
                       const int32_t*, const int32_t*, const int32_t* nodeIds, int32_t,
                       int32_t* ids, int32_t*)
{
    // Logged before anything is checked, so refused calls appear too. It reads ids[0], so the
    // count has to be at least 1.
    Db().calls.push_back("element " + std::to_string(ids[0]));
    if (Db().elementStatus != 0)
        return Db().elementStatus;
    for (int32_t i = 0; i < count; ++i)
    {
        for (const FakeElement& e : Db().elements)
            if (e.id == ids[i])
                return kDuplicate;
        // Node ids lie one element after another: with nodesPer 4, element 1 uses entries 4 to 7.
        // Elements stored before a failure stay stored.
        for (int32_t k = 0; k < nodesPer; ++k)
            if (!Db().nodes.count(nodeIds[i * nodesPer + k]))
                return kNodeMissing;
        Db().elements.push_back(FakeElement{
            ids[i], topologies[i],
            std::vector<int32_t>(nodeIds + i * nodesPer, nodeIds + (i + 1) * nodesPer)});
    }
    return 0;
}

// No elements in runs: the fake sees one element a call. No node count: a
// node batch that clashes is not gone on with.
const ImportDbCalls kFakeCalls = {Open,     Close,       GetType,  GetCode,        SetType, CreateFrame,
                                  CreateNodes, GetNodes, Topology, CreateElements, nullptr, nullptr,
                                  FrameExists};

} // namespace

FakeImportDb::FakeImportDb()
{
    live = this;
    SetImportDbCalls(&kFakeCalls);
}

FakeImportDb::~FakeImportDb()
{
    // Withdrawn before live is cleared, the reverse of the constructor, so the table is never
    // installed while live is null.
    SetImportDbCalls(nullptr);
    live = nullptr;
}
