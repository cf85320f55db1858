// The single ControlInfo row and the product version the engine records.
#include <utility>

#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "platform/schema/tables.h"

namespace {

// Finds a row by name through any name key: Name is the accessor that writes the name into the key
// structure, and key must be the one belonging to that same accessor.
template <class Name>
KdbResult byName(Database& db, const KdbKey* key, const std::string& name, InstanceHandle* row)
{
    KeyStructure k(*key);
    Name(k).set_name(name.c_str());
    return db.lookup(k, row);
}

} // namespace

// One result, r, runs through the whole function: each step works only while r is still Success,
// so the first failure skips everything after it and is what the caller gets. The analysis, load
// case and viewport rows must already exist, because they are looked up here and not created.
int32_t writeTemplateControl(const TemplateDescription& description, Database& db)
{
    const TemplateControlInfo& c = description.control;
    KdbRef<ControlInfo> row;
    KdbResult r = ControlInfo::insert(row, &db);
    using TextSetter = KdbResult (ControlInfo::*)(const char*);
    // The table pairs each text setter with the address of its value in description, so another
    // plain text column takes just one more line.
    const std::pair<TextSetter, const std::string*> texts[] = {
        {&ControlInfo::set_databaseVersion, &c.databaseVersion},
        {&ControlInfo::set_k7Version, &c.k7Version},
        {&ControlInfo::set_currProductUsingDb, &c.currProductUsingDb},
        {&ControlInfo::set_lastProductUsingDb, &c.lastProductUsingDb},
    };
    for (const auto& [set, value] : texts) {
        if (r == KdbResult::Success) {
            r = (row.*set)(value->c_str());
        }
    }
    InstanceHandle code;
    // An empty name means no default and leaves the column unset. A name that is given but not
    // found is a failure, and the same holds for the analysis type and the load case below.
    if (r == KdbResult::Success && !c.defaultAnalCode.empty()) {
        r = byName<AnalysisCodename>(db, AnalysisCodename::key, c.defaultAnalCode, &code);
        if (r == KdbResult::Success) {
            r = row.set_defaultAnalCode(code);
        }
    }
    InstanceHandle type;
    if (r == KdbResult::Success && !c.defaultAnalType.empty()) {
        r = byName<AnalysisTypename>(db, AnalysisTypename::key, c.defaultAnalType, &type);
        if (r == KdbResult::Success) {
            r = row.set_defaultAnalType(type);
        }
    }
    if (r == KdbResult::Success) {
        r = row.set_maxParamSetId(c.maxParamSetId);
    }
    InstanceHandle loadCase;
    if (r == KdbResult::Success && !c.activeLoadCase.empty()) {
        r = byName<LoadCasename>(db, LoadCasename::key, c.activeLoadCase, &loadCase);
        if (r == KdbResult::Success) {
            r = row.set_activeLoadCase(loadCase);
        }
    }
    KdbRef<Viewport> viewport;
    // Viewport id 0 stands for no current viewport, so no lookup is made for it.
    if (r == KdbResult::Success && c.currentVp != 0) {
        r = Viewport::lookup(viewport, c.currentVp, &db);
        if (r == KdbResult::Success) {
            r = row.set_currentVp(viewport);
        }
    }
    if (r == KdbResult::Success) {
        // The product version is set on the database itself and not on the ControlInfo row, and
        // only after every step on the row has succeeded.
        r = db.setProductVersion(c.productVersion.c_str());
    }
    return r.value();
}
