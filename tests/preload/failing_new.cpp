// Preloaded into a program under test: its allocation by operator new of
// number F7_FAIL_NEW_AT (counted from the program's start, over all its
// threads) throws std::bad_alloc, as when memory runs out there; every
// other allocation is served. With F7_COUNT_NEW_TO naming a file, the
// number of allocations made is written there when the program ends.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_allocations{0};

long FailingAllocation()
{
    static const long at = [] {
        const char* text = std::getenv("F7_FAIL_NEW_AT");
        return text ? std::atol(text) : 0L;
    }();
    return at;
}

// Whether this allocation is the one that fails.
bool Fails()
{
    return ++g_allocations == FailingAllocation();
}

void* Allocate(std::size_t size)
{
    if (size == 0)
        size = 1;
    while (true)
    {
        if (void* block = std::malloc(size))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

__attribute__((destructor)) void WriteCount()
{
    if (const char* path = std::getenv("F7_COUNT_NEW_TO"))
        if (std::FILE* file = std::fopen(path, "w"))
        {
            std::fprintf(file, "%ld\n", g_allocations.load());
            std::fclose(file);
        }
}

} // namespace

void* operator new(std::size_t size)
{
    if (Fails())
        throw std::bad_alloc();
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    if (Fails())
        throw std::bad_alloc();
    return Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (Fails())
        return nullptr;
    try
    {
        return Allocate(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, nothrow);
}
