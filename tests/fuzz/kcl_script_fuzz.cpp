// The command language's compile-and-run path on one script: the input is
// the text of a source file read as k7kcl reads its script.
#include "fuzz_support.h"

#include "feak7/kcl.h"
#include "sm/sm_state.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int64_t kBudget = 20000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    f7fuzz::enterScratchDirectory();
    f7fuzz::quietHooks(kBudget);
    f7fuzz::resetBudget();
    f7fuzz::writeFile("script.kcl", data, size);
    smstatereset();
    if (smstartup() == 0 && sminputfile("script.kcl", 1) == 1)
        smrunall();
    smstatereset();
    return 0;
}
