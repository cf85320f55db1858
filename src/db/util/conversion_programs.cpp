// The outside conversion programs of old and foreign database files. Each
// gets the database path as its one argument: the path never becomes part
// of a command line, so no character in it changes what runs.
#include <cstdio>

#include "db/util/database_session.h"
#include "utilities/io/file_locate.h"
#include "utilities/output/message_display.h"
#include "utilities/sys/process_spawn.h"

namespace {

constexpr int32_t kSessionBase = 13000000;
constexpr int32_t kProgramPathLength = 1023;

// false when the program is not found; else its exit status in *status.
bool runProgram(const char* program, const char* path, int32_t* status)
{
    char located[kProgramPathLength + 1] = {};
    if (filelocate(program, "RPO", kProgramPathLength, located) != 0) {
        return false;
    }
    const char* argv[] = {located, path != nullptr ? path : "", nullptr};
    *status = utlprocessv(argv, 1);
    return true;
}

void showWithString(int32_t code, const char* text)
{
    const char* strings[] = {text != nullptr ? text : ""};
    msgtoformc(code, 1, kSessionBase, nullptr, nullptr, 1, strings);
}

} // namespace

int32_t DbDetectOldFormat(const char* path)
{
    int32_t status = 0;
    if (!runProgram("dbInterbaseDetect", path, &status)) {
        return 3;
    }
    return status;
}

int32_t DbConvertDatabase(const char* path)
{
    int32_t status = 0;
    if (!runProgram("k7convert", path, &status)) {
        return 13100008;
    }
    if (status == 0) {
        showWithString(13100012, path);
        return 0;
    }
    const int32_t result = 13100000 + status;
    std::printf("status from convert = %d\n", result);
    if (status == 25) {
        msgtoformc(result, 1, kSessionBase, nullptr, nullptr, 0, nullptr);
    } else {
        showWithString(13100006, dbSessionFileName());
    }
    return result;
}

int32_t DbPortDatabase(const char* path)
{
    int32_t status = 0;
    if (!runProgram("dbport", path, &status)) {
        return 13100017;
    }
    if (status != 0) {
        return 13100020;
    }
    showWithString(13100018, path);
    return 0;
}
