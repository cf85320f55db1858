#include "platform/kdb/file_flusher.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {
std::atomic<uint64_t> g_flushes{0};
}  // namespace

uint64_t FileFlusher::flushes() { return g_flushes.load(); }

void FileFlusher::start(std::chrono::milliseconds every) {
  if (file_ || !db_ || !sqlite3_threadsafe()) return;
  every_ = every;
  sqlite3_vfs* vfs = nullptr;
  const char* name = sqlite3_db_filename(db_, "main");
  if (!name || !*name || sqlite3_file_control(db_, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs)
    return;
  // A handle of the VFS's own, not a plain descriptor: closing a descriptor
  // of the file would drop the connection's locks, which the VFS knows to
  // keep.
  handle_.reset(new (std::nothrow) char[size_t(vfs->szOsFile)]);
  if (!handle_) return;
  std::memset(handle_.get(), 0, size_t(vfs->szOsFile));
  auto* file = reinterpret_cast<sqlite3_file*>(handle_.get());
  int flags = 0;
  if (vfs->xOpen(vfs, name, file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags) != SQLITE_OK) {
    if (file->pMethods) file->pMethods->xClose(file);
    handle_.reset();
    return;
  }
  file_ = file;
  asked_ = 1;  // what the transaction spilled before the commit
  try {
    helper_ = std::thread([this] { run(); });
  } catch (...) {
    // No thread (none to start, or no memory for its state): no flushing,
    // and nothing for stop() to join.
    file_->pMethods->xClose(file_);
    file_ = nullptr;
    handle_.reset();
  }
}

void FileFlusher::request() {
  {
    std::lock_guard<std::mutex> lock(m_);
    ++asked_;
  }
  cv_.notify_one();
}

void FileFlusher::run() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    // What was asked is flushed before it stops (at worst a sync with
    // nothing left to write).
    const auto due = [&] { return stopping_ || done_ < asked_; };
    if (every_.count() > 0) {
      if (!cv_.wait_for(lock, every_, due)) ++asked_;
    } else {
      cv_.wait(lock, due);
    }
    if (done_ == asked_) return;
    const uint64_t upTo = asked_;
    lock.unlock();
    // A failed flush costs nothing: the COMMIT's own sync reports it.
    file_->pMethods->xSync(file_, SQLITE_SYNC_NORMAL);
    g_flushes.fetch_add(1);
    lock.lock();
    done_ = upTo;
  }
}

void FileFlusher::stop() {
  if (!file_) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = true;
  }
  cv_.notify_one();
  if (helper_.joinable()) helper_.join();
  file_->pMethods->xClose(file_);
  file_ = nullptr;
  handle_.reset();
}
