// The walk over a geometry blob and the blobs embedded in its type data.
#include <cstdio>
#include <initializer_list>

#include "sgm/db/geometry_store.h"

namespace {

// Shared by the nested calls of a walk. Each call adds one on entry and takes it off at its single
// return, so a walk stopped by a callback also leaves the depth as it found it.
struct WalkState {
    int32_t depth = 0;
} g_walk;

// The member blobs of one blob, each checked to lie inside it before it is
// visited, so that a damaged blob never makes the walk read outside it.
class Members {
public:
    Members(int32_t* blob, SgmWalkCallback visit) : blob_(blob), visit_(visit) {}

    // Type-data word k; false when it lies outside the blob.
    bool t(int64_t k, int32_t* v) const
    {
        // Word 5 of a blob is the 1-based position of its type data: with 20 there, type-data word
        // 3 is index 22. The sum is made in 64 bits so that a damaged position cannot wrap into
        // range.
        const int64_t at = int64_t{blob_[5]} - 1 + k;
        if (at < 0 || at >= blob_[1]) {
            return false;
        }
        *v = blob_[at];
        return true;
    }
    // Gives 0 for a word outside the blob; where that must differ from a stored 0, callers ask
    // has() first.
    int32_t t(int64_t k) const
    {
        int32_t v = 0;
        return t(k, &v) ? v : 0;
    }
    bool has(int64_t k) const
    {
        int32_t v = 0;
        return t(k, &v);
    }

    // The member at type-data word k; its length, or 0 when it does not fit.
    int32_t length(int64_t k) const
    {
        const int64_t at = int64_t{blob_[5]} - 1 + k;
        // A member needs at least its six header words inside the blob, since the nested walk
        // reads its words 1 and 5.
        if (at < 0 || at + 5 >= blob_[1]) {
            return 0;
        }
        const int32_t n = blob_[at + 1];
        return n >= 6 && at + n <= blob_[1] ? n : 0;
    }

