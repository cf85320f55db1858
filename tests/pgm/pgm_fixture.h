#pragma once
// Runs each test in a fresh temporary directory as the current directory,
// since the frustrum makes its files there.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

class InTempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_ = buf;
        ASSERT_EQ(chdir(tmp_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(old_.c_str()), 0); }

    TempDir tmp_;
    std::string old_;
};
