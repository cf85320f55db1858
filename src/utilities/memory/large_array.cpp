#include "utilities/memory/large_array.h"

#include <sys/mman.h>

namespace {

// A mapping on huge pages takes whole huge pages, so that none of its
// memory is left on small ones.
bool onHugePages(std::size_t bytes, bool hugePages)
{
    return hugePages && bytes >= kLargeArrayBytes;
}

std::size_t mappedSize(std::size_t bytes, bool hugePages)
{
    if (!onHugePages(bytes, hugePages))
        return bytes;
    return (bytes + kLargeArrayBytes - 1) / kLargeArrayBytes * kLargeArrayBytes;
}

} // namespace

void* MapZeroed(std::size_t bytes, bool hugePages)
{
    const std::size_t n = mappedSize(bytes, hugePages);
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    if (onHugePages(bytes, hugePages))
        madvise(p, n, MADV_HUGEPAGE);
    return p;
}

void UnmapZeroed(void* p, std::size_t bytes, bool hugePages)
{
    if (p)
        munmap(p, mappedSize(bytes, hugePages));
}
