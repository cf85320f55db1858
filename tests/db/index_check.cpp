/*
 * Walks a B-tree index from its root and gathers the keys, their data and the shape figures that
 * tests compare. checkIndex() picks the comparison and hands the root to a Checker, whose
 * recursive visit() fills one shared IndexShape in key order. Only the first failure text is kept,
 * while the walk goes on where it can, so the figures may be partial when the error is set.
 */
#include "index_check.h"

#include <cstring>

namespace {

// Child numbers inside the entries are stored high byte first: 00 00 01 02 gives 258. The head
// word of a node is copied in native order instead.
int32_t readBE(const uint8_t* p)
{
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                                uint32_t(p[3]));
}

struct Checker {
    const DbIndexDescriptor& d;
    const DbIndexStorage* s;
    DbIndexCompare cmp;
    IndexShape shape;
    int32_t leafDepth = -1;
    int32_t lastLeafOnSpine = -1;

    void fail(const std::string& m)
    {
        if (shape.error.empty()) {
            shape.error = m;
        }
    }

    // Goes through child i, then entry i, and last the head child, which gives ascending keys.
    // onSpine stays true only along the chain of head children from the root.
    void visit(int32_t id, int32_t level, bool onSpine)
    {
        // Bounds the recursion, so that child numbers forming a loop end in an error.
        if (level > 40) {
            fail("tree too deep");
            return;
        }
        DbSegment* rec = nullptr;
        if (s->getNode(id, &rec) != 0 || rec->address == nullptr) {
            fail("node " + std::to_string(id) + " not readable");
            return;
        }
        ++shape.nodes;
        int32_t head;
        std::memcpy(&head, rec->address, 4);
        // A negative head marks a leaf; otherwise the head is the number of the rightmost child.
        const bool leaf = head < 0;
        const int32_t E = d.keyLength + d.dataLength;
        // Inner entries carry a 4-byte child number before the key. With 4-byte keys and 4-byte
        // data, a leaf entry takes 8 bytes and an inner one 12, so an inner node with 28 bytes
        // used has (28 - 4) / 12 = 2 entries.
        const int32_t es = leaf ? E : E + 4;
        if (rec->used < 4 || rec->used > rec->capacity || (rec->used - 4) % es != 0) {
            fail("bad used size in node " + std::to_string(id));
            return;
        }
        const int32_t count = (rec->used - 4) / es;
        if (!onSpine && count < (rec->capacity - 4) / es) {
            ++shape.notFullOffSpine;
        }
        // Captures rec by reference, so it follows the record when visit() fetches it again.
        auto keyAt = [&](int32_t i) { return rec->address + 4 + i * es + (leaf ? 0 : 4); };
        auto take = [&](int32_t i) {
            const uint8_t* k = keyAt(i);
            // Compares with the last key taken, whichever node it came from; an equal key fails
            // too.
            if (!shape.keys.empty() && cmp(shape.keys.back().data(), k) >= 0) {
                fail("keys out of order in node " + std::to_string(id));
            }
            shape.keys.emplace_back(k, k + d.keyLength);
            shape.data.emplace_back(k + d.keyLength, k + E);
        };
        if (leaf) {
            if (leafDepth < 0) {
                leafDepth = level;
            } else if (leafDepth != level) {
                fail("leaves at different depths");
            }
            if (onSpine) {
                lastLeafOnSpine = id;
            }
            for (int32_t i = 0; i < count; ++i) {
                take(i);
            }
            return;
        }
        // Copied out before the first descent, because the record address may no longer hold after
        // it.
        std::vector<int32_t> children;
        for (int32_t i = 0; i < count; ++i) {
            children.push_back(readBE(rec->address + 4 + i * es));
        }
        for (int32_t i = 0; i < count; ++i) {
            visit(children[i], level + 1, false);
            s->getNode(id, &rec);  // records may move while visiting
            take(i);
        }
        visit(head, level + 1, onSpine);
    }
};

} // namespace

IndexShape checkIndex(const DbIndexDescriptor& d)
{
    DbIndexCompare cmp = d.compare != nullptr ? d.compare : dbIndexCompareForKind(d.keyKind);
    Checker c{d, dbIndexStorage(d.storageKind), cmp, {}};
    if (d.root < 0) {
        if (d.rightmostLeaf != -1) {
            c.fail("empty index with a rightmost leaf");
        }
        return c.shape;
    }
    c.visit(d.root, 0, true);
    // Levels count from 0, so a root that is itself a leaf gives depth 1.
    c.shape.depth = c.leafDepth + 1;
    if (c.lastLeafOnSpine != d.rightmostLeaf) {
        c.fail("rightmost leaf word is wrong");
    }
    return c.shape;
}

std::vector<int32_t> firstWords(const IndexShape& s)
{
    std::vector<int32_t> out;
    for (const auto& k : s.keys) {
        int32_t v;
        std::memcpy(&v, k.data(), 4);
        out.push_back(v);
    }
    return out;
}
