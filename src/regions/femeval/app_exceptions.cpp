/*
 * Builds the exceptions that carry a failed status or check, with its message parameters, up to an
 * entry point such as AppEntryCall. The throw helpers turn a database status into RegnDbException
 * or LbcDbException, which report to standard error while being constructed, before any handler
 * runs. Region and Load/BC classes fill params_, the message their forwardMessage posts, whereas
 * AppStdException fills the base message. Integers and strings go to separate lists, so order
 * counts within a kind of parameter, not between kinds.
 */
#include "regions/femeval/app_exceptions.h"

#include <cstdio>

#include "db/fa/lbc/lbc.h"

namespace {

constexpr int32_t kRegnScanEnd = 13000213;
constexpr int32_t kLbcScanEnd = 13000117;

// Names the failed database function and its caller on standard error.
void reportDbCall(const char* function, int32_t status, const char* file, int32_t line) {
  if (!file || !function) return;
  std::fprintf(stderr, "The database function %s returned status %d.\nThe call was made from %s at line %d.\n",
               function, status, file, line);
}

// The Load/BC's name, or "******" when it cannot be read.
std::string lbcName(int32_t lbcId) {
  char name[kDbLbcNameLength + 1] = {};
  return DbGetLbcName(lbcId, name) == 0 ? std::string(name) : std::string("******");
}

}  // namespace

// A handled exception keeps its code for code() but gives its message code 0: RegnNodeOnSurfExcept
// with status 7 makes AppEntryCall return 7 and post nothing.
AppException::AppException(int32_t code, int32_t handled)
    : handled_(handled), code_(code), message_(handled ? 0 : code) {}

int32_t AppException::forwardMessage(int32_t type, int32_t applicationBase) {
  return handled_ ? kAppMessageNothingShown : message_.post(type, applicationBase);
}

void AppException::toText(int32_t type, int32_t applicationBase, int32_t channel) const {
  if (!handled_) message_.toText(type, applicationBase, channel);
}

// Needs no test of handled_: the message of a handled exception has code 0, which AppMessage turns
// into an empty string.
std::string AppException::toString(int32_t type, int32_t applicationBase) const {
  return message_.toString(type, applicationBase);
}

AppStdException::AppStdException(const std::exception& caught, const char* file, int32_t line, int32_t code)
    : AppException(code, 0) {
  baseMessage().addString(caught.what());
  // AppEntryCall passes a null file, so from there the text goes into the message and no line is
  // written here.
  if (file) std::fprintf(stderr, "std::exception from %s at line %d - %s\n", file, line, caught.what());
}

RegnDbCountExcept::RegnDbCountExcept(const char* countName, const char* iterName, int32_t code)
    : RegnException(code, 0) {
  params_.addString(countName);
  params_.addString(iterName);
}

RegnArrayTooSmallExcept::RegnArrayTooSmallExcept(const char* operation, int32_t capacity, int32_t required,
                                                 int32_t code)
    : RegnException(code, 0) {
  params_.addString(operation);
  params_.addInt(capacity);
  params_.addInt(required);
}

RegnMemAllocExcept::RegnMemAllocExcept(int32_t bytes, int32_t code) : RegnException(code, 0), requestedSize_(bytes) {
  params_.addInt(bytes);
}

RegnBadAllocExcept::RegnBadAllocExcept(const char* file, int32_t line, int32_t code) : RegnException(code, 0) {
  if (file)
    std::fprintf(stderr, "Bad memory allocation from %s at line %d.\n", file, line);
  else
    std::fprintf(stderr, "Bad memory allocation.\n");
}

RegnDbException::RegnDbException(int32_t status, const char* file, int32_t line, const char* function, int32_t code)
    : RegnException(code, 0) {
  reportDbCall(function, status, file, line);
  // The status serves as a message code here just to get its text; the exception's own code stays
  // the one passed in, with the status as its first integer.
  std::fprintf(stderr, "%s\n", RegnMessage(status).toString(4, kRegnApplicationBase).c_str());
  params_.addInt(status);
}

RegnUnassocNodesGeoExcept::RegnUnassocNodesGeoExcept(int32_t kind, int32_t code) : RegnException(code, 0) {
  params_.addInt(kind);
}

RegnInvalidElemIdExcept::RegnInvalidElemIdExcept(int32_t elementId, int32_t code) : RegnException(code, 0) {
  params_.addInt(elementId);
}

LbcDbException::LbcDbException(int32_t status, const char* file, int32_t line, const char* function)
    : LbcException(status, 0) {
  // The status is already the exception's code, so no parameter repeats it.
  reportDbCall(function, status, file, line);
}

LbcInvalidAppRegionIdExcept::LbcInvalidAppRegionIdExcept(int32_t lbcId, int32_t regionId, int32_t code)
    : LbcException(code, 0) {
  params_.addInt(regionId);
  params_.addString(lbcName(lbcId));
}

LbcInvalidGeoTypeExcept::LbcInvalidGeoTypeExcept(int32_t lbcId, int32_t geoType, int32_t code)
    : LbcException(code, 0) {
  params_.addInt(geoType);
  params_.addString(lbcName(lbcId));
}

LbcInvalidFemTypeExcept::LbcInvalidFemTypeExcept(int32_t lbcId, int32_t firstType, int32_t secondType, int32_t code)
    : LbcException(code, 0) {
  params_.addInt(firstType);
  params_.addInt(secondType);
  params_.addString(lbcName(lbcId));
}

void RegnThrowDbStatus(int32_t status, const char* function, const char* file, int32_t line) {
  if (status != 0) throw RegnDbException(status, file, line, function, kRegnDbCode);
}

void RegnThrowDbStatusEnd(int32_t status, const char* function, const char* file, int32_t line) {
  // The end of a scan returns normally, as 0 does, so the caller still has to test the status to
  // tell them apart. The Load/BC end, 13000117, throws here.
  if (status != kRegnScanEnd) RegnThrowDbStatus(status, function, file, line);
}

void LbcThrowDbStatus(int32_t status, const char* function, const char* file, int32_t line) {
  if (status != 0) throw LbcDbException(status, file, line, function);
}

void LbcThrowDbStatusEnd(int32_t status, const char* function, const char* file, int32_t line) {
  if (status != kLbcScanEnd) LbcThrowDbStatus(status, function, file, line);
}
