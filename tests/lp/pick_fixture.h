/*
 * Sets up a small model for pick list tests and keeps the ids it was given. SetUp makes the
 * database first and then the evaluation context; TearDown goes the other way, so the context is
 * gone before its memory is counted and the database closes. The model is not built by SetUp: a
 * test calls buildModel when it needs one. Geometry records are filled through their class
 * operations in make, while elements and connectors use their own creation calls.
 */
#pragma once
// A template database with labelled points, curves with vertex lists,
// nodes, hexahedra and quadrilaterals, a Fast, a Seam and a Spot connector,
// and an evaluation context whose blocks are counted.
#include "db/fem_fixture.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/util/table_class.h"
#include "feak7/picklist.h"
#include "lp/main/lp_state.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace picktest {

// Connector ids and their stored types.
constexpr int32_t kFast = 31;
constexpr int32_t kSeam = 32;
constexpr int32_t kSpot = 33;

} // namespace picktest

class PickDbTest : public FemCreateTest {
protected:
    void SetUp() override
    {
        // Counting is switched on before the context is made, so its blocks enter the balance that
        // TearDown checks.
        memresetfortests();
        memdebugsettings().statistics = true;
        FemCreateTest::SetUp();
        lpstatereset();
        context = LpEvalContextNew();
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override
    {
        // The context may be null here, because a derived fixture can release it early; cleanup
        // accepts that.
        LpEvalCleanup(context);
        EXPECT_EQ(memstatistics(LpApplication).bytesHeld, 0) << "every block of the context given back";
        lpstatereset();
        FemCreateTest::TearDown();
        memresetfortests();
    }

    // Points labelled 3, 5 and 9 at (label, 10 label, 100 label); curve 2
    // through points 3 and 5, curve 4 without vertices; nodes 1 to 12;
    // hexahedra 1 and 3, quadrilaterals 2 and 4; the three connectors.
    void buildModel()
    {
        // Points come before curves because a curve names its points by record id, not by label. A
        // failed ASSERT below leaves only buildModel, so the calling test would go on with a
        // partial model.
        for (int32_t label : {3, 5, 9})
            pointIds.push_back(point(label, float(label), float(10 * label), float(100 * label)));
        curveIds.push_back(curve(2, {pointIds[0], pointIds[1]}));
        curveIds.push_back(curve(4, {}));
        std::vector<int32_t> nodes;
        for (int32_t id = 1; id <= 12; ++id)
            nodes.push_back(id);
        makeNodes(nodes);
        int32_t id = 1;
        // The wanted id is passed by address. The two hexahedra share nodes 5 to 8, and each
        // quadrilateral uses four nodes of one hexahedron.
        ASSERT_EQ(createElement(femtest::kHex8, {1, 2, 3, 4, 5, 6, 7, 8}, &id), 0);
        id = 2;
        ASSERT_EQ(createElement(femtest::kQuad4, {1, 2, 3, 4}, &id), 0);
        id = 3;
        ASSERT_EQ(createElement(femtest::kHex8, {5, 6, 7, 8, 9, 10, 11, 12}, &id), 0);
        id = 4;
        ASSERT_EQ(createElement(femtest::kQuad4, {9, 10, 11, 12}, &id), 0);
        connector(picktest::kFast, 20);
        connector(picktest::kSeam, 30);
        connector(picktest::kSpot, 10);
    }

    void connector(int32_t id, int32_t type)
    {
        KdbRef<Connector> row;
        ASSERT_EQ(Connector::insert(row, id, type, 1, id, KdbRef<Connection>(), Db::m_current), KdbResult::Success);
    }

    int32_t point(int32_t label, float x, float y, float z)
    {
        const float xyz[3] = {x, y, z};
        return make(0, label, 6, {}, xyz);
    }

    // The points can refer back to the curve only after make has returned its id, so the
    // references are added last.
    int32_t curve(int32_t label, std::initializer_list<int32_t> points)
    {
        const int32_t id = make(1, label, 8, points, nullptr);
        for (const int32_t p : points)
            EXPECT_EQ(mDbAddPointRef(p, id), 0);
        return id;
    }

    // Both lists are in creation order: pointIds[0] belongs to label 3 and curveIds[0] to label 2.
    std::vector<int32_t> pointIds;
    std::vector<int32_t> curveIds;
    LpContext* context = nullptr;

private:
    // A geometry record made through its class operations, as the store does.
    int32_t make(int32_t classNumber, int32_t label, int32_t blobWords, const std::vector<int32_t>& items,
                 const float* xyz)
    {
        using namespace geomrec;
        const DbClassOps* ops = dbClassOps(classNumber);
        DbPersistentPtr p{};
        EXPECT_EQ(ops->allocate(classNumber, 0, &p), 0);
        void* a = nullptr;
        EXPECT_EQ(dbAddressForWrite(p, &a), 0);
        setWord(a, kLabel, label);
        if (classNumber == 1)
            setWord(a, kCurvePointCount, static_cast<int32_t>(items.size()));
        // The second allocate works on the same record with the blob size, and the curve's point
        // count is already stored by then. The address is fetched again afterwards instead of
        // reusing the earlier one.
        EXPECT_EQ(ops->allocate(classNumber, blobWords, &p), 0);
        EXPECT_EQ(dbAddressForWrite(p, &a), 0);
        void* b = nullptr;
        EXPECT_EQ(dbAddressForWrite(pointerAt(a, classNumber == 0 ? kPointBlob : kCurveBlob), &b), 0);
        // A point copies its 12 bytes of coordinates. A curve passes null and gets only the first
        // word of its blob set.
        if (xyz)
            std::memcpy(static_cast<uint8_t*>(b) + kPointBlobXyz, xyz, 12);
        else
            setWord(b, 0, 106);
        // A curve without points, such as curve 4, never follows the pointer to its list.
        if (!items.empty()) {
            void* l = nullptr;
            EXPECT_EQ(dbAddressForWrite(pointerAt(a, kCurvePoints), &l), 0);
            for (size_t i = 0; i < items.size(); ++i)
                setWord(l, static_cast<int32_t>(i) * 4, items[i]);
        }
        // The record is constructed once its fields are filled, and the id is read from it only
        // after that.
        EXPECT_EQ(ops->construct(classNumber, &p), 0);
        EXPECT_EQ(dbAddressForRead(p, &a), 0);
        return word(a, kId);
    }
};
