/*
 * Checks that the XY plot rows belonging to a curve go away with it and that the plots of other
 * curves stay. The tests run on a store whose schema is the model schema plus three plot tables; a
 * plot row is keyed by its curve's id, and data and posted rows refer to that plot row. One test
 * destroys a curve through the general record call and counts what is left, the other makes a
 * removal fail and looks for the reported text.
 */
#include "db/geometry/curve_plot_rows.h"

#include <gtest/gtest.h>

#include <memory>

#include "db/geometry/geometry_class_ops.h"
#include "db/geometry/geometry_table.h"
#include "db/util/table_class.h"
#include "geometry_fixture.h"
#include "support/output_capture.h"
#include "model_schema_with.h"

namespace {

// The store's schema with the three XY plot tables.
const KdbSchema& plotSchema()
{
    // Built once and kept until the program ends, because each test's store is given a pointer to
    // it.
    static const std::unique_ptr<KdbSchema> schema = [] {
        const KdbAttributeDesc ref = schemaAttribute("xyCurve", KdbType::Ref, "XYCurve");
        KdbEntityDesc curve;
        curve.name = "XYCurve";
        curve.attributes = {schemaAttribute("id", KdbType::Int32)};
        curve.keys = {{"id", {"id"}, true}};
        KdbEntityDesc data;
        data.name = "XYCurveData";
        data.attributes = {ref};
        data.keys = {{"xyCurve", {"xyCurve"}, false}};
        KdbEntityDesc posted;
        posted.name = "XYPostedCurve";
        // Has the reference but no key on it, unlike XYCurveData.
        posted.attributes = {ref};
        return modelSchemaWith({curve, data, posted});
    }();
    return *schema;
}

class CurvePlotRows : public GeometryStore {
protected:
    // Replaces the base set-up, so that the store is made with the plot tables.
    void SetUp() override { file_ = std::make_unique<StoreFile>(&plotSchema()); }

    const KdbEntity& entity(const char* name) { return *plotSchema().findEntity(name); }

    InstanceHandle plot(int32_t curveId)
    {
        // The key alone is enough to insert the row, since the id is the table's only attribute.
        KeyStructure k(*entity("XYCurve").findKey("id"));
        k.setInt(0, curveId);
        InstanceHandle row;
        EXPECT_EQ(file_->db().insert(k, &row), KdbResult::Success);
        return row;
    }

    void attach(const char* table, const InstanceHandle& to, int n)
    {
        for (int i = 0; i < n; ++i) {
            InstanceHandle row;
            ASSERT_EQ(file_->db().allocate(entity(table), &row), KdbResult::Success);
            // A row is allocated first and linked afterwards; until then it belongs to no plot.
            ASSERT_EQ(row.setRef(*entity(table).findAttribute("xyCurve"), to), KdbResult::Success);
        }
    }

    int32_t count(const char* table)
    {
        int32_t n = -1;
        EXPECT_EQ(file_->db().getCount(entity(table), &n), KdbResult::Success);
        return n;
    }
};

TEST_F(CurvePlotRows, DestroyingACurveRemovesItsPlotOnly)
{
    const int32_t c = curve(0, {});
    const int32_t other = curve(0, {});
    const InstanceHandle mine = plot(c);
    const InstanceHandle kept = plot(other);
    // Different numbers per table and curve: 3 and 1 data rows, 2 and 1 posted rows. After the
    // destroy each table must hold exactly the one row of the other curve.
    attach("XYCurveData", mine, 3);
    attach("XYCurveData", kept, 1);
    attach("XYPostedCurve", mine, 2);
    attach("XYPostedCurve", kept, 1);

    DbPersistentPtr p{};
    ASSERT_EQ(geom::lookupKeyId(geom::kCurve, c, &p), 0);
    // Goes through the general destroy call, which shows that removing the plot rows is part of
    // destroying a curve.
    ASSERT_EQ(dbDestroyRecord(1, &p), 0);
    EXPECT_EQ(count("XYCurve"), 1);
    EXPECT_EQ(count("XYCurveData"), 1);
    EXPECT_EQ(count("XYPostedCurve"), 1);
    // A curve without a plot has nothing to remove.
    EXPECT_EQ(dbRemoveCurvePlotRows(c), 0);
}

TEST_F(CurvePlotRows, AnEngineFailureIsReportedWithTheBlockText)
{
    const int32_t c = curve(0, {});
    attach("XYCurveData", plot(c), 1);
    f7test::OutputCapture capture;
    // Armed once the rows are in place, so it hits the first removal of the cascade.
    KdbFaultInjector::failNext(23, "remove");
    EXPECT_EQ(dbRemoveCurvePlotRows(c), 13000007);
    KdbFaultInjector::reset();
    std::string shown;
    // The text is joined from all calls, so the search does not depend on which of them carried
    // it.
    for (const f7test::HookCall& call : capture.calls()) {
        shown += call.text;
    }
    EXPECT_NE(shown.find("DbAbort during dbCurveDeleteCascade xycurve_data"), std::string::npos) << shown;
}

} // namespace
