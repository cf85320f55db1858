/*
 * Checks the deletion of all CAD models, where one marker model, recognised by its name, keeps its
 * record while the others go, and the lookup of vertex ids on edges and faces. The marker has to
 * be searched for before the deletion, which relies on the id remembered from that search.
 * Geometry belongs to a model through tags, so a point without a tag survives.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/geometry_table.h"
#include "pgm/kernel_session.h"
#include "sgm/db/cad_model_deletion.h"
#include "sgm_store.h"

namespace {

constexpr const char* kMarkerName = "kwelt_0731_dormiso_0125";

class CadModelDeletion : public SgmStore {
protected:
    // The remembered marker id is not part of the store, so it is cleared separately; otherwise
    // the next test would start with an id from a store that is gone.
    void TearDown() override
    {
        edsPsForgetMarkerModel();
        SgmStore::TearDown();
    }
    // A point made from a tag of the model.
    int32_t taggedPoint(int32_t model)
    {
        const int32_t t = tag(model);
        const int32_t p = point(0);
        EXPECT_EQ(mDbInsertEntityTagAssoc(1, p, t), 0);
        return p;
    }
};

TEST_F(CadModelDeletion, TheMarkerModelLosesItsGeometryAndTagsButKeepsItsRecord)
{
    const int32_t marker = cadModel(1, kMarkerName);
    ASSERT_EQ(EdsPsFindMarkerModel(), 0);
    ASSERT_EQ(EdsPsMarkerModelId(), marker);
    const int32_t p = taggedPoint(marker);
    const int32_t kept = point(0);

    EXPECT_EQ(DbDeleteAllCadModels(), 0);
    // Passes if the point is gone or if its record remains without a positive label.
    EXPECT_FALSE(exists(0, p) && label(0, p) > 0);
    int32_t tagId = 0;
    EXPECT_NE(mDbFindModelTag(marker, &tagId), 0);
    void* record = nullptr;
    EXPECT_EQ(mDbGetModelReadKeyId(marker, &record), 0);
    EXPECT_TRUE(exists(0, kept));
}

TEST_F(CadModelDeletion, TheMarkerIsFoundByAllItsBytesNotByANearMiss)
{
    // One name is a byte short and the other differs in length of match only at its last byte, so
    // a prefix comparison would accept a wrong model.
    cadModel(1, "kwelt_0731_dormiso_012");
    cadModel(1, "kwelt_0731_dormiso_0126");
    EXPECT_NE(EdsPsFindMarkerModel(), 0);
    EXPECT_EQ(EdsPsMarkerModelId(), 0);
    const int32_t marker = cadModel(1, kMarkerName);
    ASSERT_EQ(EdsPsFindMarkerModel(), 0);
    EXPECT_EQ(EdsPsMarkerModelId(), marker);
    cadModel(1, "other");
    EXPECT_EQ(EdsPsFindMarkerModel(), 0);
    EXPECT_EQ(EdsPsMarkerModelId(), marker);
}

TEST_F(CadModelDeletion, EveryOtherModelGoesWithItsGeometry)
{
    // The marker sits between two ordinary models, so the deletion has to carry on past the record
    // it keeps.
    const int32_t first = cadModel(101254);
    const int32_t marker = cadModel(1, kMarkerName);
    const int32_t last = cadModel(2);
    ASSERT_EQ(EdsPsFindMarkerModel(), 0);
    const int32_t p = taggedPoint(first);
    const int32_t q = taggedPoint(last);
    point(0);  // keeps the store from emptying

    EXPECT_EQ(DbDeleteAllCadModels(), 0);
    void* record = nullptr;
    EXPECT_EQ(mDbGetModelReadKeyId(first, &record), 13000133);
    EXPECT_EQ(mDbGetModelReadKeyId(last, &record), 13000133);
    EXPECT_EQ(mDbGetModelReadKeyId(marker, &record), 0);
    EXPECT_FALSE(exists(0, p) && label(0, p) > 0);
    EXPECT_FALSE(exists(0, q) && label(0, q) > 0);
    // A second run meets only the marker and still succeeds.
    EXPECT_EQ(DbDeleteAllCadModels(), 0);
}

TEST_F(CadModelDeletion, EdgeVertexIdsByTheCurvesVertexCount)
{
    const int32_t a = point(0);
    const int32_t b = point(0);
    struct Case {
        const char* name;
        int32_t curve;
        int32_t status;
        int32_t v0, v1;
    };
    // A closed curve gives its one vertex twice, and a curve without vertices gives zeros. For an
    // unknown id the output stays untouched, which the -5 values show.
    const Case cases[] = {
        {"none", curve(0, {}), 0, 0, 0},
        {"closed", curve(0, {a}), 0, a, a},
        {"open", curve(0, {b, a}), 0, b, a},
        {"absent", 99, 13000097, -5, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t v[2] = {-5, -5};
        EXPECT_EQ(SgmDbGetEdgeVertexIds(c.curve, v), c.status);
        EXPECT_EQ(v[0], c.v0);
        EXPECT_EQ(v[1], c.v1);
    }
    // Three vertices fit none of these cases: the call returns -1 and prints a line, so the
    // capture must start before it.
    const int32_t three = curve(0, {a, b, a});
    int32_t v[2] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(SgmDbGetEdgeVertexIds(three, v), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sgm/db/SgmDbGetEdgeVertexIds 65: status = -1\n");
}

TEST_F(CadModelDeletion, FaceVertexIdsAndTheirCount)
{
    const int32_t q = point(0);
    const int32_t r = point(0);
    // The two edges run q to r and r to q, and each gives its start, so the face lists q, then r.
    const int32_t s = surface(0, {curve(0, {q, r}), curve(0, {r, q})});
    setBlob(3, s, faceBlob());
    int32_t count = 0;
    int32_t status = -1;
    // The status comes back twice, as the return value and through the last argument, and both
    // must agree.
    EXPECT_EQ(DbGetFaceVertexCount(s, &count, &status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(count, 2);
    int32_t ids[2] = {};
    ASSERT_EQ(SgmDbGetGFaceVertexIds(s, 2, ids), 0);
    EXPECT_EQ(ids[0], q);
    EXPECT_EQ(ids[1], r);
    EXPECT_EQ(DbGetFaceVertexCount(99, &count, &status), 13000122);
    EXPECT_EQ(status, 13000122);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SgmDbGetGFaceVertexIds(99, 2, ids), 13000122);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sgm/db/SgmDbGetGFaceVertexIds 57: status = 13000122\n");
}

} // namespace
