// A file written before connectors kept their data in entity slots: its
// Connector rows had the data in columns of their own and no duid,
// connection or simulation tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "connector_fixture.h"
#include "platform/schema/tables.h"
#include "support/temp_dir.h"

namespace {

// The element type matters for the array kinds. A fixed array gets three entries, enough for the
// one such column, the point.
KdbAttributeDesc attribute(const char* name, KdbType type, KdbType element = KdbType::Int32) {
  KdbAttributeDesc a;
  a.name = name;
  a.type = type;
  a.element = element;
  if (type == KdbType::FixedArray) a.dims = {3};
  return a;
}

// Derives the older layout from the current description by taking out the later tables and columns
// and putting the former data columns back, so everything else stays equal to the current schema.
std::unique_ptr<KdbSchema> olderSchema() {
  KdbSchemaDesc desc = schema_tables::description();
  const char* added[] = {"SimPart", "Connection", "SimNode", "SimElement", "SimPid", "SimXYZ", "SimGroup"};
  std::erase_if(desc.entities, [&](const KdbEntityDesc& e) {
    return std::find(std::begin(added), std::end(added), e.name) != std::end(added);
  });
  // Searched for after the erase above, which moves entities and could leave an earlier iterator
  // pointing at the wrong one.
  auto connector = std::find_if(desc.entities.begin(), desc.entities.end(),
                                [](const KdbEntityDesc& e) { return e.name == "Connector"; });
  EXPECT_NE(connector, desc.entities.end());
  std::erase_if(connector->attributes, [](const KdbAttributeDesc& a) { return a.name == "duid" || a.name == "connection"; });
  // The key goes together with its column, as it would otherwise name an attribute that the entity
  // no longer has.
  std::erase_if(connector->keys, [](const KdbKeyDesc& k) { return k.name == "duid"; });
  for (const char* name : {"propRegion", "gs", "ga", "gb"}) connector->attributes.push_back(attribute(name, KdbType::Int32));
  connector->attributes.push_back(attribute("point", KdbType::FixedArray, KdbType::Double));
  connector->attributes.push_back(attribute("patternA", KdbType::VarArray));
  connector->attributes.push_back(attribute("patternB", KdbType::VarArray));
  std::string error;
  auto schema = KdbSchema::build(desc, &error);
  EXPECT_NE(schema, nullptr) << error;
  return schema;
}

TEST(ConnectorOlderFile, OpensAndTakesNewConnectors) {
  TempDir dir;
  const std::string path = dir.file("older.db");
  {
    // Declared before the database that uses it, so the schema is destroyed after it.
    auto schema = olderSchema();
    ASSERT_NE(schema, nullptr);
    Database older;
    ASSERT_EQ(KdbSession::openDb(&older, path.c_str(), KdfOpenCreate, schema.get()), KdbResult::Success);
    const KdbEntity& connector = *schema->findEntity("Connector");
    InstanceHandle row;
    // The row is written through raw handles and attribute names looked up in the older schema,
    // because the Connector class follows the current one.
    ASSERT_EQ(older.allocate(connector, &row), KdbResult::Success);
    // The first pair fixes the element type for the braced ones after it. The point and pattern
    // columns are not set.
    for (auto [name, v] : {std::pair{"id", 4}, {"type_id", 10}, {"state", 4}, {"propRegion", 3}, {"gs", 21}})
      ASSERT_EQ(row.setInt(*connector.findAttribute(name), v), KdbResult::Success) << name;
    ASSERT_EQ(older.commit(), KdbResult::Success);
    ASSERT_EQ(KdbSession::close(&older), KdbResult::Success);
  }
  // The older database is closed and out of scope by now. The same file is opened for update
  // without passing the older schema.
  Db db;
  ASSERT_EQ(db.open(path.c_str(), KdfOpenUpdate), KdbResult::Success);
  KdbRef<Connector> row;
  ASSERT_EQ(Connector::lookup(row, 4, Db::m_current), KdbResult::Success);
  EXPECT_EQ(row.type_id(), 10);
  EXPECT_EQ(row.state(), 4);
  conntest::addRegion(3);
  // Creating a weld needs the connection and simulation tables that the file was written without,
  // so reading back 21 and 11 below shows that they are usable after opening.
  EXPECT_EQ(conntest::gridWeld(5, 3, 21, {11}, {}), 0);
  TarvexCWELD_GRIDID weld;
  ASSERT_EQ(weld.InitFromId(KdbRef<Connector>(), 5), 0);
  int32_t pid = 0, gs = 0, ga = 0, gb = 0, a[8], b[8];
  EXPECT_EQ(weld.GetData(&pid, &gs, &ga, &gb, a, b), 0);
  EXPECT_EQ(gs, 21);
  EXPECT_EQ(ga, 11);
  db.close();
}

}  // namespace
