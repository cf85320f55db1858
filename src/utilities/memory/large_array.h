#pragma once
// Memory for arrays of megabytes, straight from the kernel and zero-filled.
// Fresh memory costs a page fault per page on its first write; a region of
// huge pages takes one fault per 2 MiB instead of 512, which is most of the
// cost of filling a large array where faults are dear.
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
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

// Objects side by side in a large array, made once in place and never
// moved, so that their addresses can be handed out. They can be made by
// several threads at once, each its own slice: the fresh pages are then
// faulted in and cleared by the threads that first write them.
template <class T>
class LargeObjects {
public:
    LargeObjects() = default;
    LargeObjects(LargeObjects&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          slots_(std::exchange(other.slots_, 0)) {}
    LargeObjects& operator=(LargeObjects&& other) noexcept
    {
        if (this != &other) {
            clear();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            slots_ = std::exchange(other.slots_, 0);
        }
        return *this;
    }
    ~LargeObjects() { clear(); }

    // n objects in place of what it held: make(place, i) constructs the
    // i-th at place. forSlices(n, work) must call work(begin, end) once for
    // each slice of a cover of [0, n), at once or in turn, and return when
    // every call has; it may throw what a call threw. When anything
    // throws, every object made is destroyed, it holds nothing and the
    // exception goes on. tailBytes of room follow the objects, aligned as
    // they are, at tail() (at p + n for the place p of the i-th object,
    // minus i): the caller's to fill, and to empty before clear(), so that
    // objects can reach what is there at a short distance from themselves.
    template <class ForSlices, class Make>
    void make(std::size_t n, ForSlices&& forSlices, Make&& make, std::size_t tailBytes = 0)
    {
        clear();
        if (n == 0 && tailBytes == 0)
            return;
        const std::size_t slots = n + (tailBytes + sizeof(T) - 1) / sizeof(T);
        if (slots < n)
            throw std::bad_array_new_length();
        LargeArrayAllocator<T> allocator;
        T* const p = allocator.allocate(slots);
        std::mutex mutex;
        std::vector<std::pair<std::size_t, std::size_t>> made;
        std::size_t count = 0;
        try {
            forSlices(n, [&](std::size_t begin, std::size_t end) {
                std::size_t i = begin;
                try {
                    for (; i < end; ++i)
                        make(p + i, i);
                    std::lock_guard<std::mutex> lock(mutex);
                    made.emplace_back(begin, end);
                    count += end - begin;
                } catch (...) {
                    std::destroy(p + begin, p + i);
                    throw;
                }
            });
            if (count != n)
                throw std::logic_error("LargeObjects: the slices do not cover the array");
        } catch (...) {
            for (const auto& [begin, end] : made)
                std::destroy(p + begin, p + end);
            allocator.deallocate(p, slots);
            throw;
        }
        data_ = p;
        size_ = n;
        slots_ = slots;
    }

    void clear()
    {
        if (!data_)
            return;
        std::destroy(data_, data_ + size_);
        LargeArrayAllocator<T>().deallocate(data_, slots_);
        data_ = nullptr;
        size_ = 0;
        slots_ = 0;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    unsigned char* tail() { return data_ ? reinterpret_cast<unsigned char*>(data_ + size_) : nullptr; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t slots_ = 0;   // objects' room and the tail's, in objects
};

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
