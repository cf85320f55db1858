#include "platform/kdb/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/kdb/database_impl.h"

namespace {

// SQLite's file header: its 16-byte text, and the application number at
// byte 68 (big-endian), which the engine uses for nothing else.
constexpr char kHeaderText[] = "SQLite format 3";
constexpr int kMarkOffset = 68;
// The change counter, and the counter at which the header's page count was
// last valid; the header's length.
constexpr int kChangeCounterOffset = 24;
constexpr int kValidForOffset = 92;
constexpr int kHeaderLength = 100;

uint32_t bigEndian(const unsigned char* at) {
  return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}
void putBigEndian(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}
// The first bytes of SQLite's rollback journal.
constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

}  // namespace

KdbResult Database::setFileMark(int32_t mark) {
  Impl& d = *impl_;
  if (!d.db) return KdbResult::NotOpen;
  if (d.readOnly) return KdbResult::ReadOnly;
  if (KdbResult r = d.ensureWritable(); r != 0) return r;
  return d.exec(("PRAGMA application_id=" + std::to_string(mark)).c_str());
}

int32_t Database::fileMark(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return 0;
  unsigned char header[kMarkOffset + 4] = {};
  const ssize_t n = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kHeaderText, sizeof kHeaderText) != 0) return 0;
  return static_cast<int32_t>(bigEndian(header + kMarkOffset));
}

bool Database::isJournal(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  unsigned char magic[sizeof kJournalMagic] = {};
  const ssize_t n = ::pread(fd, magic, sizeof magic, 0);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof magic) && std::memcmp(magic, kJournalMagic, sizeof magic) == 0;
}

bool Database::writeSeed(int fd, int32_t mark) {
  // Setting the mark makes the empty database's first page, with its header.
  sqlite3* memory = nullptr;
  bool written = sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
                 sqlite3_exec(memory, ("PRAGMA application_id=" + std::to_string(mark)).c_str(), nullptr, nullptr,
                              nullptr) == SQLITE_OK;
  sqlite3_int64 size = 0;
  unsigned char* bytes = written ? sqlite3_serialize(memory, "main", &size, 0) : nullptr;
  written = bytes != nullptr && size > 0;
  for (sqlite3_int64 done = 0; written && done < size;) {
    const ssize_t n = ::pwrite(fd, bytes + done, static_cast<size_t>(size - done), done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    done += n > 0 ? n : 0;
  }
  sqlite3_free(bytes);
  sqlite3_close(memory);
  return written && ::fsync(fd) == 0;
}

bool Database::clearFileMark(int fd) {
  unsigned char header[kHeaderLength] = {};
  if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, kHeaderText, sizeof kHeaderText) != 0)
    return false;
  const uint32_t counter = bigEndian(header + kChangeCounterOffset) + 1;
  const bool valid = bigEndian(header + kValidForOffset) + 1 == counter;
  putBigEndian(header + kChangeCounterOffset, counter);
  // The page count stays as valid as it was.
  if (valid) putBigEndian(header + kValidForOffset, counter);
  putBigEndian(header + kMarkOffset, 0);
  return ::pwrite(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) && ::fsync(fd) == 0;
}
