/*
 * Holds a single pending failure for tests: arming fills one process-wide slot, and the first
 * matching check empties it and returns or throws its value.
 */
#include <cstring>
#include <string>

#include "platform/kdb/database.h"

namespace {

struct Faults {
  bool armed = false;
  int32_t value = 0;
  bool throws = false;
  std::string operation;  // empty: any operation
};
// Not guarded by a lock; arming again replaces a fault that has not fired yet.
Faults faults;

void arm(int32_t value, const char* operation, bool throws) {
  faults.armed = true;
  faults.value = value;
  faults.throws = throws;
  faults.operation = operation ? operation : "";
}

}  // namespace

void KdbFaultInjector::failNext(int32_t value, const char* operation) { arm(value, operation, false); }
void KdbFaultInjector::throwNext(int32_t value, const char* operation) { arm(value, operation, true); }
void KdbFaultInjector::reset() { faults = Faults(); }
bool KdbFaultInjector::armed() { return faults.armed; }

int32_t KdbFaultInjector::check(const char* operation) {
  if (!faults.armed) return 0;
  // Another operation's check leaves the fault armed for the one it names.
  if (!faults.operation.empty() && faults.operation != operation) return 0;
  Faults due = faults;
  // Disarmed before the throw, so that the fault fires once even when it leaves by exception.
  faults = Faults();
  if (due.throws) throw KdbException(KdbResult(due.value), std::string("injected failure of ") + operation);
  return due.value;
}
