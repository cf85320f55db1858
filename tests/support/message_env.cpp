#include <cstdlib>

namespace {

// The test programs find the built message database as they do under ctest,
// also when started by hand; a name already set is kept.
const bool kMessageDatabaseNamed =
    setenv("K7_MESSAGES_DATABASE_NAME", F7_BUILD_DIR "/data/messages.database", 0) == 0;

} // namespace
