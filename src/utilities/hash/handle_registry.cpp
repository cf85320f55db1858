/*
 * Maps pointers to integers by their position in one shared vector, so the second pointer added
 * gets 102.
 */
#include "utilities/hash/handle_registry.h"

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr Handle kFirstHandle = 101;

struct HandleState {
    std::vector<void*> slots; // released slots hold null and stay
};

HandleState state;

bool known(Handle handle)
{
    // The lower bound is tested first so that the difference is not negative when cast to
    // unsigned.
    return handle >= kFirstHandle &&
           static_cast<std::size_t>(handle - kFirstHandle) < state.slots.size();
}

} // namespace

Handle utlhandleadd(void* pointer)
{
    if (state.slots.size() >= static_cast<std::size_t>(std::numeric_limits<Handle>::max() - kFirstHandle))
        return 0;
    try {
        state.slots.push_back(pointer);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return static_cast<Handle>(state.slots.size() - 1) + kFirstHandle;
}

void* utlhandleget(Handle handle)
{
    return known(handle) ? state.slots[static_cast<std::size_t>(handle - kFirstHandle)] : nullptr;
}

int32_t utlhandlefree(Handle handle)
{
    if (!known(handle))
        return 1;
    // Just the slot is cleared; the object stays with its owner, and freeing the handle again also
    // returns 0.
    state.slots[static_cast<std::size_t>(handle - kFirstHandle)] = nullptr;
    return 0;
}
