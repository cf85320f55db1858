/*
 * Gives a harness its own temporary working directory, output hooks that discard text, and a limit
 * on interpreter work. One static budget links the hook functions: quietHooks sets its limit,
 * resetBudget clears its use, and the notify hook adds to it and requests a stop. Files are
 * written by relative name, so the directory must be entered first.
 */
#include "fuzz_support.h"

#include "sm/sm_state.h"
#include "utilities/output/output_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace f7fuzz {

namespace {

struct Budget {
    int64_t limit = 0;
    int64_t used = 0;
};

Budget& budget()
{
    static Budget b;
    return b;
}

void drop(const char*) {}

int32_t noAnswer(int32_t, const char*)
{
    return -1;
}

void count(int32_t, intptr_t, intptr_t)
{
    Budget& b = budget();
    // The stop comes on the first call past the limit: with 20000, on call 20001.
    if (++b.used > b.limit)
        smstate().report.runStop = true;
}

} // namespace

void enterScratchDirectory()
{
    static bool entered = false;
    if (entered)
        return;
    entered = true;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/f7fuzz.XXXXXX";
    // mkdtemp replaces the X's inside pattern itself, so chdir gets the finished name.
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0)
        std::abort();
}

void quietHooks(int64_t limit)
{
    budget().limit = limit;
    OutputHooks hooks;
    hooks.message = drop;
    hooks.error = drop;
    hooks.errorContinuation = drop;
    hooks.userInterface = drop;
    hooks.echo = drop;
    hooks.defaultText = drop;
    hooks.defaultError = drop;
    hooks.query = noAnswer;
    hooks.notify = count;
    xfuncsethooks(hooks);
}

void resetBudget()
{
    budget().used = 0;
}

void writeFile(const std::string& name, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

} // namespace f7fuzz
