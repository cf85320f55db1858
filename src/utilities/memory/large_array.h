#pragma once
// Memory for arrays of megabytes, straight from the kernel and zero-filled.
// Fresh memory costs a page fault per page on its first write; a region of
// huge pages takes one fault per 2 MiB instead of 512, which is most of the
// cost of filling a large array where faults are dear.
#include <cstddef>
#include <new>
#include <vector>

// One huge page: arrays from this size up are mapped on huge pages.
inline constexpr std::size_t kLargeArrayBytes = std::size_t(2) << 20;

// bytes of zeros, on huge pages when asked, the bytes fill one at least and
// the kernel has them; null when there is no memory. Give them back with
// UnmapZeroed and the same size and choice. Huge-page memory given back is
// kept for the next such request, up to a bound, and cleared for it.
void* MapZeroed(std::size_t bytes, bool hugePages);
void UnmapZeroed(void* p, std::size_t bytes, bool hugePages);
// As MapZeroed on huge pages, but memory kept from an earlier owner comes
// as that owner left it: for arrays that write every element they hold.
void* MapLarge(std::size_t bytes);

// The standard allocator, but large arrays are mapped on huge pages.
template <class T>
struct LargeArrayAllocator {
    using value_type = T;
    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) {}

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        if (n * sizeof(T) < kLargeArrayBytes)
            return std::allocator<T>().allocate(n);
        void* p = MapLarge(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n)
    {
        if (n * sizeof(T) < kLargeArrayBytes)
            std::allocator<T>().deallocate(p, n);
        else
            UnmapZeroed(p, n * sizeof(T), true);
    }
    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const { return true; }
};

template <class T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;

// A buffer of zeros mapped as a large array is, given back when it ends or
// is replaced. Nothing here writes to it: each page is faulted in by the
// thread that first writes it.
class ZeroedBuffer {
public:
    ZeroedBuffer() = default;
    ZeroedBuffer(const ZeroedBuffer&) = delete;
    ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;
    ~ZeroedBuffer() { UnmapZeroed(data_, size_, true); }

    // bytes fresh zeros in place of what it held; throws std::bad_alloc
    // when there is no memory (it then holds nothing).
    void reset(std::size_t bytes)
    {
        UnmapZeroed(data_, size_, true);
        data_ = nullptr;
        size_ = 0;
        if (bytes == 0)
            return;
        data_ = static_cast<unsigned char*>(MapZeroed(bytes, true));
        if (!data_)
            throw std::bad_alloc();
        size_ = bytes;
    }
    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};
