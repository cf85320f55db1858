// The interrupt polls: nothing in this system asks a loop to stop.
#include <gtest/gtest.h>

#include "utilities/app/interrupt_poll.h"

TEST(InterruptPoll, EveryPollAnswersContinue)
{
    EXPECT_EQ(NoOpReturnOne(), 1);
    EXPECT_EQ(APP_CHECK_CONTINUE(), 1);
    EXPECT_EQ(AppAlwaysTrue2(), 1);
}
