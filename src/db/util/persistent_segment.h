#pragma once
#include <cstdint>

// One entry of the segment table, saved whole in the root information. The
// process-memory index nodes use the same layout so that the B-tree sees one
// node record: address, capacity, used bytes and dirty flag at the same places.
struct DbSegment {
    uint8_t* address;  // mapped address; null when not mapped
    int32_t capacity;  // page size in bytes
    int32_t used;      // high-water mark (records) or used bytes (nodes)
    int32_t state;     // while not mapped: 1 = page has content, 0 = no page yet
    int32_t dirty;     // 1 after write access; cleared at roll-out
    int32_t link;      // store mark at creation, or next free node segment
    int32_t page;      // engine cache page; 0 = none
};
static_assert(sizeof(DbSegment) == 32);
