/*
 * Extends the model schema with extra tables and builds the result, so that tests can reach tables
 * by name.
 */
#include "model_schema_with.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/schema/tables.h"

KdbAttributeDesc schemaAttribute(const char* name, KdbType type, const char* target)
{
    KdbAttributeDesc a;
    a.name = name;
    a.type = type;
    a.target = target;
    return a;
}

std::unique_ptr<KdbSchema> modelSchemaWith(const std::vector<KdbEntityDesc>& entities)
{
    KdbSchemaDesc desc = schema_tables::description();
    for (const KdbEntityDesc& e : entities) {
        // A table the schema already describes wins over the one passed in, whose attributes are
        // then ignored; adding both would describe one name twice.
        bool described = std::any_of(desc.entities.begin(), desc.entities.end(),
                                     [&](const KdbEntityDesc& d) { return d.name == e.name; });
        if (!described)
            desc.entities.push_back(e);
    }
    std::string error;
    auto built = KdbSchema::build(desc, &error);
    EXPECT_NE(built, nullptr) << error;
    return built;
}
