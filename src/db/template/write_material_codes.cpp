// The material code tables of a new database: linearities,
// directionalities and the catalogue of constitutive models.
#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "platform/schema/tables.h"

namespace {

// The name is set only once the insert has succeeded, so the result is that of the first step to
// fail, or Success when both went through.
template <class Row>
KdbResult insertCode(int16_t code, const std::string& name, Database& db)
{
    KdbRef<Row> row;
    KdbResult r = Row::insert(row, code, &db);
    if (r == KdbResult::Success) {
        r = row.set_name(name.c_str());
    }
    return r;
}

} // namespace

// Stops at the first row that fails and returns that result's integer value. Rows inserted before
// it are not taken back here.
int32_t writeTemplateMaterialCodes(const TemplateDescription& description, Database& db)
{
    for (const TemplateMaterialCode& c : description.materialCodes) {
        const KdbResult r = c.table == TemplateMaterialCode::Linearity
                                ? insertCode<MaterialLinearity>(c.code, c.name, db)
                                : insertCode<MaterialDirectionality>(c.code, c.name, db);
        if (r != KdbResult::Success) {
            return r.value();
        }
    }
    for (const TemplateConstitutiveModel& m : description.constitutiveModels) {
        KdbRef<ConstitutiveModel> row;
        // The insert takes the analysis code beside the id, which is why insertCode, with its
        // single code, does not serve here.
        KdbResult r = ConstitutiveModel::insert(row, m.id, m.analysisCode, &db);
        if (r == KdbResult::Success) {
            r = row.set_name(m.name.c_str());
        }
        if (r != KdbResult::Success) {
            return r.value();
        }
    }
    return 0;
}
