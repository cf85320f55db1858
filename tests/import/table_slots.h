#pragma once
// Reading the table of virtual operations the way a reader compiled
// elsewhere uses it: by slot index.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace f7test {

// Slot of a virtual member, read from its member-function pointer (this
// ABI stores 1 + the byte offset of the slot for a virtual member).
template <class Pmf>
std::ptrdiff_t SlotOf(Pmf pmf)
{
    struct Representation
    {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } rep;
    static_assert(sizeof(Pmf) == sizeof(Representation));
    std::memcpy(&rep, &pmf, sizeof rep);
    if ((rep.pointer & 1) == 0)
        return -1; // not virtual
    return static_cast<std::ptrdiff_t>((rep.pointer - 1) / sizeof(void*));
}

// A position counts a virtual destructor once; the table holds it twice.
inline std::ptrdiff_t SlotOfPosition(int position, int destructorPosition)
{
    return destructorPosition >= 0 && position > destructorPosition ? position + 1 : position;
}

// Calls the operation in the given slot of the object's table with
// placeholder arguments; the recording members under test read none.
inline unsigned int CallSlot(void* object, std::ptrdiff_t slot)
{
    using Operation = unsigned int (*)(void*, void*, void*, void*, void*, void*, void*, void*);
    void** table = *static_cast<void***>(object);
    auto operation = reinterpret_cast<Operation>(table[slot]);
    return operation(object, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace f7test
