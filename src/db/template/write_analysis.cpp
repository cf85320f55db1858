// Analysis types, then the analysis codes that name their default type.
#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "platform/schema/tables.h"

namespace {

// The analysis type of that name; 1 when there is none.
KdbResult typeByName(Database& db, const std::string& name, InstanceHandle* row)
{
    // The key is filled with the name and then used for the lookup, which sets row to the matching
    // type.
    KeyStructure key(*AnalysisTypename::key);
    AnalysisTypename(key).set_name(name.c_str());
    return db.lookup(key, row);
}

} // namespace

// All types are inserted before the first code, since a code finds its default type by looking up
// its name in the database. The first failing call ends the work and its result is returned;
// nothing here undoes rows already inserted.
int32_t writeTemplateAnalysis(const TemplateDescription& description, Database& db)
{
    for (const TemplateAnalysisType& t : description.analysisTypes) {
        KdbRef<AnalysisType> row;
        if (KdbResult r = AnalysisType::insert(row, t.id, t.name.c_str(), &db); r != KdbResult::Success) {
            return r.value();
        }
    }
    for (const TemplateAnalysisCode& c : description.analysisCodes) {
        KdbRef<AnalysisCode> row;
        if (KdbResult r = AnalysisCode::insert(row, c.id, c.name.c_str(), &db); r != KdbResult::Success) {
            return r.value();
        }
        // A code without a default type is complete after its insert; looking up an empty name
        // would turn this allowed case into a failure.
        if (c.defaultAnalType.empty()) {
            continue;
        }
        InstanceHandle type;
        if (KdbResult r = typeByName(db, c.defaultAnalType, &type); r != KdbResult::Success) {
            return r.value();
        }
        if (KdbResult r = row.set_defaultAnalType(type); r != KdbResult::Success) {
            return r.value();
        }
    }
    return 0;
}
