#pragma once
// Stored geometry as the item evaluators reach it: the record lookups by id
// and by label, and the edge ids of a surface or the face ids of a solid.
#include <cstdint>
#include <vector>

namespace lpeval {

enum class Shape { Point, Curve, Surface, Solid, Vector, Plane };

// The record of shape by its word 0 (byId) or word 1; 0 or the store's status.
int32_t lookupStored(Shape shape, bool byId, int32_t* record);

// The edge curves of a surface or the face surfaces of a solid, in tracked
// arrays that are given back on every path.
class SubEntityList {
public:
    SubEntityList() = default;
    SubEntityList(const SubEntityList&) = delete;
    SubEntityList& operator=(const SubEntityList&) = delete;
    ~SubEntityList();
    // How many the surface or solid has: 0 or the store's status.
    static int32_t count(Shape shape, int32_t id, int32_t* count);
    // The first count ids: 0, noMemory when the arrays cannot be taken, or
    // the store's status.
    int32_t read(Shape shape, int32_t id, int32_t count, int32_t noMemory);
    int32_t id(int32_t index) const { return blocks_[0][index]; }

private:
    std::vector<int32_t*> blocks_;
};

} // namespace lpeval
