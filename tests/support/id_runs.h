#pragma once
// Lists of ids for tables of cases: a range by a step, and lists joined.

#include <cstdint>
#include <vector>

inline std::vector<int32_t> Range(int32_t first, int32_t last, int32_t step = 1)
{
    std::vector<int32_t> ids;
    for (int64_t id = first; id <= last; id += step)
        ids.push_back(static_cast<int32_t>(id));
    return ids;
}

inline std::vector<int32_t> Joined(std::vector<std::vector<int32_t>> parts)
{
    std::vector<int32_t> ids;
    for (const auto& part : parts)
        ids.insert(ids.end(), part.begin(), part.end());
    return ids;
}
