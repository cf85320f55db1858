#pragma once
// A surface record being made by a writer: released on every path unless
// it was constructed. Shared by the surface and trimmed-surface writers.
#include <cstdint>

#include "db/util/persistent_segment.h"

class SgmNewSurface {
public:
    SgmNewSurface() = default;
    SgmNewSurface(const SgmNewSurface&) = delete;
    SgmNewSurface& operator=(const SgmNewSurface&) = delete;
    ~SgmNewSurface();

    // The record with its label, edge-entry count and no solids, its mid
    // point the blob's at (0.5, 0.5) (38000451 when that fails), and the
    // stored blob copied by the alignment rule.
    int32_t make(const int32_t* blob, int32_t label, int32_t edges);
    // The stored blob and the entry list (12 bytes an entry), for writing.
    int32_t blob(int32_t** stored);
    int32_t entries(int32_t** list);
    // The requested label checked: 1000035 deletes the labelled surface and
    // goes on, any other code is returned.
    static int32_t checkLabel(int32_t label, int32_t* createAll, int32_t* refuseAll);
    // Stores the record; id and label of the new surface.
    int32_t construct(int32_t* id, int32_t* label);
    // A found unlabelled surface takes the label (the next free one for 0)
    // and joins the group.
    static int32_t adopt(int32_t foundId, int32_t label, int32_t group, int32_t* given);
    // Each edge curve lists the new surface.
    static int32_t addCurveRefs(int32_t id, const int32_t* entries, int32_t n);

private:
    DbPersistentPtr p_{};
    bool owned_ = false;
};
