#include "utilities/memory/large_array.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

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

// Huge-page mappings given back are kept, up to a bound, for the next
// large array: on a virtual machine the first touch of fresh memory costs
// far more than rewriting memory the process already has, and arrays grown
// by copying or freed between phases come back in other sizes soon after.
constexpr std::size_t kKeptBytes = std::size_t(256) << 20;

struct Kept {
    char* base;
    std::size_t size;
};

std::mutex keptMutex;
std::vector<Kept> kept;
std::size_t keptTotal = 0;

// n bytes (whole huge pages) from the smallest kept mapping that holds
// them, the rest of it kept; null when none does.
char* takeKept(std::size_t n)
{
    std::lock_guard<std::mutex> lock(keptMutex);
    std::size_t best = kept.size();
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].size >= n && (best == kept.size() || kept[i].size < kept[best].size))
            best = i;
    if (best == kept.size())
        return nullptr;
    char* p = kept[best].base;
    if (kept[best].size == n) {
        kept[best] = kept.back();
        kept.pop_back();
    } else {
        kept[best].base += n;
        kept[best].size -= n;
    }
    keptTotal -= n;
    return p;
}

// The largest kept mapping smaller than n bytes, taken whole.
bool takeLargestKept(std::size_t n, Kept* out)
{
    std::lock_guard<std::mutex> lock(keptMutex);
    std::size_t best = kept.size();
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].size < n && (best == kept.size() || kept[i].size > kept[best].size))
            best = i;
    if (best == kept.size())
        return false;
    *out = kept[best];
    kept[best] = kept.back();
    kept.pop_back();
    keptTotal -= out->size;
    return true;
}

bool keep(char* p, std::size_t n)
{
    std::lock_guard<std::mutex> lock(keptMutex);
    if (keptTotal + n > kKeptBytes)
        return false;
    kept.push_back({p, n});
    keptTotal += n;
    return true;
}

// Kept memory holds what its last owner wrote: its resident pages are
// cleared, the rest dropped (those read as zeros when next touched).
void clearKept(char* p, std::size_t n)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(n / page);
    if (mincore(p, n, resident.data()) != 0) {
        std::memset(p, 0, n);
        return;
    }
    std::size_t i = 0;
    while (i < resident.size()) {
        std::size_t j = i;
        const bool in = resident[i] & 1;
        while (j < resident.size() && (resident[j] & 1) == in)
            ++j;
        if (in)
            std::memset(p + i * page, 0, (j - i) * page);
        else
            madvise(p + i * page, (j - i) * page, MADV_DONTNEED);
        i = j;
    }
}

void* mapFresh(std::size_t n, bool huge)
{
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    if (huge)
        madvise(p, n, MADV_HUGEPAGE);
    return p;
}

// n bytes (whole huge pages) on huge pages: a kept mapping that holds
// them, else a fresh one whose front is made of kept mappings moved in
// place, their pages taken as they are; *reused is how many bytes at its
// start were kept memory.
char* mapHuge(std::size_t n, std::size_t* reused)
{
    if (char* p = takeKept(n)) {
        *reused = n;
        return p;
    }
    *reused = 0;
    char* p = static_cast<char*>(mapFresh(n, true));
    if (!p)
        return nullptr;
    std::size_t at = 0;
    while (at < n) {
        Kept piece{takeKept(n - at), n - at};
        if (!piece.base && !takeLargestKept(n - at, &piece))
            break;
        if (mremap(piece.base, piece.size, piece.size, MREMAP_MAYMOVE | MREMAP_FIXED, p + at) == MAP_FAILED) {
            munmap(piece.base, piece.size);
            break;
        }
        at += piece.size;
    }
    *reused = at;
    return p;
}

} // namespace

void* MapZeroed(std::size_t bytes, bool hugePages)
{
    const std::size_t n = mappedSize(bytes, hugePages);
    if (!onHugePages(bytes, hugePages))
        return mapFresh(n, false);
    std::size_t reused = 0;
    char* p = mapHuge(n, &reused);
    if (p)
        clearKept(p, reused);
    return p;
}

void* MapLarge(std::size_t bytes)
{
    std::size_t reused = 0;
    return mapHuge(mappedSize(bytes, true), &reused);
}

void UnmapZeroed(void* p, std::size_t bytes, bool hugePages)
{
    if (!p)
        return;
    const std::size_t n = mappedSize(bytes, hugePages);
    if (onHugePages(bytes, hugePages) && keep(static_cast<char*>(p), n))
        return;
    munmap(p, n);
}
