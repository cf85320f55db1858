// Library and object files as a damaged or hostile file gives them: the
// first byte picks the kind (".klb" or ".kob"), the rest is the file. Its
// directory is listed, and every function it names is looked up, loaded
// and called under the statement budget.
#include "fuzz_support.h"

#include "feak7/kcl.h"
#include "sm/interface/sm_search.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_library.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int64_t kBudget = 20000;
constexpr int32_t kMostNames = 16;

std::vector<std::string> namesIn(const char* file)
{
    std::vector<std::string> names;
    SmLibrary library;
    std::snprintf(library.fileName, sizeof library.fileName, "%s", file);
    if (smlibopen(&library) != 0)
        return names;
    int32_t cursor = 0;
    for (int32_t i = 0; i < kMostNames; ++i) {
        char name[SmLibNameBytes + 1] = {};
        int32_t size = 0;
        if (smlibnextentry(&library, &cursor, name, &size) < 0)
            break;
        name[SmLibNameBytes] = '\0';
        if (name[0] != '\0')
            names.emplace_back(name);
    }
    smlibrelease(&library);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    f7fuzz::enterScratchDirectory();
    f7fuzz::quietHooks(kBudget);
    f7fuzz::resetBudget();
    std::remove("fz.klb");
    std::remove("fz.kob");
    f7fuzz::writeFile((data[0] & 1) ? "fz.kob" : "fz.klb", data + 1, size - 1);
    smstatereset();
    if (smstartup() == 0) {
        const std::vector<std::string> names = namesIn("fz");
        smsetlibrary("list", "fz");
        smsetlibrary("add", "fz");
        for (const std::string& name : names) {
            SmScriptResult result{nullptr, 0};
            smcallscript(name.c_str(), nullptr, &result);
        }
    }
    smstatereset();
    return 0;
}
