#pragma once
// A group's members: objects of one array of the model, in the group's
// order. A set mostly names objects that lie side by side in that order (a
// set of a mesh's nodes in their order is one run), so each run of them is
// held as its first place and its count rather than as a pointer each.

#include "utilities/memory/large_array.h"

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
    MemberRuns(Object* objects, const std::vector<int32_t>& ids, PlaceOf placeOf) : objects_(objects)
    {
        for (const int32_t id : ids)
        {
            const size_t place = static_cast<size_t>(placeOf(id));
            if (!runs_.empty() && place == runs_.back().first + runs_.back().count && runs_.back().count < UINT32_MAX)
                ++runs_.back().count;
            else
                runs_.push_back({static_cast<uint32_t>(place), 1});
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
    struct Run
    {
        uint32_t first = 0, count = 0;
    };
    Object* objects_ = nullptr;
    LargeVector<Run> runs_;
    size_t size_ = 0;
};

} // namespace deck
