#include "utilities/sys/terminate.h"

#include <gtest/gtest.h>

TEST(TerminateDeathTest, ExitsWithTheGivenCode)
{
    EXPECT_EXIT(utlterminate(52054), testing::ExitedWithCode(52054 & 0xff), "");
    EXPECT_EXIT(utlterminate(1), testing::ExitedWithCode(1), "");
}

TEST(TerminateDeathTest, AbortEndsWithASignal)
{
    EXPECT_DEATH(utlabort(), "");
}
