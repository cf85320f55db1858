/*
 * Builds small meshes and field data directly in a model database for the field tests. Nodes and
 * elements go through the bulk create calls, while field records are allocated as raw bytes,
 * filled with a header and floats and then entered in their indexes. The id returned by discrete
 * is the field key those records carry. Two counters shared by the helpers keep field names and
 * element record numbers distinct within a test.
 */
#pragma once
// A model database from the template with helpers that make nodes, elements
// of the default group, discrete fields and their node or element records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/fa/field/field_create.h"
#include "db/fa/field/field_value_records.h"
#include "db/fem/fem_create.h"
#include "db/util/btree_index.h"
#include "db/util/persistent_segment.h"
#include "db/util/table_class.h"
#include "femeval/topo_grid_fixture.h"

class FemFieldTest : public TopoGridDbTest {
protected:
    static constexpr int32_t kGroup = 1;
    static constexpr int16_t kDiscrete = 3;

    // Turns a shape and a node count into the topology code that element() takes. A pair the
    // lookup refuses fails the test.
    static int32_t topology(int32_t shape, int32_t nodeCount)
    {
        int32_t t = 0;
        EXPECT_EQ(FemGetCorvala25Etop(shape, nodeCount, &t), 0);
        return t;
    }
    // Nodes id, x, y, z.
    static void nodes(const std::vector<std::vector<float>>& rows)
    {
        // The same array of zeros serves for both frame arguments.
        std::vector<int32_t> ids, frames(rows.size(), 0);
        std::vector<float> xyz;
        for (const auto& r : rows) {
            ids.push_back(static_cast<int32_t>(r[0]));
            // A row needs at least four numbers, id, x, y and z; a shorter one would be read past
            // its end.
            xyz.insert(xyz.end(), r.begin() + 1, r.begin() + 4);
        }
        int32_t failing = 0;
        ASSERT_EQ(DbFCreateNodes(int32_t(ids.size()), frames.data(), frames.data(), xyz.data(), 0, ids.data(),
                                 &failing),
                  0);
    }
    static void element(int32_t id, int32_t topo, std::vector<int32_t> nodeIds, int32_t group = kGroup)
    {
        // Only one element is made per call, so its own node count is also the maximum.
        const int32_t zero = 0, maxNodes = int32_t(nodeIds.size());
        int32_t failing = 0;
        ASSERT_EQ(DbFCreateElems(1, maxNodes, &topo, &zero, &zero, nodeIds.data(), group, &id, &failing), 0);
    }
    // A discrete field of records keyed by entityType (123 nodes, 124
    // elements); nvar the record count.
    int32_t discrete(int32_t entityType, int32_t fieldType, int32_t nvar, int32_t fieldObject = 0)
    {
        // The id stays 0 if the create call fails, since EXPECT_EQ records the failure and lets
        // the helper go on.
        int32_t id = 0;
        EXPECT_EQ(DbFCreateField(&id, ("d" + std::to_string(++made_)).c_str(), fieldObject, fieldType, entityType, 0,
                                 0, 0, -1, kDiscrete, nvar, 0, 0, 0, 0, 0, 0, "", "", "", 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr),
                  0);
        return id;
    }
    static void nodeRecord(int32_t field, int32_t node, const std::vector<float>& values)
    {
        DbPersistentPtr p{};
        void* a = nullptr;
        // Room for the header and four bytes per value, so a vector takes 12 bytes after the
        // header.
        const int32_t bytes = kDbNodeFieldValueHeader + 4 * int32_t(values.size());
        ASSERT_EQ(mDbAllocRecord(kDbClassNodeFieldValue, &p, &a, bytes), 0);
        const DbNodeFieldValueRecord r{field, node};
        std::memcpy(a, &r, sizeof r);
        // The values start at the header constant, which is where a reader looks for them, and not
        // at sizeof r.
        std::memcpy(static_cast<char*>(a) + kDbNodeFieldValueHeader, values.data(), 4 * values.size());
        const int32_t key[2] = {field, node};
        // Allocating does not make the record findable by key; this entry under field and node
        // does.
        ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbClassNodeFieldValue, "id"), key, &p), 0);
    }
    // Element records are numbered in the order they are made.
    void elementRecord(int32_t field, int32_t element, int32_t face, int32_t edge, int32_t node,
                       const std::vector<float>& values, int32_t kind = 0, int32_t nodeId = 0)
    {
        DbPersistentPtr p{};
        void* a = nullptr;
        const int32_t bytes = kDbElemFieldValueHeader + 4 * int32_t(values.size());
        ASSERT_EQ(mDbAllocRecord(kDbClassElemFieldValue, &p, &a, bytes), 0);
        // The number runs on across all fields of a test, so a second field's records do not start
        // again at 1.
        const int32_t entry = ++entries_;
        // Face, edge, node and kind are narrowed to a signed byte, so they must stay within -128
        // to 127. The node here is a slot in the element; the global id goes in nodeId.
        const DbElemFieldValueRecord r{field,
                                       entry,
                                       element,
                                       static_cast<int8_t>(face),
                                       static_cast<int8_t>(edge),
                                       static_cast<int8_t>(node),
                                       static_cast<int8_t>(kind),
                                       nodeId};
        std::memcpy(a, &r, sizeof r);
        std::memcpy(static_cast<char*>(a) + kDbElemFieldValueHeader, values.data(), 4 * values.size());
        const int32_t id[2] = {field, entry};
        const int32_t byElem[3] = {element, field, entry};
        // The record goes into two indexes, one led by the field and one led by the element. Both
        // entries are needed, or a lookup through the other index would miss it.
        ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbClassElemFieldValue, "id"), id, &p), 0);
        ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbClassElemFieldValue, "elem_id"), byElem, &p), 0);
    }

    // The test framework makes a new fixture object for each test, so both counters start at 0
    // every time.
    int32_t made_ = 0, entries_ = 0;
};
