#pragma once
#include "feak7/picklist.h"
#include "lp/main/lp_state.h"
#include "support/picket_mode.h"
#include "utilities/memory/tracked_alloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The processor's state at its load state and the blocks of its memory
// applications counted, so that a test sees every context and scratch text
// come back.
class LpCountedTest : public testing::Test {
protected:
    void SetUp() override
    {
        memresetfortests();
        memdebugsettings().statistics = true;
        lpstatereset();
    }
    void TearDown() override
    {
        EXPECT_EQ(memstatistics(LpApplication).bytesHeld, 0) << "every context released";
        EXPECT_EQ(memstatistics(5).bytesHeld, 0) << "every scratch text released";
        lpstatereset();
        memresetfortests();
    }
};

// One evaluation context per test, made current, with the allocator's
// counters and guard bytes on so that a test sees every block come back
// undamaged.
class LpTest : public testing::Test {
protected:
    void SetUp() override
    {
        memresetfortests();
        memdebugsettings().statistics = true;
        startPicketMode();
        lpstatereset();
        context = LpEvalContextNew();
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override
    {
        LpEvalCleanup(context);
        EXPECT_EQ(MemCheckPickets(), 1);
        EXPECT_EQ(memstatistics(LpApplication).bytesHeld, 0) << "every block of the context given back";
        lpstatereset();
        memresetfortests();
    }

    LpNode* parse(const char* text)
    {
        LpNode* node = nullptr;
        EXPECT_EQ(LpaParseExpression(context, text, &node), 0) << text;
        return node;
    }

    // The printed text of node, or "<status>" when printing fails.
    std::string print(LpNode* node, int32_t size = 1024)
    {
        LpNode* nil = nullptr;
        LpNode* holder = nullptr;
        EXPECT_EQ(LpMakeNil(&nil), 0);
        EXPECT_EQ(LpCons(node, nil, &holder), 0);
        LpNode* saved = context->cursor.cell;
        context->cursor.cell = holder;
        std::string text(static_cast<size_t>(size), '\0');
        int32_t length = -1;
        const int32_t status = LpaPrintSublist(context, size, text.data(), &length);
        context->cursor.cell = saved;
        if (status != 0)
            return "<" + std::to_string(status) + ">";
        EXPECT_EQ(static_cast<size_t>(length), std::strlen(text.c_str()));
        return text.c_str();
    }

    LpContext* context = nullptr;
};
