/*
 * Checks how the process ends: with a code, by a signal, or through a hook. Every death test runs
 * its statement in a child process, so a hook set there does not reach the next one.
 */
#include "utilities/sys/terminate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

TEST(TerminateDeathTest, ExitsWithTheGivenCode)
{
    // Only the low eight bits of an exit code reach the parent: 52054 arrives as 86.
    EXPECT_EXIT(utlterminate(52054), testing::ExitedWithCode(52054 & 0xff), "");
    EXPECT_EXIT(utlterminate(1), testing::ExitedWithCode(1), "");
}

TEST(TerminateDeathTest, AbortEndsWithASignal)
{
    EXPECT_DEATH(utlabort(), "");
}

namespace {

void reportAndExit(int exitCode, void* data)
{
    std::fprintf(stderr, "ended by %s with %d\n", static_cast<const char*>(data), exitCode);
    std::exit(3);
}

void reportOnly(int exitCode, void*)
{
    std::fprintf(stderr, "hook saw %d\n", exitCode);
}

int hookCalls = 0;
// Calls utlterminate from inside the hook. That inner call must end the process with 9 and leave
// the counter at 1.
void failAgain(int, void*)
{
    ++hookCalls;
    std::fprintf(stderr, "calls %d\n", hookCalls);
    utlterminate(9);
}

} // namespace

TEST(TerminateDeathTest, AHookHearsOfTheEndAndMayEndTheProcessItself)
{
    static char host[] = "host";
    // The comma joins both calls into one statement, so the hook is set in the child that ends.
    EXPECT_EXIT((utlsetterminatehook(reportAndExit, host), utlterminate(1)), testing::ExitedWithCode(3),
                "ended by host with 1");
    // A hook that returns: the process ends with the library's code.
    EXPECT_EXIT((utlsetterminatehook(reportOnly, nullptr), utlterminate(52054)),
                testing::ExitedWithCode(52054 & 0xff), "hook saw 52054");
    // A hook that ends up here again is not called a second time.
    EXPECT_EXIT((utlsetterminatehook(failAgain, nullptr), utlterminate(1)), testing::ExitedWithCode(9),
                "calls 1\n$");
    // Removed, no hook runs.
    EXPECT_EXIT((utlsetterminatehook(reportOnly, nullptr), utlsetterminatehook(nullptr, nullptr), utlterminate(2)),
                testing::ExitedWithCode(2), "^$");
}
