#include "platform/kdb/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/kdb/database_impl.h"

namespace {

// SQLite's file header: its 16-byte text, and the application number at
// byte 68 (big-endian), which the engine uses for nothing else.
constexpr char kHeaderText[] = "SQLite format 3";
constexpr int kMarkOffset = 68;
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
  const uint32_t mark = (uint32_t(header[kMarkOffset]) << 24) | (uint32_t(header[kMarkOffset + 1]) << 16) |
                        (uint32_t(header[kMarkOffset + 2]) << 8) | uint32_t(header[kMarkOffset + 3]);
  return static_cast<int32_t>(mark);
}

bool Database::isJournal(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  unsigned char magic[sizeof kJournalMagic] = {};
  const ssize_t n = ::pread(fd, magic, sizeof magic, 0);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof magic) && std::memcmp(magic, kJournalMagic, sizeof magic) == 0;
}
