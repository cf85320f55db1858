#pragma once
// How often the sets of a deck name each member. The solver's sets keep
// every naming (an id twice on a line, ranges that overlap, a set named
// twice or two sets that share a member); the deck's sets hold each member
// once, and this log keeps what the namings add, in the order they came,
// so that a set named again costs one entry rather than its members.

#include "deck_reader/deck.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace deck {

class SetNamings
{
public:
    // A member the set holds already, named again on one of its own lines.
    void Repeat(int set, int32_t id);
    // A set names another (never itself): Naming before it takes the
    // other's new members into its ids, Named after, with what Naming gave.
    size_t Naming(int set, int other, const std::vector<Set>& sets);
    void Named(int set, int other, size_t prefix, const std::vector<Set>& sets);
    // The set's members named more than once, by rising id, with how often;
    // empty when each is named once. Before any member leaves the sets.
    // Each member and naming it goes through counts in read; false, and
    // nothing more is read, once read passes limit.
    bool Repeats(int set, const std::vector<Set>& sets, std::vector<std::pair<int32_t, double>>& repeats,
                 int64_t& read, int64_t limit);

private:
    // What a set gained in turn: members named on its own lines (the ids
    // it took, then those it held already), or a naming of another set,
    // as it stood then, some times over.
    struct Event
    {
        size_t seq = 0;           // over all sets' events, in the deck's order
        int other = -1;           // -1: the set's own lines
        size_t prefix = 0;        // the other's events that it held then
        double times = 0;
        size_t idsBegin = 0, idsEnd = 0, repeatsBegin = 0, repeatsEnd = 0;
        double total = 0;         // members counted with repeats, to here
    };
    struct Log
    {
        std::vector<Event> events;
        std::vector<int32_t> repeated;  // members named again directly, in turn
        size_t ids = 0, repeats = 0;    // what the events hold of both
        size_t taken = 0;               // events that another set has named
    };
    std::vector<Log> logs_;
    size_t seq_ = 0;

    Log& LogOf(int set);
    // Makes what the set's own lines gave since its last event an event.
    void Close(int set, const std::vector<Set>& sets);
    double TotalAt(int set, size_t prefix) const;
};

} // namespace deck
