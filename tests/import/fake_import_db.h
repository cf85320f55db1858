#pragma once
// An in-memory database behind the import's database calls, with the
// statuses the import reacts to. One instance is live at a time; it puts
// itself behind the calls for its lifetime.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FakeFrame
{
    int32_t id;
    int32_t type;
    std::array<float, 3> origin;
    std::array<float, 9> matrix;
};

struct FakeNode
{
    int32_t referenceFrame;
    int32_t analysisFrame;
    std::array<float, 3> xyz;
};

struct FakeElement
{
    int32_t id;
    int32_t topology;
    std::vector<int32_t> nodes;
};

class FakeImportDb
{
public:
    FakeImportDb();
    ~FakeImportDb();
    FakeImportDb(const FakeImportDb&) = delete;
    FakeImportDb& operator=(const FakeImportDb&) = delete;

    // What the database answers.
    int32_t openStatus = 0;
    int32_t closeStatus = 0;
    bool reportClose = false;       // a close writes "database closed" to stderr
    std::string analysisType = "Structural";
    std::string analysisCode = "CODE_A";
    int32_t frameStatus = 0;        // a non-zero status refuses every frame
    int32_t nodeStatus = 0;         // forced status of every node batch
    bool nodeBatchThrows = false;   // a node batch throws std::bad_alloc
    int32_t elementStatus = 0;      // forced status of every element creation
    // Topology codes by (shape, node count).
    std::map<std::pair<int32_t, int32_t>, int32_t> topologies = {
        {{8, 8}, 308}, {{7, 6}, 206}, {{5, 4}, 104}, {{4, 3}, 103}};

    // What the import did.
    std::vector<std::string> calls;
    std::vector<std::string> openedNames;
    std::vector<std::pair<std::string, std::string>> typeSwitches;
    std::vector<FakeFrame> frames;
    std::map<int32_t, FakeNode> nodes;
    std::vector<FakeElement> elements;
    int32_t nodeBatches = 0;
    int32_t lastBatchCount = -1;

    static FakeImportDb* live;
};
