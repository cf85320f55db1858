/*
 * Records each set's growth as a list of events and works the member counts out only on request.
 * Repeat collects ids named again; Naming turns pending lines of both sets into events through
 * Close and returns how many events the named set has; Named then logs the naming with that
 * number. Repeats walks the events from newest to oldest and spreads weights down through the
 * named sets. All events share one sequence counter, and that walk depends on it.
 */
#include "deck_reader/set_namings.h"

#include <algorithm>
#include <map>
#include <queue>
#include <unordered_map>

namespace deck {

SetNamings::Log& SetNamings::LogOf(int set)
{
    // Growing moves the logs, so a reference from an earlier call does not outlive this one.
    // Naming closes both sets before it takes its reference.
    if (static_cast<size_t>(set) >= logs_.size())
        logs_.resize(static_cast<size_t>(set) + 1);
    return logs_[static_cast<size_t>(set)];
}

void SetNamings::Repeat(int set, int32_t id)
{
    LogOf(set).repeated.push_back(id);
}

// Running totals are doubles because namings multiply: a chain of sets that each name the one
// before twice doubles the total at every link.
double SetNamings::TotalAt(int set, size_t prefix) const
{
    return prefix == 0 ? 0.0 : logs_[static_cast<size_t>(set)].events[prefix - 1].total;
}

void SetNamings::Close(int set, const std::vector<Set>& sets)
{
    Log& log = LogOf(set);
    const size_t ids = sets[static_cast<size_t>(set)].ids.size();
    // Nothing new since the last event, so no empty event is made.
    if (ids == log.ids && log.repeated.size() == log.repeats)
        return;
    Event event;
    event.seq = seq_++;
    event.idsBegin = log.ids;
    event.idsEnd = ids;
    event.repeatsBegin = log.repeats;
    event.repeatsEnd = log.repeated.size();
    // With a total of 3 so far, two new ids and one repeat give 6.
    event.total = TotalAt(set, log.events.size()) + static_cast<double>(ids - log.ids) +
                  static_cast<double>(log.repeated.size() - log.repeats);
    log.events.push_back(event);
    log.ids = ids;
    log.repeats = log.repeated.size();
}

size_t SetNamings::Naming(int set, int other, const std::vector<Set>& sets)
{
    Close(set, sets);
    Close(other, sets);
    Log& named = logs_[static_cast<size_t>(other)];
    named.taken = named.events.size();
    return named.taken;
}

void SetNamings::Named(int set, int other, size_t prefix, const std::vector<Set>& sets)
{
    Log& log = LogOf(set);
    const double added = TotalAt(other, prefix);
    // A naming joins the last one only while no set holds that yet: the
    // solver's set that named this one keeps what it was then.
    Event* last = log.events.size() > log.taken ? &log.events.back() : nullptr;
    // Two namings in a row of an unchanged set with 4 members stay one event with times 2, adding
    // 8 to the total.
    if (last && last->other == other && last->prefix == prefix)
    {
        last->times += 1;
        last->total += added;
    }
    else
    {
        Event event;
        event.seq = seq_++;
        event.other = other;
        event.prefix = prefix;
        event.times = 1;
        event.total = TotalAt(set, log.events.size()) + added;
        log.events.push_back(event);
    }
    // The members the naming took are its own, not the set's lines'.
    log.ids = sets[static_cast<size_t>(set)].ids.size();
}

bool SetNamings::Repeats(int set, const std::vector<Set>& sets, std::vector<std::pair<int32_t, double>>& repeats,
                         int64_t& read, int64_t limit)
{
    repeats.clear();
    Close(set, sets);
    const Log& log = logs_[static_cast<size_t>(set)];
    const std::vector<int32_t>& ids = sets[static_cast<size_t>(set)].ids;
    // A total no larger than the member count means no member was named twice, so the walk is
    // skipped.
    if (log.events.empty() || TotalAt(set, log.events.size()) <= static_cast<double>(ids.size()))
        return true;
    // The sets' events from the last back, each event of a set weighed by
    // how often the prefixes of that set that are named take it.
    struct Active
    {
        size_t next = 0;                  // the event to weigh next
        double weight = 0;
        std::map<size_t, double> named;   // prefix to its weight, not yet reached
    };
    std::unordered_map<int, Active> active;
    // Latest sequence number first: a naming is newer than every event in its prefix, so an
    // event's full weight is known when it is popped.
    std::priority_queue<std::pair<size_t, int>> order;
    auto take = [&](int s, size_t prefix, double weight) {
        if (prefix == 0)
            return;
        auto [it, added] = active.try_emplace(s);
        it->second.named[prefix] += weight;
        if (added)
        {
            it->second.next = prefix - 1;
            order.push({logs_[static_cast<size_t>(s)].events[prefix - 1].seq, s});
        }
    };
    std::unordered_map<int32_t, double> count;
    take(set, log.events.size(), 1.0);
    while (!order.empty())
    {
        const int s = order.top().second;
        order.pop();
        Active& a = active[s];
        const size_t i = a.next;
        // A later naming of the set has reached no further.
        while (!a.named.empty() && a.named.rbegin()->first > i)
        {
            // A prefix of p covers events 0 to p - 1, so its weight joins at event p - 1 and stays
            // for all earlier ones.
            a.weight += a.named.rbegin()->second;
            a.named.erase(std::prev(a.named.end()));
        }
        const double weight = a.weight;
        const Log& l = logs_[static_cast<size_t>(s)];
        const Event& e = l.events[i];
        // Counted before the members are read; on false, repeats is still empty.
        read += 1 + static_cast<int64_t>(e.idsEnd - e.idsBegin + e.repeatsEnd - e.repeatsBegin);
        if (read > limit)
            return false;
        if (e.other >= 0)
            take(e.other, e.prefix, weight * e.times);
        else
        {
            const std::vector<int32_t>& members = sets[static_cast<size_t>(s)].ids;
            for (size_t p = e.idsBegin; p < e.idsEnd; ++p)
                count[members[p]] += weight;
            for (size_t p = e.repeatsBegin; p < e.repeatsEnd; ++p)
                count[l.repeated[p]] += weight;
        }
        // Each set has at most one entry in the queue, its next older event.
        if (i > 0)
        {
            a.next = i - 1;
            order.push({l.events[i - 1].seq, s});
        }
    }
    for (const auto& [id, times] : count)
        if (times > 1)
            repeats.push_back({id, times});
    std::sort(repeats.begin(), repeats.end());
    return true;
}

} // namespace deck
