/*
 * Turns engine result codes into what callers report: an SQL-style number, a fixed text, or an
 * exception carrying both code and message. Page cache results are first mapped to engine codes,
 * so they get the same numbers and texts.
 */
#include "platform/kdb/kdb_result.h"

int32_t KdbResult::SQLCode() const {
  switch (value_) {
    case Success: return 0;
    case NoRow: case EndOfIteration: return 100;
    case DuplicateKey: return -803;
    // The one warning needs its own case to stay positive (30 gives 1030); the default would
    // negate it.
    case TextTruncated: return 1000 + value_;
    // IndexOutOfRange (8) gives -1008; a value already negative passes through unchanged.
    default: return value_ > 0 ? -(1000 + value_) : value_;
  }
}

const char* KdbResult::whatIsError() const {
  // Alias enumerators such as attributeNotInEntity share a value with a case here, so adding them
  // would be a duplicate label.
  switch (value_) {
    case Success: return "success";
    case NoRow: return "no such row";
    case EndOfIteration: return "end of iteration";
    case DuplicateKey: return "duplicate key";
    case InvalidHandle: return "handle of another or a closed database, or of a wrong entity";
    case WrongType: return "value of the wrong type";
    case UnknownName: return "unknown entity, attribute or key";
    case NullReference: return "Access made to null instance";
    case IndexOutOfRange: return "index out of range";
    case ReadOnly: return "database opened read only";
    case NotOpen: return "no database open";
    case EngineError: return "database file error";
    case PageError: return "page cache error";
    case BadArgument: return "bad argument";
    case NoMemory: return "out of memory";
    case TextTruncated: return "value truncated";
    case NotEngineFile: return "probably not a kdf file";
    case DamagedFile: return "file damaged or truncated";
    case CannotOpen: return "file cannot be opened";
    case OtherPlatform: return "file doesn't match requested version or platform";
    default: return "unknown engine result";
  }
}

KdbResult cacheResult(CacheFile*, KdfResult result) {
  switch (result) {
    case KdfSuccess: return KdbResult::Success;
    case KdfNoSuchPage: return KdbResult::NullReference;
    case KdfBadSize: return KdbResult::IndexOutOfRange;
    case KdfNoMemory: return KdbResult::NoMemory;
    case KdfReadOnly: return KdbResult::ReadOnly;
    case KdfNotOpen: return KdbResult::NotOpen;
    case KdfDamaged: return KdbResult::DamagedFile;
    default: return KdbResult::PageError;
  }
}

// Reads the parameter, not result_, because the base is constructed before the member.
KdbException::KdbException(KdbResult result, const std::string& what)
    : std::runtime_error(what.empty() ? result.whatIsError() : what), result_(result) {}
