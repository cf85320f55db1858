#pragma once
// A model with stored geometry for the geometry evaluations: points, a
// ParametricCubic curve with both vertices, a four-edged surface, a
// six-faced solid, a vector, a plane, a cylindrical coordinate frame, and
// the nodes, elements and connectors of the pick-list fixture.
#include "db/geometry/coord/coordinate_frames.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/record_heap.h"
#include "pick_fixture.h"
#include "picklist_text.h"
#include "sgm/db/store_blobs.h"

#include <cstring>
#include <string>
#include <vector>

namespace geomtest {

constexpr int32_t kCorvala = 52054;
constexpr float kFrameOrigin[3] = {10, 20, 30};
// Axes of frame 7: x along global y, y along -x, z along z.
constexpr float kFrameAxes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

} // namespace geomtest

class GeometryEvalTest : public PickDbTest {
protected:
    // Point 7 at (1, 2, 3), point 11 at (4, 5, 6), point 12 of company
    // 101867; curve 5 from point 7 to point 11 (edge 2 of surface 8, whose
    // edges are curves 6, 5, 9, 10); solid 3 with surface 8 as face 4; vector
    // 4 and plane 4 based at (1, 2, 3) with direction (0, 0, 2); cylindrical
    // frame 7.
    void buildGeometry()
    {
        buildModel();
        p7 = storedPoint(7, {1, 2, 3}, geomtest::kCorvala);
        p11 = storedPoint(11, {4, 5, 6}, geomtest::kCorvala);
        p12 = storedPoint(12, {0, 0, 0}, 101867);
        c5 = storedCurve(5, lineBlob({1, 2, 3}, {4, 5, 6}), {p7, p11});
        std::vector<int32_t> edges;
        for (int32_t label : {6, 0, 9, 10})
            edges.push_back(label == 0 ? c5 : storedCurve(label, lineBlob({0, 0, 0}, {1, 0, 0}), {}));
        s8 = stored(2, 8, withCompany(planeBlob()).words, edges, geomrec::kEdgeEntrySize, geomrec::kSurfaceEdgeCount,
                    geomrec::kSurfaceEdges);
        std::vector<int32_t> faces;
        for (int32_t label : {20, 21, 22, 0, 23, 24})
            faces.push_back(label == 0 ? s8
                                       : stored(2, label, planeBlob().words, {}, geomrec::kEdgeEntrySize,
                                                geomrec::kSurfaceEdgeCount, geomrec::kSurfaceEdges));
        so3 = stored(3, 3, withCompany(GeometryBlob::Solid(2002, {})).words, faces, geomrec::kEdgeEntrySize,
                     geomrec::kSolidFaceCount, geomrec::kSolidFaces);
        planar(false, 40, 4, 30);
        planar(true, 50, 4, 20);
        int32_t label = 7;
        int32_t next = 0;
        ASSERT_EQ(DbFCreateCoordinateFrame(&label, 2, geomtest::kFrameOrigin, geomtest::kFrameAxes, &next), 0);
    }

    LpNode* parse_(const char* text)
    {
        LpNode* node = nullptr;
        EXPECT_EQ(LpaParseExpression(context, text, &node), 0) << text;
        return node;
    }
    // Evaluates text as a list; the result as text, the status in *status.
    std::string evaluate(const std::string& text, int32_t* status)
    {
        LpNode* expression = nullptr;
        EXPECT_EQ(LpaParseExpression(context, text.c_str(), &expression), 0) << text;
        LpNode* result = nullptr;
        *status = LpaEvaluateExpression(context, expression, &result);
        return result ? picktest::show(result) : "<none>";
    }
    // The items of (Evaluate GeometryDefinition (items)) as parsed nodes.
    LpNode* geometry(const std::string& items, int32_t* status)
    {
        LpNode* expression = nullptr;
        EXPECT_EQ(LpaParseExpression(context, ("(Evaluate GeometryDefinition (" + items + "))").c_str(), &expression),
                  0);
        LpNode* result = nullptr;
        *status = LpaEvaluateExpression(context, expression, &result);
        return result;
    }

    // A solid with these face surfaces.
    int32_t storedSolid(int32_t label, const std::vector<int32_t>& faces)
    {
        return stored(3, label, withCompany(GeometryBlob::Solid(2002, {})).words, faces, geomrec::kEdgeEntrySize,
                      geomrec::kSolidFaceCount, geomrec::kSolidFaces);
    }

    // A surface or a curve of this blob (company CORVALA), without edges
    // or vertices.
    int32_t storedSurface(int32_t label, const GeometryBlob& blob)
    {
        return stored(2, label, withCompany(blob).words, {}, geomrec::kEdgeEntrySize, geomrec::kSurfaceEdgeCount,
                      geomrec::kSurfaceEdges);
    }
    int32_t storedCurveBlob(int32_t label, const GeometryBlob& blob) { return storedCurve(label, blob, {}); }

    int32_t p7 = 0, p11 = 0, p12 = 0, c5 = 0, s8 = 0, so3 = 0;

private:
    static GeometryBlob withCompany(GeometryBlob blob)
    {
        blob.words[2] = geomtest::kCorvala;
        return blob;
    }

    int32_t storedPoint(int32_t label, std::vector<float> xyz, int32_t company)
    {
        std::vector<int32_t> blob = {10, 6, company, 0, 0, 0};
        std::memcpy(&blob[3], xyz.data(), 12);
        return stored(0, label, blob, {}, 4, 0, 0);
    }

