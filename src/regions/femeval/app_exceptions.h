#pragma once
// Failures of the region and Load/BC code: thrown as exceptions of the
// AppException family, each with its status and the parameters of its
// message, and turned back into a posted message and a status by every
// entry point that procedural code calls (AppEntryCall).
#include <cstdint>
#include <exception>
#include <string>

#include "regions/femeval/app_messages.h"

inline constexpr int32_t kAppStdExceptionCode = 16000003;
inline constexpr int32_t kRegnBadAllocCode = 67001002;
inline constexpr int32_t kRegnMemAllocCode = 67001003;
inline constexpr int32_t kRegnUnassocNodesGeoCode = 67001009;
inline constexpr int32_t kRegnInvalidElemIdCode = 67001011;
inline constexpr int32_t kRegnArrayTooSmallCode = 67001014;
inline constexpr int32_t kRegnDbCountCode = 67001015;
inline constexpr int32_t kRegnDbCode = 67001029;
inline constexpr int32_t kLbcInvalidAppRegionIdCode = 26002146;
inline constexpr int32_t kLbcInvalidGeoTypeCode = 26006011;
inline constexpr int32_t kLbcInvalidFemTypeCode = 26006025;
inline constexpr int32_t kLbcApplicationBase = 26000000;
inline constexpr int32_t kRegnApplicationBase = 67000000;

// A handled exception has been reported where it arose (or is a signal):
// it posts nothing.
class AppException {
 public:
  AppException(int32_t code, int32_t handled);
  virtual ~AppException() = default;

  virtual int32_t code() const { return code_; }
  virtual int32_t isHandled() const { return handled_; }
  // 4 when handled, else the result of posting the message.
  virtual int32_t forwardMessage(int32_t type, int32_t applicationBase);
  virtual void toText(int32_t type, int32_t applicationBase, int32_t channel) const;
  virtual std::string toString(int32_t type, int32_t applicationBase) const;

 protected:
  AppMessage& baseMessage() { return message_; }

 private:
  int32_t handled_;
  int32_t code_;
  AppMessage message_;
};

// The region and Load/BC families post a second message that holds the
// parameters (code 0, so nothing, when handled).
template <class Params>
class AppParamsException : public AppException {
 public:
  int32_t forwardMessage(int32_t type, int32_t applicationBase) override {
    return params_.post(type, applicationBase);
  }
  const Params& params() const { return params_; }

 protected:
  AppParamsException(int32_t code, int32_t handled) : AppException(code, handled), params_(handled ? 0 : code) {}
  Params params_;
};

class RegnException : public AppParamsException<RegnMessage> {
 protected:
  using AppParamsException::AppParamsException;
};

class LbcException : public AppParamsException<LbcMessage> {
 protected:
  using AppParamsException::AppParamsException;
};

// A standard exception caught at an entry point; with a file given, a line
// on standard error names where.
class AppStdException : public AppException {
 public:
  AppStdException(const std::exception& caught, const char* file, int32_t line, int32_t code);
};

class RegnDbCountExcept : public RegnException {
 public:
  RegnDbCountExcept(const char* countName, const char* iterName, int32_t code);
};

class RegnLenAreaVolExcept : public RegnException {
 public:
  explicit RegnLenAreaVolExcept(int32_t code) : RegnException(code, 1) {}
};

class RegnArrayTooSmallExcept : public RegnException {
 public:
  RegnArrayTooSmallExcept(const char* operation, int32_t capacity, int32_t required, int32_t code);
};

class RegnMemAllocExcept : public RegnException {
 public:
  RegnMemAllocExcept(int32_t bytes, int32_t code);
  int32_t requestedSize() const { return requestedSize_; }

 private:
  int32_t requestedSize_;
};

class RegnBadAllocExcept : public RegnException {
 public:
  RegnBadAllocExcept(const char* file, int32_t line, int32_t code);
};

// Writes the database report to standard error.
class RegnDbException : public RegnException {
 public:
  RegnDbException(int32_t status, const char* file, int32_t line, const char* function, int32_t code);
};

class RegnNodeOnSurfExcept : public RegnException {
 public:
  explicit RegnNodeOnSurfExcept(int32_t status) : RegnException(status, 1) {}
};

class RegnNodeOnCurveExcept : public RegnException {
 public:
  explicit RegnNodeOnCurveExcept(int32_t status) : RegnException(status, 1) {}
};

class RegnUnassocNodesGeoExcept : public RegnException {
 public:
  RegnUnassocNodesGeoExcept(int32_t kind, int32_t code);
};

class RegnInvalidElemIdExcept : public RegnException {
 public:
  RegnInvalidElemIdExcept(int32_t elementId, int32_t code);
};

// The failing database status is the code; writes the database report.
class LbcDbException : public LbcException {
 public:
  LbcDbException(int32_t status, const char* file, int32_t line, const char* function);
};

class LbcInvalidAppRegionIdExcept : public LbcException {
 public:
  LbcInvalidAppRegionIdExcept(int32_t lbcId, int32_t regionId, int32_t code);
};

class LbcInvalidGeoTypeExcept : public LbcException {
 public:
  LbcInvalidGeoTypeExcept(int32_t lbcId, int32_t geoType, int32_t code);
};

class LbcInvalidFemTypeExcept : public LbcException {
 public:
  LbcInvalidFemTypeExcept(int32_t lbcId, int32_t firstType, int32_t secondType, int32_t code);
};

// Throw on a non-zero status; the End forms also pass the end of a scan
// (13000213 for regions, 13000117 for Load/BCs).
void RegnThrowDbStatus(int32_t status, const char* function, const char* file, int32_t line);
void RegnThrowDbStatusEnd(int32_t status, const char* function, const char* file, int32_t line);
void LbcThrowDbStatus(int32_t status, const char* function, const char* file, int32_t line);
void LbcThrowDbStatusEnd(int32_t status, const char* function, const char* file, int32_t line);

// Runs body as an entry point that procedural code calls: 0 on success;
// an exception of the family posts its message (type 4) under the
// application base and gives its code; any other exception posts 16000003
// with its text and gives 16000003. Nothing escapes.
template <class Body>
int32_t AppEntryCall(int32_t applicationBase, Body&& body) {
  try {
    body();
    return 0;
  } catch (AppException& e) {
    e.forwardMessage(4, applicationBase);
    return e.code();
  } catch (const std::exception& e) {
    AppStdException failure(e, nullptr, 0, kAppStdExceptionCode);
    failure.forwardMessage(4, applicationBase);
    return kAppStdExceptionCode;
  } catch (...) {
    AppStdException failure(std::exception(), nullptr, 0, kAppStdExceptionCode);
    failure.forwardMessage(4, applicationBase);
    return kAppStdExceptionCode;
  }
}
