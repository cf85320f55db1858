#pragma once
// What a database connection does while it waits for a lock another holds:
// the test's own connection lets go of the file the first time, so that the
// waiting side goes on without any timing. Calls are counted.
#include "platform/kdb/database.h"

#include <functional>

namespace f7test {

struct LockRelease {
    std::function<void()> release;
    int calls = 0;

    static void onWait(void* p)
    {
        auto* r = static_cast<LockRelease*>(p);
        if (r->calls++ == 0)
            r->release();
    }
    // Installed as the engine's wait hook while it lives.
    void install() { KdbSession::setLockWaitHook(onWait, this); }
    ~LockRelease() { KdbSession::setLockWaitHook(nullptr, nullptr); }
};

} // namespace f7test
