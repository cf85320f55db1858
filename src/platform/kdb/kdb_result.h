#pragma once
// Results of the database engine and the exception an engine call may throw.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/kdb/cache_file.h"

class KdbResult {
 public:
  enum Value : int32_t {
    Success = 0,
    NoRow = 1,
    EndOfIteration = 2,
    DuplicateKey = 3,
    InvalidHandle = 4,     // a handle of no database, a removed row or a wrong entity
    WrongType = 5,         // the value's type does not fit the attribute
    UnknownName = 6,       // no such entity, attribute or key
    NullReference = 7,     // a null reference or a missing array
    IndexOutOfRange = 8,
    ReadOnly = 9,          // a write to a file opened for inspection
    NotOpen = 10,          // no database open
    EngineError = 11,      // SQLite failed
    PageError = 12,        // the page cache failed
    BadArgument = 13,
    NoMemory = 23,
    TextTruncated = 30,    // a warning: the value was cut to fit
    NotEngineFile = 42,    // the file is not an engine file
    DamagedFile = 46,      // truncated or damaged
    CannotOpen = 52,       // missing, unreadable, or locked by another writer
    OtherPlatform = 54,    // written by another platform or engine version
    attributeNotInEntity = UnknownName,
    invalidAttributeValue = BadArgument,
  };

  constexpr KdbResult(int32_t value = Success) : value_(value) {}
  constexpr int32_t value() const { return value_; }
  constexpr operator int32_t() const { return value_; }

  // 0 success, 100 no row or end, -803 duplicate key, negative for errors,
  // positive for warnings.
  int32_t SQLCode() const;
  // A short text naming the result.
  const char* whatIsError() const;

 private:
  int32_t value_;
};

// Turns a result of the page layer into an engine result; file is the cache
// that gave it (may be null).
KdbResult cacheResult(CacheFile* file, KdfResult result);

class KdbException : public std::runtime_error {
 public:
  explicit KdbException(KdbResult result, const std::string& what = {});
  KdbResult result() const { return result_; }

 private:
  KdbResult result_;
};
