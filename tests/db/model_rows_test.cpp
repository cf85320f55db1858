/*
 * Checks how rows of the model tables and records of the store affect each other: detaching a
 * point clears the fields placed on it, and a group that names a class-8 record keeps that record
 * from being destroyed. The fixture opens its store on a schema extended with the Field, Marker
 * and Group tables, which the tests fill by attribute name. Store records get their ids from the
 * class table, and the rows refer to them by those numbers.
 */
#include "db/geometry/model_rows.h"

#include <gtest/gtest.h>

#include <memory>

#include "db/geometry/geometry_class_ops.h"
#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_records.h"
#include "db/util/access_frame.h"
#include "db/util/table_class.h"
#include "geometry_fixture.h"
#include "model_schema_with.h"

namespace {

// The store's schema with fields, groups and markers.
const KdbSchema& modelRowsSchema()
{
    // Built on the first call and kept until the program ends, because each test's store file is
    // given a pointer to it.
    static const std::unique_ptr<KdbSchema> schema = [] {
        KdbEntityDesc field;
        field.name = "Field";
        field.attributes = {schemaAttribute("entityType", KdbType::Int16), schemaAttribute("entityId", KdbType::Int32)};
        KdbEntityDesc marker;
        marker.name = "Marker";
        marker.attributes = {schemaAttribute("id", KdbType::Int32)};
        KdbEntityDesc group;
        group.name = "Group";
        group.attributes = {schemaAttribute("crntMarker", KdbType::Ref, "Marker"),
                            schemaAttribute("crntResultVector", KdbType::Int32)};
        return modelSchemaWith({field, marker, group});
    }();
    return *schema;
}

class ModelRows : public GeometryStore {
protected:
    // The store file is made here with the extended schema in place of the fixture's usual set-up;
    // row() finds its tables only in that schema.
    void SetUp() override { file_ = std::make_unique<StoreFile>(&modelRowsSchema()); }

    const KdbEntity& entity(const char* name) { return *modelRowsSchema().findEntity(name); }

    // Sets integer attributes only; a reference such as crntMarker has to be set on the returned
    // handle. Table and attribute names must exist in the schema, since the results of the lookups
    // are dereferenced at once.
    InstanceHandle row(const char* table, std::initializer_list<std::pair<const char*, int64_t>> values)
    {
        InstanceHandle r;
        EXPECT_EQ(file_->db().allocate(entity(table), &r), KdbResult::Success);
        for (const auto& [name, v] : values) {
            EXPECT_EQ(r.setInt(*entity(table).findAttribute(name), v), KdbResult::Success);
        }
        return r;
    }

    std::pair<int64_t, int64_t> fieldEntity(const InstanceHandle& f)
    {
        int64_t t = 0;
        int64_t e = 0;
        EXPECT_EQ(f.getInt(*entity("Field").findAttribute("entityType"), &t), KdbResult::Success);
        EXPECT_EQ(f.getInt(*entity("Field").findAttribute("entityId"), &e), KdbResult::Success);
        return {t, e};
    }

    // A class-8 record with its id kept at byte 88.
    DbPersistentPtr class8()
    {
        const DbClassOps* ops = dbClassOps(8);
        DbPersistentPtr p{};
        EXPECT_EQ(ops->allocate(8, 112, &p), 0);
        void* a = nullptr;
        EXPECT_EQ(dbAddressForWrite(p, &a), 0);
        std::memset(a, 0, 112);
        EXPECT_EQ(ops->construct(8, &p), 0);
        // The address is fetched again because construct is given the pointer itself. After
        // construct the largest id of the class is this record's id, so three calls in a new store
        // give 1, 2 and 3.
        EXPECT_EQ(dbAddressForWrite(p, &a), 0);
        geomrec::setWord(a, 88, dbTableClasses()[8].largestId);
        return p;
    }
};

TEST_F(ModelRows, FieldsOnADetachedPointLoseTheirEntity)
{
    const int32_t p = point(0);
    const InstanceHandle onPoint = row("Field", {{"entityType", 1}, {"entityId", p}});
    // The decoys each differ in one part of the key: this one has the point's id under another
    // entity type, the next has the same type with id p + 1. Both must keep their values, so the
    // change has to match type and id together.
    const InstanceHandle onSolid = row("Field", {{"entityType", 4}, {"entityId", p}});
    const InstanceHandle onOther = row("Field", {{"entityType", 1}, {"entityId", p + 1}});
    EXPECT_EQ(DbFieldsDetachPoint(p), 0);
    EXPECT_EQ(DbLastSqlCode, 0);
    EXPECT_EQ(fieldEntity(onPoint), (std::pair<int64_t, int64_t>{-1, -1}));
    EXPECT_EQ(fieldEntity(onSolid), (std::pair<int64_t, int64_t>{4, p}));
    EXPECT_EQ(fieldEntity(onOther), (std::pair<int64_t, int64_t>{1, p + 1}));
    // Nothing matches the second time, because the first call set the row to -1, -1. That is still
    // a success for the caller, and only the SQL code shows it.
    EXPECT_EQ(DbFieldsDetachPoint(p), 0);
    EXPECT_EQ(DbLastSqlCode, 100);  // nothing left to change
}

TEST_F(ModelRows, AGroupNamingAClass8RecordKeepsIt)
{
    DbPersistentPtr byVector = class8();
    DbPersistentPtr byMarker = class8();
    DbPersistentPtr free = class8();
    row("Group", {{"crntResultVector", 1}});
    const InstanceHandle marker = row("Marker", {{"id", 2}});
    // The result vector is 0 here, so the record with id 2 is held solely through the marker that
    // the group refers to. The first group names id 1 directly, and nothing names id 3.
    InstanceHandle group = row("Group", {{"crntResultVector", 0}});
    ASSERT_EQ(group.setRef(*entity("Group").findAttribute("crntMarker"), marker), KdbResult::Success);

    EXPECT_EQ(dbDestroyRecord(8, &byVector), 13000005);
    EXPECT_EQ(dbDestroyRecord(8, &byMarker), 13000005);
    EXPECT_EQ(dbTableClasses()[8].recordCount, 3);  // refused before anything changed
    EXPECT_EQ(dbDestroyRecord(8, &free), 0);
    EXPECT_EQ(dbTableClasses()[8].recordCount, 2);
}

} // namespace
