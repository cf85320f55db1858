/*
 * Checks that handles rise by one and that a freed number is not given out again. The registry is
 * shared by the process, so the ordinary tests compare handles with each other, and only the death
 * test can expect exact numbers.
 */
#include "utilities/hash/handle_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(HandleRegistry, HandlesAreNeverReused)
{
    int a = 0, b = 0, c = 0;
    Handle ha = utlhandleadd(&a);
    Handle hb = utlhandleadd(&b);
    EXPECT_GE(ha, 101);
    EXPECT_EQ(hb, ha + 1);
    EXPECT_EQ(utlhandleget(ha), &a);
    EXPECT_EQ(utlhandleget(hb), &b);

    EXPECT_EQ(utlhandlefree(ha), 0);
    EXPECT_EQ(utlhandleget(ha), nullptr);
    EXPECT_EQ(utlhandleget(hb), &b);
    Handle hc = utlhandleadd(&c);
    EXPECT_EQ(hc, hb + 1);
    EXPECT_EQ(utlhandleget(hc), &c);
}

TEST(HandleRegistry, UnknownHandles)
{
    Handle last = utlhandleadd(nullptr);
    // The first three lie below the first handle, 101, and the last two have not been given out
    // yet.
    for (Handle h : {0, -5, 100, last + 1, last + 1000}) {
        EXPECT_EQ(utlhandleget(h), nullptr) << h;
        EXPECT_EQ(utlhandlefree(h), 1) << h;
    }
}

TEST(HandleRegistryDeathTest, FirstHandleOfAProcessIs101)
{
    // A fresh process, whatever earlier tests registered.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the child runs the test program anew instead of inheriting the parent's
    // registry through a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int a = 0, b = 0;
    EXPECT_EXIT(
        {
            bool ok = utlhandleadd(&a) == 101 && utlhandleadd(&b) == 102 && utlhandlefree(101) == 0 &&
                      utlhandleget(101) == nullptr && utlhandleadd(&a) == 103;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