    // Visits the member at type-data word k; stop is set by a non-zero result.
    int32_t one(int64_t k)
    {
        if (length(k) == 0) {
            return 0;
        }
        return SgmDbWalkGeometry(blob_ + blob_[5] - 1 + k, visit_);
    }
    // count members, each right behind the previous one (gap words between).
    int32_t consecutive(int64_t k, int32_t count, int32_t gap = 0)
    {
        // The length is read before the visit, so the next position does not depend on what the
        // callback does to this member. A member of 40 words at word 5 with gap 2 puts the next at
        // word 47. One that does not fit ends the series, because nothing then tells where the
        // next begins.
        for (int32_t i = 0; i < count; ++i) {
            const int32_t n = length(k);
            if (n == 0) {
                return 0;
            }
            if (const int32_t st = one(k); st != 0) {
                return st;
            }
            k += n + gap;
        }
        return 0;
    }

private:
    int32_t* blob_;
    SgmWalkCallback visit_;
};

bool inRange(int32_t type, int32_t low, int32_t high)
{
    return type >= low && type <= high;
}

bool hasTail(int32_t type)
{
    return inRange(type, 101, 121) || inRange(type, 1001, 1050) || inRange(type, 2001, 2020);
}

// Finds the members of each type at fixed words, at positions stored in the type data, or one
// behind another. Positions stored as 1-based lose one before use. A type not listed has no
// members to visit and gives 0.
int32_t walkMembers(int32_t type, Members& m)
{
    switch (type) {
    case 105: {
        const int32_t n = m.t(0);
        // With n = 3 the positions are in words 5, 6 and 7; has() ends the loop when a damaged
        // count runs past the blob.
        for (int32_t k = 0; k < n && m.has(n + 2 + k); ++k) {
            if (const int32_t st = m.one(int64_t{m.t(n + 2 + k)} - 1); st != 0) {
                return st;
            }
        }
        return 0;
    }
    case 110:
    case 1002:
    case 1012: return m.has(1) ? m.one(int64_t{m.t(1)} - 1) : 0;
    case 113: {
        if (!m.has(0)) {
            return 0;
        }
        if (const int32_t st = m.one(int64_t{m.t(0)} - 1); st != 0) {
            return st;
        }
        return m.t(1) == 3 && m.has(7) ? m.one(int64_t{m.t(7)} - 1) : 0;
    }
    case 120: return m.t(0) == 1 ? m.one(5) : m.t(0) == 2 ? m.one(8) : 0;
    case 1004:
    case 1026:
    case 2005:
    case 2007: return m.one(8);
    case 1005: {
        if (!m.has(0)) {
            return 0;
        }
        if (m.t(0) != 0) {
            return m.consecutive(1, 2);
        }
        // With n = 4 word 18 is read; if it holds 6, the first of the two members starts at word
        // 20 + 30 - 5 = 45.
        const int64_t n = m.t(1);
        return m.has(5 * n - 2) ? m.consecutive(5 * n + 5 * int64_t{m.t(5 * n - 2)} - 5, 2) : 0;
    }
    case 1006:
    case 1023: return m.one(3);
    case 1008:
    // Word 0 is used as it stands, without the subtraction made for type 110.
    case 1037: return m.has(0) ? m.one(m.t(0)) : 0;
    case 1017: return m.consecutive(0, 3);
    case 1018: return m.consecutive(96, 4);
    case 1024: return m.has(0) && m.t(0) < 10 && m.has(2) ? m.one(int64_t{m.t(2)} - 1) : 0;
    case 1025: {
        const int32_t n = m.t(0);
        return n > 0 ? m.consecutive(int64_t{n} + 3, n, 2) : 0;
    }
    case 1027: {
        if (!m.has(0)) {
            return 0;
        }
        switch (m.t(0)) {
        case 0: return m.consecutive(14, 2);
        case 1: return m.consecutive(5, 2);
        case 2:
        case 3:
            // Words 1 and 2 are offsets from the first member at word 16, not positions in the
            // type data.
            for (const int64_t k : {int64_t{16}, 16 + int64_t{m.t(1)}, 16 + int64_t{m.t(2)}}) {
                if (const int32_t st = m.one(k); st != 0) {
                    return st;
                }
            }
            return 0;
        default: return 0;
        }
    }
    case 1028: return m.one(2);
    case 1030:
    case 1034: {
        const int32_t records = m.t(4);
        const int64_t base = int64_t{m.t(5)} + 12;
        // Records are 10 words long and record 0 is passed over. With word 5 = 100, record 1
        // starts at word 122 and keeps its member's position in word 125; a zero first word means
        // no member is visited.
        for (int32_t r = 1; r < records; ++r) {
            const int64_t at = base + 10 * int64_t{r};
            if (!m.has(at + 3)) {
                break;
            }
            if (m.t(at) != 0) {
                if (const int32_t st = m.one(m.t(at + 3)); st != 0) {
                    return st;
                }
            }
        }
        return 0;
    }
    case 2004: {
        const int32_t n = m.t(0);
        return n > 0 ? m.consecutive(int64_t{n} + 1, n) : 0;
    }
    case 2006: return m.consecutive(0, 6);
    case 2008: return !m.has(0) ? 0 : m.t(0) == 0 ? m.consecutive(14, 2) : m.t(0) == 1 ? m.one(5) : 0;
    case 2009: return m.one(4);
    default: return 0;
    }
}

} // namespace

int32_t& SgmDbWalkDepth()
{
    return g_walk.depth;
}

int32_t SgmDbWalkGeometry(int32_t* blob, SgmWalkCallback callback)
{
    ++g_walk.depth;
    int32_t st = callback(blob);
    // Read after the callback, so the members visited are those of the blob as the callback left
    // it.
    const int32_t type = blob[0];
    // The callback has already seen a blob of unknown type; just its members are left out, and the
    // callback's status is still returned.
    if (!hasTail(type)) {
        std::printf(" SgmDbWalkGeometry - Unknown Geometry Type %d\n", type);
        std::fflush(stdout);
    } else if (st == 0) {
        Members m(blob, callback);
        st = walkMembers(type, m);
    }
    --g_walk.depth;
    return st;
}
