#include "platform/kdb/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/kdb/database_impl.h"

namespace {

// SQLite's file header: its 16-byte text, and the application number at
// byte 68 (big-endian), which the engine uses for nothing else.
constexpr char kHeaderText[] = "SQLite format 3";
constexpr int kMarkOffset = 68;
// The change counter, and the counter for which the version of the library
// that wrote the file last (the 4 bytes after it) is valid; the header's
// length.
constexpr int kChangeCounterOffset = 24;
constexpr int kValidForOffset = 92;
constexpr int kHeaderLength = 100;

uint32_t bigEndian(const unsigned char* at) {
  return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}
// The first bytes of SQLite's rollback journal.
constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// The first word of SQLite's write-ahead log, but for its last bit.
constexpr uint32_t kLogMagic = 0x377f0682;

}  // namespace

KdbResult Database::setFileMark(int32_t mark) {
  Impl& d = *impl_;
  if (!d.db) return KdbResult::NotOpen;
  if (d.readOnly) return KdbResult::ReadOnly;
  if (KdbResult r = d.ensureWritable(); r != 0) return r;
  d.headerWritten = true;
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


bool Database::isWriteAheadLog(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  unsigned char magic[4] = {};
  const ssize_t n = ::pread(fd, magic, sizeof magic, 0);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof magic) && (bigEndian(magic) & ~1u) == kLogMagic;
}

int32_t kdbDrawIdentity() {
  std::random_device random;
  std::uniform_int_distribution<int32_t> draw(1, std::numeric_limits<int32_t>::max());
  return draw(random);
}

