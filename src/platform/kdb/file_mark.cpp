#include "platform/kdb/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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

namespace {

// SQLite's rollback journal: each part of it starts with a header (the
// magic, its record count, a nonce, the file's page count when the
// transaction began, the sector size and the page size), padded to a
// sector, and goes on with records of a page number, the page as it was
// and a checksum.
constexpr int kJournalHeaderLength = 28;
constexpr uint32_t kUnsyncedCount = 0xffffffff;
// The database's identity in its header, which the first page's copy in
// each of its journals carries.
constexpr int kIdentityOffset = 60;
constexpr int kPageSizeOffset = 16;
constexpr int kPageCountOffset = 28;

// The first bytes of the database file at path, read through SQLite's own
// file layer: closing a descriptor of our own would drop the locks that a
// connection of this process holds on the file.
bool readDatabaseHeader(const char* path, unsigned char* header, int length, bool* whole) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs) return false;
  std::vector<unsigned char> space(static_cast<size_t>(vfs->szOsFile));
  auto* file = reinterpret_cast<sqlite3_file*>(space.data());
  int flags = 0;
  if (vfs->xOpen(vfs, path, file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags) != SQLITE_OK) {
    return false;
  }
  const int rc = file->pMethods->xRead(file, header, length, 0);
  file->pMethods->xClose(file);
  *whole = rc == SQLITE_OK;
  return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ;
}

}  // namespace

bool Database::journalFits(const char* path) {
  const std::string name = std::string(path) + "-journal";
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return true;
  if (S_ISREG(st.st_mode) && st.st_size == 0) return true;  // nothing the engine would play
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  auto readAt = [&](uint64_t at, unsigned char* into, size_t length) {
    return at + length <= size && ::pread(fd, into, length, static_cast<off_t>(at)) == static_cast<ssize_t>(length);
  };
  unsigned char first[kJournalHeaderLength] = {};
  bool fits = false;
  if (!readAt(0, first, 1) || first[0] == 0) {
    fits = true;  // the engine takes a journal that starts with a zero for none
  } else if (readAt(0, first, sizeof first) && std::memcmp(first, kJournalMagic, sizeof kJournalMagic) == 0) {
    const uint32_t pages = bigEndian(first + 16), sector = bigEndian(first + 20), pageSize = bigEndian(first + 24);
    unsigned char header[kHeaderLength] = {};
    bool whole = false;
    const bool read = readDatabaseHeader(path, header, kHeaderLength, &whole);
    uint32_t filePageSize = (uint32_t(header[kPageSizeOffset]) << 8) | header[kPageSizeOffset + 1];
    if (filePageSize == 1) filePageSize = 65536;
    const bool sane = sector >= 32 && sector <= 65536 && (sector & (sector - 1)) == 0 && pageSize >= 512 &&
                      pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    if (!read || !sane) {
      fits = false;
    } else if (!whole || std::memcmp(header, kHeaderText, sizeof kHeaderText) != 0) {
      fits = pages == 0;  // a file with no page yet: the journal of its first transaction
    } else if (pageSize == filePageSize) {
      // The first page's copy, in whichever part of the journal holds it.
      const uint64_t recordLength = uint64_t(pageSize) + 8;
      bool found = false;
      unsigned char identity[4] = {};
      uint64_t part = 0;
      unsigned char head[kJournalHeaderLength] = {};
      for (int parts = 0; !found && parts < 100000 && readAt(part, head, sizeof head) &&
                          std::memcmp(head, kJournalMagic, sizeof kJournalMagic) == 0;
           ++parts) {
        const uint64_t start = part + sector;
        uint64_t records = bigEndian(head + 8);
        if (records == 0 || records == kUnsyncedCount) records = size > start ? (size - start) / recordLength : 0;
        for (uint64_t i = 0; !found && i < records; ++i) {
          unsigned char number[4] = {};
          if (!readAt(start + i * recordLength, number, sizeof number)) break;
          found = bigEndian(number) == 1 && readAt(start + i * recordLength + 4 + kIdentityOffset, identity, 4);
        }
        part = (start + records * recordLength + sector - 1) / sector * sector;
      }
      // A copy without an identity is of a file from before identities, or
      // of the transaction that gave the file its own.
      if (found) fits = bigEndian(identity) == bigEndian(header + kIdentityOffset) || bigEndian(identity) == 0;
      // Without it the first page is as it was when the transaction began.
      else fits = pages == bigEndian(header + kPageCountOffset);
    }
  }
  ::close(fd);
  return fits;
}
