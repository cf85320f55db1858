/*
 * Splits one job into numbered slices that the calling thread and the workers claim from a shared
 * counter until none is left. Run publishes the job under the mutex, works on it too, then waits
 * for slices still running elsewhere. The job fields hold a single job, so calls to Run must not
 * overlap.
 */
#include "deck_reader/work_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace deck {

WorkPool::WorkPool() : WorkPool(std::min(std::max(std::thread::hardware_concurrency(), 1u), 8u)) {}

WorkPool::WorkPool(unsigned threads) : threads_(std::max(threads, 1u)) {}

WorkPool::~WorkPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void WorkPool::Run(size_t slices, const std::function<void(size_t)>& work)
{
    // The caller takes slices too: a pool whose threads could not be made
    // does the job alone.
    if (workers_.empty())
        try
        {
            while (workers_.size() + 1 < threads_)
                workers_.emplace_back([this] { Serve(); });
        }
        catch (const std::system_error&)
        {
        }
    std::unique_lock<std::mutex> lock(mutex_);
    // Only a pointer is kept: the function outlives its use because Run waits for every slice
    // before returning.
    work_ = &work;
    slices_ = slices;
    next_ = 0;
    finished_ = 0;
    error_ = nullptr;
    wake_.notify_all();
    DoSlices(lock);
    done_.wait(lock, [this] { return finished_ == slices_; });
    work_ = nullptr;
    if (std::exception_ptr error = std::exchange(error_, nullptr))
        std::rethrow_exception(error);
}

void WorkPool::DoSlices(std::unique_lock<std::mutex>& lock)
{
    while (next_ < slices_)
    {
        const size_t slice = next_++;
        const std::function<void(size_t)>& work = *work_;
        lock.unlock();
        std::exception_ptr error;
        try
        {
            work(slice);
        }
        catch (...)
        {
            error = std::current_exception();
        }
        lock.lock();
        // A failed slice still counts as finished, otherwise Run would wait forever; the remaining
        // slices run on.
        if (error && !error_)
            error_ = error;
        if (++finished_ == slices_)
            done_.notify_one();
    }
}

void WorkPool::Serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (true)
    {
        // The predicate reads the counters, so a worker that starts after the notification still
        // finds unclaimed slices.
        wake_.wait(lock, [this] { return stop_ || next_ < slices_; });
        if (stop_)
            return;
        DoSlices(lock);
    }
}

} // namespace deck
