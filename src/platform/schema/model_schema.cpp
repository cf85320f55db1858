#include "platform/schema/model_schema.h"

#include <cstdio>
#include <memory>

#include "utilities/sys/terminate.h"

namespace {

KdbAttributeDesc attribute(const char* name, KdbType type)
{
    KdbAttributeDesc a;
    a.name = name;
    a.type = type;
    return a;
}

KdbSchemaDesc describe()
{
    KdbSchemaDesc s;
    s.version = kModelSchemaVersion;

    // Pages of the record store: row -1 the root information, row j segment j.
    KdbEntityDesc persistentMemory;
    persistentMemory.name = "PersistentMemory";
    persistentMemory.attributes = {attribute("id", KdbType::Int32), attribute("blobLength", KdbType::Int32),
                                   attribute("cachePage", KdbType::Int32)};
    persistentMemory.keys = {{"id", {"id"}, true}};

    s.entities = {persistentMemory};
    return s;
}

} // namespace

const KdbSchemaDesc& modelSchemaDesc()
{
    static const KdbSchemaDesc desc = describe();
    return desc;
}

const KdbSchema& modelSchema()
{
    static const std::unique_ptr<KdbSchema> schema = [] {
        std::string error;
        auto built = KdbSchema::build(modelSchemaDesc(), &error);
        if (!built) {
            // A faulty description is a build defect, never a run-time condition.
            std::fprintf(stderr, "model schema: %s\n", error.c_str());
            utlabort();
        }
        return built;
    }();
    return *schema;
}
