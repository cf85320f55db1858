// The walk of all coordinate frames in id order.
#include <algorithm>
#include <utility>
#include <vector>

#include "db/geometry/coord/coordinate_frames.h"
#include "db/util/access_frame.h"

namespace {

// Running out of frames is mapped to kDbFrameScanEnd, the value by which next() knows that it has
// to drop the walk.
const DbBlockTexts kNextTexts{.source = "db/geometry/coord/getlcfid",
                              .line = 70,
                              .abortText = "DbAbort during fetch - coordinate_frame table",
                              .alertText = "DbAlert during select - coordinate_frame table",
                              .notFound = kDbFrameScanEnd};

// The loaded walk: the frames with their ids, sorted by id, and the read
// position (-1 before the first read).
struct Scan {
    BaseIter rows;
    std::vector<std::pair<int32_t, KdbRef<CoordinateFrame>>> frames;
    int32_t position = -1;
    bool loaded = false;

    // Leaves loaded alone: start() sets it again after reloading, and next() clears it at the end
    // of the walk.
    void drop()
    {
        rows.empty();
        frames.clear();
        frames.shrink_to_fit();
        position = -1;
    }
};

Scan& scan()
{
    static Scan s;
    return s;
}

// Loads all frames up front, so that next() merely steps through a vector. The outcome of the load
// is left in DbLastSqlCode; the return value is 0 in either case.
int32_t start()
{
    Scan& s = scan();
    if (s.loaded) s.drop();
    DbChain c;
    // Without a model database the scan finds nothing.
    c.then([&] { return Db::m_current ? Db::m_current->getAll(*CoordinateFrame::entity, &s.rows) : KdbResult::NotOpen; });
    if (c.ok()) {
        s.frames.reserve(static_cast<size_t>(s.rows.getCount()));
        for (;;) {
            KdbRef<CoordinateFrame> frame;
            const KdbResult r = s.rows.next(&frame);
            // The normal end has to leave the loop before the chain sees it, because the chain
            // would record it as a failure.
            if (r == KdbResult::EndOfIteration) break;
            if (c.then([&] { return r; }) != KdbResult::Success) break;
            s.frames.emplace_back(frame.id(), frame);
        }
    }
    if (c.ok()) {
        std::stable_sort(s.frames.begin(), s.frames.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    DbLastSqlCode = c.result().SQLCode();
    // Set even when no frame was found, so that the next read reports the end of the walk and not
    // a missing start.
    s.loaded = true;
    return 0;
}

int32_t next(int32_t* id)
{
    Scan& s = scan();
    if (!s.loaded) return kDbFrameScanNotLoaded;
    const int32_t st = DbRunBlockUnguarded(kNextTexts, [&](DbChain& c) {
        // With two frames, position goes from -1 to 1 to 2 while entries 0 and 1 are read; the
        // third call finds 2 outside the vector and ends the walk.
        const int32_t at = std::max(s.position, 0);
        if (at < static_cast<int32_t>(s.frames.size())) {
            s.position = at + 1;
            c.apply([&] { *id = s.frames[at].second.id(); });
        } else {
            c.then([] { return KdbResult(KdbResult::NoRow); });
        }
    });
    if (st == kDbFrameScanEnd) {
        s.drop();
        s.loaded = false;
    }
    return st;
}

} // namespace

int32_t DbScanCoordFrames(int32_t* id, int32_t startFlag)
{
    return startFlag != 0 ? start() : next(id);
}

int32_t DbInitCoordFrameScan()
{
    // No id is needed, as a start does not write one.
    return DbScanCoordFrames(nullptr, 1);
}

int32_t DbNextCoordFrame(int32_t* id)
{
    return DbScanCoordFrames(id, 0);
}
