#pragma once
// Every interpreter test starts from the load state with the symbol tables
// made, and records what reaches the output hooks.
#include "sm/sm_state.h"
#include "support/output_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class SmTest : public testing::Test {
protected:
    void SetUp() override
    {
        smstatereset();
        ASSERT_EQ(smstartup(), 0);
    }
    void TearDown() override { smstatereset(); }

    SmState& state() { return smstate(); }
    std::vector<std::string> errors() const { return capture_.texts(f7test::Hook::Error); }
    std::vector<std::string> continuations() const { return capture_.texts(f7test::Hook::ErrorContinuation); }
    std::vector<std::string> messages() const { return capture_.texts(f7test::Hook::Message); }

    f7test::OutputCapture capture_;
};

// A value record of the given kind, nameless unless named.
inline SmValue smtestvalue(uint8_t storageClass, uint8_t dataType, const char* name = nullptr)
{
    SmValue v{};
    v.slot = -1;
    v.storageClass = storageClass;
    v.dataType = dataType;
    v.name = const_cast<char*>(name);
    return v;
}
