#pragma once

// Flushes a database file to disk on a helper thread while a long commit
// is still writing it, so that the COMMIT's own sync finds little left to
// wait for. It only starts writes the kernel would make at that sync anyway:
// what the file holds, and when it is durable, stay SQLite's affair.

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class FileFlusher {
 public:
  // Flush again once the writer has stored this many more bytes.
  static constexpr size_t kEvery = size_t(1) << 20;

  explicit FileFlusher(sqlite3* db) : db_(db) {}
  FileFlusher(const FileFlusher&) = delete;
  FileFlusher& operator=(const FileFlusher&) = delete;
  ~FileFlusher() { stop(); }

  // Opens its own handle on the main database file and starts the helper,
  // which flushes once at once, and then every period too when one is
  // given. Does nothing when either fails, the file is not on disk or
  // SQLite was built without threads.
  void start(std::chrono::milliseconds every = std::chrono::milliseconds(0));
  // The writer handed SQLite about bytes more for the file.
  void wrote(size_t bytes) {
    if (!file_ || (unflushed_ += bytes) < kEvery) return;
    unflushed_ = 0;
    request();
  }
  // Waits for the flushes asked for and closes the handle.
  void stop();

  // Flushes finished by all flushers so far (for tests).
  static uint64_t flushes();

 private:
  void request();
  void run();

  sqlite3* db_;
  std::unique_ptr<char[]> handle_;  // the VFS's file object
  sqlite3_file* file_ = nullptr;
  std::thread helper_;
  std::mutex m_;
  std::condition_variable cv_;
  uint64_t asked_ = 0, done_ = 0;
  std::chrono::milliseconds every_{0};
  bool stopping_ = false;
  size_t unflushed_ = 0;
};
