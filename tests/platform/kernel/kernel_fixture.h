#pragma once
// A running kernel session over a small frustrum of the test's own (files
// in a temporary directory, memory from the heap) and an in-memory delta
// store that logs what the kernel asks of it.
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kt {

struct TestDeltas {
    std::map<int, std::string> bytes;
    std::map<int, size_t> readAt;
    int next = 1;
    std::vector<std::string> log;  // "open_write 7", "write 1", ...
    std::string failOn;            // a callback that fails from now on
};

struct TestFrustrum {
    std::string dir;
    std::map<int, FILE*> streams;
    int next = 1;
    int starts = 0, stops = 0, allocs = 0, frees = 0;
    // Foreign geometry: handles the evaluate and range slots were given.
    std::vector<int> foreignHandles;
};

TestDeltas& deltas();
TestFrustrum& frustrum();
// Registers both with the kernel.
void registerAll();

// Starts a session in a fresh temporary directory; ends it and resets the
// kernel after the test.
class KernelTest : public ::testing::Test {
public:
    // Copies a kernel array out and frees it.
    static std::vector<int32_t> take(int32_t n, int32_t* array);

protected:
    void SetUp() override;
    void TearDown() override;
    void restart();  // STOMOD then STAMOD

    std::vector<int32_t> faces(PK_TAG_t body);
    std::vector<int32_t> edges(PK_TAG_t body);
    std::vector<int32_t> fins(PK_TAG_t loop);
    std::vector<int32_t> loops(PK_TAG_t face);
    // The identifiers of a body's fins, face by face in loop order.
    std::vector<int32_t> finIds(PK_TAG_t body);
    std::vector<int32_t> listTags(int list, int count);
    PK_TAG_t tagDef();   // "CORVALA_TAG_V10"
    PK_TAG_t nameDef();  // "CORVALA_XMT_NAME"
    std::vector<int32_t> ints(PK_TAG_t entity, PK_TAG_t def);

    TempDir tmp;
};

} // namespace kt