    int32_t storedCurve(int32_t label, GeometryBlob blob, const std::vector<int32_t>& points)
    {
        const int32_t id = stored(1, label, withCompany(blob).words, points, 4, geomrec::kCurvePointCount,
                                  geomrec::kCurvePoints);
        for (const int32_t p : points)
            EXPECT_EQ(mDbAddPointRef(p, id), 0);
        return id;
    }

    // A record of the class with the blob's words and its topology list.
    int32_t stored(int32_t classNumber, int32_t label, const std::vector<int32_t>& blob,
                   const std::vector<int32_t>& items, int32_t itemSize, int32_t countOffset, int32_t listOffset)
    {
        using namespace geomrec;
        const DbClassOps* ops = dbClassOps(classNumber);
        DbPersistentPtr p{};
        EXPECT_EQ(ops->allocate(classNumber, 0, &p), 0);
        void* a = nullptr;
        EXPECT_EQ(dbAddressForWrite(p, &a), 0);
        setWord(a, kLabel, label);
        if (countOffset > 0)
            setWord(a, countOffset, static_cast<int32_t>(items.size()));
        EXPECT_EQ(ops->allocate(classNumber, static_cast<int32_t>(blob.size()), &p), 0);
        EXPECT_EQ(dbAddressForWrite(p, &a), 0);
        const int32_t blobOffset = classNumber == 0 ? kPointBlob : classNumber == 1 ? kCurveBlob : kSurfaceBlob;
        void* b = nullptr;
        EXPECT_EQ(dbAddressForWrite(pointerAt(a, blobOffset), &b), 0);
        std::memcpy(b, blob.data(), blob.size() * 4);
        if (!items.empty()) {
            void* l = nullptr;
            EXPECT_EQ(dbAddressForWrite(pointerAt(a, listOffset), &l), 0);
            for (size_t i = 0; i < items.size(); ++i) {
                setWord(l, static_cast<int32_t>(i) * itemSize, items[i]);
                if (itemSize == kEdgeEntrySize)
                    setWord(l, static_cast<int32_t>(i) * itemSize + 4, 1);
            }
        }
        EXPECT_EQ(ops->construct(classNumber, &p), 0);
        EXPECT_EQ(dbAddressForRead(p, &a), 0);
        return word(a, kId);
    }

    // A vector (type 30) or plane (type 20) record of 7 words based at
    // (1, 2, 3) along (0, 0, 2).
    void planar(bool plane, int32_t id, int32_t label, int32_t type)
    {
        std::vector<int32_t> blob = {type, 9, geomtest::kCorvala, 0, 0, 0, 0, 0, 0};
        const float values[6] = {1, 2, 3, 0, 0, 2};
        std::memcpy(&blob[3], values, sizeof values);
        DbPersistentPtr b{};
        ASSERT_EQ(dbMalloc(0, 36, &b), 0);
        void* a = nullptr;
        ASSERT_EQ(dbAddressForWrite(b, &a), 0);
        std::memcpy(a, blob.data(), 36);
        DbPersistentPtr p{};
        ASSERT_EQ(dbMalloc(0, 28, &p), 0);
        ASSERT_EQ(dbAddressForWrite(p, &a), 0);
        const int32_t words[7] = {id, label, 0, 0, 0, b.segment, b.offset};
        std::memcpy(a, words, sizeof words);
        ASSERT_EQ(plane ? mDbInsertPlaneId(id, &p) : mDbInsertVectorId(id, &p), 0);
        ASSERT_EQ(plane ? mDbInsertPlaneLabel(label, id, &p) : mDbInsertVectorLabel(label, id, &p), 0);
    }
};

namespace geomtest {

// An item as text, blobs as their float32 values in brackets (24 bytes
// and more as their byte count) and integer atoms as #n.
inline std::string show(const LpNode* node)
{
    if (node->tag == LP_TAG_ATOM) {
        switch (node->type) {
        case LP_STRING:
            return static_cast<const char*>(node->value);
        case LP_INTEGER:
            return "#" + std::to_string(*static_cast<const int32_t*>(node->value));
        case LP_BLOB: {
            int32_t bytes = 0;
            std::memcpy(&bytes, node->value, 4);
            if (bytes > 12)
                return "<" + std::to_string(bytes) + " bytes>";
            std::string text = "[";
            for (int32_t i = 0; i < bytes / 4; ++i) {
                float f = 0;
                std::memcpy(&f, static_cast<const char*>(node->value) + 4 + 4 * i, 4);
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%s%g", i ? " " : "", double(f));
                text += buffer;
            }
            return text + "]";
        }
        default:
            return "()";
        }
    }
    std::string text = "(";
    for (const LpNode* cell = node; cell->tag == LP_TAG_CELL; cell = cell->next) {
        if (cell != node)
            text += ' ';
        text += show(static_cast<const LpNode*>(cell->value));
    }
    return text + ")";
}

// The int32 words of a blob sublist's value.
inline std::vector<int32_t> blobWords(LpNode* item, const char* attribute)
{
    for (const LpNode* cell = item->next; cell->tag == LP_TAG_CELL; cell = cell->next) {
        const auto* sub = static_cast<const LpNode*>(cell->value);
        if (sub->tag != LP_TAG_CELL || std::strcmp(static_cast<const char*>(static_cast<LpNode*>(sub->value)->value),
                                                   attribute) != 0)
            continue;
        const auto* atom = static_cast<const LpNode*>(sub->next->value);
        int32_t bytes = 0;
        std::memcpy(&bytes, atom->value, 4);
        std::vector<int32_t> words(static_cast<size_t>(bytes / 4));
        std::memcpy(words.data(), static_cast<const char*>(atom->value) + 4, words.size() * 4);
        return words;
    }
    return {};
}

} // namespace geomtest