bool Database::writeSeed(int fd, int32_t mark) {
  // Setting the identity and the mark makes the empty database's first
  // page, with its header: every journal of the file carries the identity.
  sqlite3* memory = nullptr;
  const std::string sql = "PRAGMA user_version=" + std::to_string(kdbDrawIdentity()) +
                          "; PRAGMA application_id=" + std::to_string(mark);
  bool written = sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
                 sqlite3_exec(memory, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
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

namespace {

// The database's identity in its header (SQLite's user version), which
// every copy of the first page in its journals and logs carries.
constexpr int kIdentityOffset = 60;
constexpr int kPageSizeOffset = 16;
// The format versions for writing and reading: 2 for a file kept with a
// write-ahead log.
constexpr int kWriteVersionOffset = 18;

bool validPageSize(uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// The database file's size and first page, read through SQLite's own file
// layer: closing a descriptor of our own would drop the locks that a
// connection of this process holds on the file.
struct DatabaseHead {
  int64_t size = 0;
  uint32_t pageSize = 0;            // the header's; 0 when the file has no SQLite header
  bool logged = false;              // the header asks for a write-ahead log
  std::vector<unsigned char> page;  // the whole first page; empty when the file is shorter
  uint32_t field(int offset) const { return bigEndian(page.data() + offset); }
};

bool readDatabaseHead(const char* path, DatabaseHead* head) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs) return false;
  std::vector<unsigned char> space(static_cast<size_t>(vfs->szOsFile));
  auto* file = reinterpret_cast<sqlite3_file*>(space.data());
  int flags = 0;
  if (vfs->xOpen(vfs, path, file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags) != SQLITE_OK) return false;
  sqlite3_int64 size = 0;
  bool read = file->pMethods->xFileSize(file, &size) == SQLITE_OK;
  head->size = size;
  unsigned char header[kHeaderLength] = {};
  if (read && size >= kHeaderLength && (read = file->pMethods->xRead(file, header, kHeaderLength, 0) == SQLITE_OK) &&
      std::memcmp(header, kHeaderText, sizeof kHeaderText) == 0) {
    head->logged = header[kWriteVersionOffset] == 2 || header[kWriteVersionOffset + 1] == 2;
    uint32_t pageSize = (uint32_t(header[kPageSizeOffset]) << 8) | header[kPageSizeOffset + 1];
    if (pageSize == 1) pageSize = 65536;
    if (validPageSize(pageSize)) {
      head->pageSize = pageSize;
      if (size >= pageSize) {
        head->page.resize(pageSize);
        read = file->pMethods->xRead(file, head->page.data(), static_cast<int>(pageSize), 0) == SQLITE_OK;
      }
    }
  }
  file->pMethods->xClose(file);
  return read;
}

}  // namespace

bool kdbUsesWriteAheadLog(const char* path) {
  struct stat st {};
  DatabaseHead head;
  return ::lstat((std::string(path) + "-wal").c_str(), &st) == 0 || (readDatabaseHead(path, &head) && head.logged);
}

namespace {

// Whether copy is the file's first page but for the fields that giving the
// file its identity changes (the identity, and what every commit writes:
// the change counter, and the library's version with the counter it is
// valid for): a copy taken before that transaction.
bool firstPageBeforeIdentity(const std::vector<unsigned char>& copy, const DatabaseHead& head) {
  auto same = [&](size_t from, size_t to) {
    return std::memcmp(copy.data() + from, head.page.data() + from, to - from) == 0;
  };
  return copy.size() == head.page.size() && same(0, kChangeCounterOffset) &&
         same(kChangeCounterOffset + 4, kIdentityOffset) && same(kIdentityOffset + 4, kValidForOffset) &&
         same(kValidForOffset + 8, copy.size());
}

// A file beside a database, opened to be read (its descriptor), or one of:
constexpr int kNothingBeside = -1;  // none, or an empty one: the engine finds nothing in it
constexpr int kRefusedBeside = -2;  // something that is no regular file, or cannot be read

int openBeside(const std::string& name, uint64_t* size) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return kNothingBeside;
  if (S_ISREG(st.st_mode) && st.st_size == 0) return kNothingBeside;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return kRefusedBeside;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

bool readAt(int fd, uint64_t size, uint64_t at, unsigned char* into, size_t length) {
  return at + length <= size && ::pread(fd, into, length, static_cast<off_t>(at)) == static_cast<ssize_t>(length);
}

// SQLite's rollback journal: each part of it starts with a header (the
// magic, its record count, a nonce, the file's page count when the
// transaction began, the sector size and the page size), padded to a
// sector, and goes on with records of a page number, the page as it was
// and a checksum (the nonce plus every 200th byte of the page).
constexpr int kJournalHeaderLength = 28;
constexpr uint32_t kUnsyncedCount = 0xffffffff;
// The page that holds SQLite's lock bytes, which no journal record names.
constexpr uint64_t kLockByte = 0x40000000;

// What rolling the journal back does to the file, as SQLite plays a hot
// journal: the size the file is brought to (when the first header is
// read), and the records it writes back.
struct Rollback {
  bool sized = false;
  uint64_t size = 0;
  uint32_t pageSize = 0;
  size_t records = 0;
  std::vector<uint64_t> firstPages;  // where the copies of the first page written back start
};

Rollback playedBack(int fd, uint64_t size, uint32_t filePageSize) {
  Rollback played;
  uint32_t sector = 0, pages = 0;
  uint64_t at = 0;
  for (bool first = true;; first = false) {
    // Each part starts at the sector after the previous one.
    const uint64_t header = first ? 0 : (at + sector - 1) / sector * sector;
    unsigned char head[kJournalHeaderLength] = {};
    if (!readAt(fd, size, header, head, sizeof head) || (!first && header + sector > size) ||
        std::memcmp(head, kJournalMagic, sizeof kJournalMagic) != 0)
      break;
    uint64_t count = bigEndian(head + 8);
    const uint32_t nonce = bigEndian(head + 12);
    if (first) {
      sector = bigEndian(head + 20);
      played.pageSize = bigEndian(head + 24) != 0 ? bigEndian(head + 24) : filePageSize;
      if (sector < 32 || sector > 65536 || (sector & (sector - 1)) != 0 || !validPageSize(played.pageSize)) break;
      pages = bigEndian(head + 16);
      played.sized = true;
      played.size = uint64_t(pages) * played.pageSize;
    }
    const uint32_t pageSize = played.pageSize;
    at = header + sector;
    if (count == kUnsyncedCount) count = size > sector ? (size - sector) / (uint64_t(pageSize) + 8) : 0;
    std::vector<unsigned char> page(pageSize);
    bool ended = false;
    for (uint64_t i = 0; i < count && !ended; ++i) {
      unsigned char number[4] = {}, sum[4] = {};
      const uint64_t record = at;
      // A record cut short ends the rollback, as does one SQLite takes for
      // the end of what was synced; one beyond the file as it was is skipped.
      ended = !readAt(fd, size, record, number, 4) || !readAt(fd, size, record + 4, page.data(), pageSize);
      if (ended) break;
      at += uint64_t(pageSize) + 8;
      const uint32_t pageNumber = bigEndian(number);
      ended = pageNumber == 0 || pageNumber == kLockByte / pageSize + 1;
      if (ended || pageNumber > pages) continue;
      uint32_t check = nonce;
      for (int64_t b = int64_t(pageSize) - 200; b > 0; b -= 200) check += page[size_t(b)];
      ended = !readAt(fd, size, at - 4, sum, 4) || check != bigEndian(sum);
      if (ended) break;
      ++played.records;
      if (pageNumber == 1) played.firstPages.push_back(record + 4);
    }
    if (ended) break;
  }
  return played;
}

}  // namespace

bool Database::journalFits(const char* path) {
  uint64_t size = 0;
  const int fd = openBeside(std::string(path) + "-journal", &size);
  if (fd < 0) return fd == kNothingBeside;
  bool fits = false;
  unsigned char start[sizeof kJournalMagic] = {};
  DatabaseHead head;
  if (!readAt(fd, size, 0, start, 1) || start[0] == 0) {
    fits = true;  // the engine takes a journal that starts with a zero for none
  } else if (readAt(fd, size, 0, start, sizeof start) && std::memcmp(start, kJournalMagic, sizeof start) == 0 &&
             readDatabaseHead(path, &head)) {
    const Rollback played = playedBack(fd, size, head.pageSize != 0 ? head.pageSize : 4096);
    // Whether the file keeps its size: SQLite writes no page to make it longer
    // by less than a page.
    const uint64_t fileSize = static_cast<uint64_t>(head.size);
    const bool sizeKept = !played.sized || played.size == fileSize ||
                          (played.size > fileSize && played.size < fileSize + played.pageSize);
    if (played.records == 0 && sizeKept) {
      fits = true;  // it changes nothing
    } else if (!head.page.empty() && played.pageSize == head.pageSize && !played.firstPages.empty()) {
      // Every transaction journals the first page, with the identity; the
      // file's change counter is the copy's, or one more once the
      // transaction wrote the file's first page.
      fits = true;
      std::vector<unsigned char> copy(played.pageSize);
      for (const uint64_t at : played.firstPages) {
        if (!readAt(fd, size, at, copy.data(), copy.size())) {
          fits = false;
          break;
        }
        const uint32_t identity = bigEndian(copy.data() + kIdentityOffset);
        const uint32_t counted = head.field(kChangeCounterOffset) - bigEndian(copy.data() + kChangeCounterOffset);
        // A copy without an identity is of the transaction that gave the
        // file its own, which changes nothing else.
        fits = counted <= 1 && (identity != 0 ? identity == head.field(kIdentityOffset)
                                              : played.records == 1 && sizeKept && firstPageBeforeIdentity(copy, head));
        if (!fits) break;
      }
    }
  }
  ::close(fd);
  return fits;
}

namespace {

// SQLite's write-ahead log: a header (the magic, whose last bit tells the
// byte order of the checksums, the format version, the page size, the
// checkpoint count, two salts and the header's checksum), then frames of a
// header (the page number, the file's page count after a commit or 0, the
// salts, the checksum of everything before it) and a page. SQLite reads the
// frames up to the first that does not check and uses those up to the last
// commit among them.
constexpr int kLogHeaderLength = 32;
constexpr int kFrameHeaderLength = 24;
constexpr uint32_t kLogVersion = 3007000;

void logChecksum(bool bigEndianWords, const unsigned char* bytes, size_t length, uint32_t sum[2]) {
  auto word = [&](size_t at) {
    const unsigned char* b = bytes + at;
    return bigEndianWords ? bigEndian(b) : (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
  };
  for (size_t i = 0; i + 8 <= length; i += 8) {
    sum[0] += word(i) + sum[1];
    sum[1] += word(i + 4) + sum[0];
  }
}

struct LogFrame {
  uint32_t pageNumber = 0;
  bool commit = false;
  uint64_t pageAt = 0;
};

// The frames SQLite uses; the log's page size in *pageSize.
std::vector<LogFrame> committedFrames(int fd, uint64_t size, uint32_t* pageSize) {
  std::vector<LogFrame> frames;
  unsigned char header[kLogHeaderLength] = {};
  if (!readAt(fd, size, 0, header, sizeof header)) return frames;
  const bool bigEndianWords = (bigEndian(header) & 1) != 0;
  *pageSize = bigEndian(header + 8);
  uint32_t sum[2] = {0, 0};
  logChecksum(bigEndianWords, header, 24, sum);
  // A log whose header does not check holds nothing; one of another format
  // version is refused by the engine.
  if (!validPageSize(*pageSize) || sum[0] != bigEndian(header + 24) || sum[1] != bigEndian(header + 28) ||
      bigEndian(header + 4) != kLogVersion)
    return frames;
  std::vector<unsigned char> page(*pageSize);
  size_t committed = 0;
  for (uint64_t at = kLogHeaderLength; at + kFrameHeaderLength + *pageSize <= size;
       at += kFrameHeaderLength + *pageSize) {
    unsigned char frame[kFrameHeaderLength] = {};
    if (!readAt(fd, size, at, frame, sizeof frame) || !readAt(fd, size, at + sizeof frame, page.data(), page.size()))
      break;
    if (std::memcmp(frame + 8, header + 16, 8) != 0 || bigEndian(frame) == 0) break;
    logChecksum(bigEndianWords, frame, 8, sum);
    logChecksum(bigEndianWords, page.data(), page.size(), sum);
    if (sum[0] != bigEndian(frame + 16) || sum[1] != bigEndian(frame + 20)) break;
    frames.push_back({bigEndian(frame), bigEndian(frame + 4) != 0, at + sizeof frame});
    if (frames.back().commit) committed = frames.size();
  }
  frames.resize(committed);
  return frames;
}

}  // namespace

bool Database::writeAheadLogFits(const char* path) {
  uint64_t size = 0;
  const int fd = openBeside(std::string(path) + "-wal", &size);
  if (fd < 0) return fd == kNothingBeside;
  unsigned char magic[4] = {};
  uint32_t pageSize = 0;
  DatabaseHead head;
  bool fits = false;
  if (!readAt(fd, size, 0, magic, sizeof magic) || (bigEndian(magic) & ~1u) != kLogMagic) {
    fits = false;  // no log: the engine would take it for one and remove it
  } else if (const std::vector<LogFrame> frames = committedFrames(fd, size, &pageSize); frames.empty()) {
    fits = true;  // nothing in it is used
  } else if (!readDatabaseHead(path, &head)) {
    fits = false;
  } else if (head.size == 0) {
    fits = true;  // the engine removes a log beside a file of no pages
  } else if (!head.page.empty() && pageSize == head.pageSize) {
    // Every transaction writes the first page, with the identity.
    uint32_t identity = head.field(kIdentityOffset);
    std::vector<unsigned char> copy(pageSize);
    bool found = false;
    fits = true;
    for (size_t i = 0; fits && i < frames.size(); ++i) {
      if (frames[i].pageNumber != 1) continue;
      fits = readAt(fd, size, frames[i].pageAt, copy.data(), copy.size());
      const uint32_t bears = fits ? bigEndian(copy.data() + kIdentityOffset) : 0;
      if (identity == 0) {
        // The file has its identity from the transaction that gave it,
        // alone in its commit and changing nothing else.
        fits = fits && bears != 0 && frames[i].commit && (i == 0 || frames[i - 1].commit) &&
               firstPageBeforeIdentity(copy, head);
        identity = bears;
      } else {
        fits = fits && bears == identity;
      }
      found = true;
    }
    fits = fits && found;
  }
  ::close(fd);
  return fits;
}
