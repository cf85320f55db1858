#pragma once
// A few threads that share out pure work (reading a run of mesh lines,
// checking the elements' nodes) with the thread that asks for it. The
// threads are made when work first comes that is worth sharing, sleep
// between jobs, and are joined when the pool goes, whatever the reason.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace deck {

class WorkPool
{
public:
    // The machine's processors, at most eight; one where it tells none.
    WorkPool();
    // For a given number of threads, the caller's included.
    explicit WorkPool(unsigned threads);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    unsigned Threads() const { return threads_; }

    // work(begin, end) over [0, count) in slices of at least `least` items
    // (fewer than two such slices are done in place, without a thread);
    // returns when every slice is done and rethrows the first exception a
    // slice threw. Slices may run in any order, at once.
    template <typename F>
    void ForEach(size_t count, size_t least, F work)
    {
        const size_t most = static_cast<size_t>(threads_) * 4;
        size_t slices = least > 0 ? count / least : count;
        slices = slices < most ? slices : most;
        if (slices < 2)
        {
            if (count > 0)
                work(size_t{0}, count);
            return;
        }
        Run(slices, [&](size_t slice) { work(count * slice / slices, count * (slice + 1) / slices); });
    }

private:
    void Run(size_t slices, const std::function<void(size_t)>& work);
    void Serve();
    // Takes and does slices of the job until none is left; with the lock held.
    void DoSlices(std::unique_lock<std::mutex>& lock);

    unsigned threads_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(size_t)>* work_ = nullptr;
    size_t slices_ = 0, next_ = 0, finished_ = 0;
    std::exception_ptr error_;
    bool stop_ = false;
};

} // namespace deck
