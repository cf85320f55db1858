/*
 * Keeps one shared list of event number, callback and user data, and calls the entries whose
 * number equals a record's first word. Adding and removing compare all three fields, so a removal
 * must pass the same data pointer as the registration did.
 */
#include "sgm/db/event_notify.h"

#include <algorithm>
#include <vector>

namespace {

struct Listener {
  int32_t event;
  DbEventCallback callback;
  void* userData;
  bool operator==(const Listener&) const = default;
};

struct Events {
  std::vector<Listener> listeners;
};
Events events;

}  // namespace

void DbEventNotify(const int32_t* record) {
  if (!record) return;
  // A copy, so that a callback may add or remove listeners.
  const std::vector<Listener> now = events.listeners;
  // The walk is over the copy, so a listener removed by an earlier callback still gets this
  // record.
  for (const Listener& l : now)
    if (l.event == record[0]) l.callback(record, l.userData);
}

void DbEventAddCallback(int32_t event, DbEventCallback callback, void* userData) {
  const Listener l{event, callback, userData};
  if (callback && std::find(events.listeners.begin(), events.listeners.end(), l) == events.listeners.end())
    events.listeners.push_back(l);
}

void DbEventRemoveCallback(int32_t event, DbEventCallback callback, void* userData) {
  std::erase(events.listeners, Listener{event, callback, userData});
}
