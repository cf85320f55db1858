// The element types and element-property option rows of a new database.
#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "platform/schema/tables.h"

namespace {

// Code is a parameter of its own because ElementType rows are keyed by the uncast o.code, while
// the other tables take an int16_t.
template <class Row, class Code>
KdbResult insertNamed(Code code, const std::string& name, Database& db)
{
    KdbRef<Row> row;
    KdbResult r = Row::insert(row, code, &db);
    if (r == KdbResult::Success) {
        r = row.set_name(name.c_str());
    }
    return r;
}

} // namespace

int32_t writeTemplatePropertyOptions(const TemplateDescription& description, Database& db)
{
    for (const TemplatePropertyOption& o : description.propertyOptions) {
        // Codes of every table but ElementType must fit 16 bits: 70000 would arrive as 4464.
        const auto code = static_cast<int16_t>(o.code);
        // The switch has no default, so a table value without a case keeps this Success and the
        // option adds no row.
        KdbResult r = KdbResult::Success;
        switch (o.table) {
        case TemplatePropertyOption::ElementType:
            r = insertNamed<ElementType>(o.code, o.name, db);
            break;
        case TemplatePropertyOption::Geometric:
            r = insertNamed<GeometricOption>(code, o.name, db);
            break;
        case TemplatePropertyOption::Condense:
            r = insertNamed<CondenseOption>(code, o.name, db);
            break;
        case TemplatePropertyOption::Formulation:
            r = insertNamed<FormulationOption>(code, o.name, db);
            break;
        case TemplatePropertyOption::Laminate:
            r = insertNamed<LaminateOption>(code, o.name, db);
            break;
        case TemplatePropertyOption::DofSet:
            r = insertNamed<DofSet>(code, o.name, db);
            break;
        }
        // The first failure ends the loop; options written before it are not undone here.
        if (r != KdbResult::Success) {
            return r.value();
        }
    }
    return 0;
}
