#include "utilities/sys/terminate.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct TerminateState {
    UtlTerminateHook hook = nullptr;
    void* data = nullptr;
};

TerminateState& terminateState()
{
    static TerminateState state;
    return state;
}

} // namespace

void utlsetterminatehook(UtlTerminateHook hook, void* data)
{
    terminateState() = {hook, data};
}

void utlterminate(int exitCode)
{
    std::fflush(nullptr);
    // Taken off first, so that a hook that fails into here again ends the process.
    const TerminateState state = terminateState();
    terminateState() = {};
    if (state.hook) {
        state.hook(exitCode, state.data);
        std::fflush(nullptr);
    }
    std::exit(exitCode);
}

void utlabort()
{
    std::fflush(nullptr);
    std::abort();
}
