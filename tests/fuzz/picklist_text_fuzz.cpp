// Outside text read as a pick list, with no backquote expansion, in the
// modes that need no open model database: the parse (1, 2) and the list
// operations (8 to 11). The first byte picks the mode.
#include "fuzz_support.h"

#include "feak7/picklist.h"
#include "lp/main/lp_state.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr int32_t kModes[] = {1, 2, 8, 9, 10, 11};
// A heap this size holds any text the fuzzer writes many times over.
constexpr uint64_t kHeapLimit = uint64_t{64} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    f7fuzz::quietHooks(1 << 30);
    lpstatereset();
    lpstate().heapLimit = kHeapLimit;
    const int32_t mode = kModes[data[0] % (sizeof kModes / sizeof kModes[0])];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    int32_t handle = 0;
    if (LpBltEvalPlain(text.c_str(), mode, &handle) == 0) {
        int32_t count = 0, type = 0;
        LpBltSublistCount(handle, 0xFFFFFF, &count);
        for (int32_t i = 0; i < 64 && LpBltSublistType(handle, 0xFFFFFF, &type) == 0; ++i) {
            char item[256];
            int32_t length = 0;
            LpBltSublistAttributeGetString(handle, 29, sizeof item, item, &length);
            if (LpBltSublistNext(handle) != 0)
                break;
        }
        LpBltEvalCleanup(handle);
    }
    lpstatereset();
    return 0;
}
