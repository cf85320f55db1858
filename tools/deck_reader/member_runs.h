#pragma once
// A group's members: objects of one array of the model, in the group's
// order. A set mostly names objects that lie side by side in that order (a
// set of a mesh's nodes in their order is one run), so each run of them is
// held as its first place and its count rather than as a pointer each.

#include "utilities/memory/large_array.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace deck {

template <class Object>
class MemberRuns
{
public:
    MemberRuns() = default;
    // objects[placeOf(id)] for each of ids in turn; placeOf throws for an
    // id that has no object.
    template <class PlaceOf>
        requires std::invocable<PlaceOf&, int32_t>
    MemberRuns(Object* objects, const std::vector<int32_t>& ids, PlaceOf placeOf) : objects_(objects)
    {
        for (const int32_t id : ids)
            Add(static_cast<size_t>(placeOf(id)), 1);
        size_ = ids.size();
    }

    // objects[index of id] for each of ids in turn, index an IdIndex: each
    // run of rising ids that the index holds side by side is looked up
    // once. An id the index does not hold is refused as at() refuses it.
    template <class Index>
        requires requires(const Index& index, int32_t* following) { index.FindInRun(int32_t{}, following); }
    MemberRuns(Object* objects, const std::vector<int32_t>& ids, const Index& index) : objects_(objects)
    {
        for (size_t k = 0; k < ids.size();)
        {
            int32_t following = 0;
            const int place = index.FindInRun(ids[k], &following);
            if (place < 0)
                index.at(ids[k]);
            size_t count = 1;
            while (count <= static_cast<size_t>(following) && k + count < ids.size() &&
                   int64_t{ids[k + count]} == int64_t{ids[k]} + static_cast<int64_t>(count))
                ++count;
            Add(static_cast<size_t>(place), count);
            k += count;
        }
        size_ = ids.size();
    }

    size_t size() const { return size_; }
    size_t runs() const { return runs_.size(); }
    // The members in turn, as the interface I of each.
    template <class I>
    void CopyTo(I** out) const
    {
        for (const Run& run : runs_)
            for (Object *at = objects_ + run.first, *end = at + run.count; at != end; ++at)
                *out++ = at;
    }

private:
    // count objects from place on, after the members so far.
    void Add(size_t place, size_t count)
    {
        while (count > 0)
        {
            if (!runs_.empty() && place == size_t{runs_.back().first} + runs_.back().count &&
                runs_.back().count < UINT32_MAX)
            {
                const size_t more = std::min<size_t>(count, UINT32_MAX - runs_.back().count);
                runs_.back().count += static_cast<uint32_t>(more);
                place += more;
                count -= more;
                continue;
            }
            const size_t taken = std::min<size_t>(count, UINT32_MAX);
            runs_.push_back({static_cast<uint32_t>(place), static_cast<uint32_t>(taken)});
            place += taken;
            count -= taken;
        }
    }

    struct Run
    {
        uint32_t first = 0, count = 0;
    };
    Object* objects_ = nullptr;
    LargeVector<Run> runs_;
    size_t size_ = 0;
};

} // namespace deck
