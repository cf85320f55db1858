#include "model_schema_with.h"

#include <gtest/gtest.h>

#include "platform/schema/model_schema.h"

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
    KdbSchemaDesc desc = modelSchemaDesc();
    desc.entities.insert(desc.entities.end(), entities.begin(), entities.end());
    std::string error;
    auto built = KdbSchema::build(desc, &error);
    EXPECT_NE(built, nullptr) << error;
    return built;
}
