// The types of loads and boundary conditions of a new database, each with
// its application regions and the data types those regions select.
#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "platform/schema/tables.h"

// Inserts every type with its regions first, then the datatype rows, which look up both their type
// and their region. A datatype row naming a type or region that was not made therefore fails at
// its lookup, and that result is returned.
int32_t writeTemplateLbcTypes(const TemplateDescription& description, Database& db)
{
    for (const TemplateLbcType& t : description.lbcTypes) {
        KdbRef<LbcType> type;
        KdbResult r = LbcType::insert(type, t.id, &db);
        if (r == KdbResult::Success) {
            r = type.set_name(t.name.c_str());
        }
        // Regions are numbered from 1: a count of 3 makes regions 1, 2 and 3, and a count of 0
        // makes none. The test of r stops the loop at the first failed insert.
        for (int32_t region = 1; region <= t.regions && r == KdbResult::Success; ++region) {
            KdbRef<ApplicationRegion> row;
            r = ApplicationRegion::insert(row, type, region, &db);
        }
        if (r != KdbResult::Success) {
            return r.value();
        }
    }
    for (const TemplateLbcSelectDatatype& s : description.lbcSelectDatatypes) {
        KdbRef<LbcType> type;
        KdbRef<ApplicationRegion> region;
        KdbRef<LbcSelectDatatype> row;
        KdbResult r = LbcType::lookup(type, s.lbcType, &db);
        if (r == KdbResult::Success)
            r = ApplicationRegion::lookup(region, type, s.region, &db);
        // The category is narrowed to 16 bits for the insert, so it must lie within the int16
        // range to keep its value.
        if (r == KdbResult::Success)
            r = LbcSelectDatatype::insert(row, type, static_cast<int16_t>(s.category), s.dimension, region, &db);
        if (r == KdbResult::Success)
            r = row.set_geoSelectDatatype(s.geoSelectDatatype.c_str());
        if (r == KdbResult::Success)
            r = row.set_femSelectDatatype(s.femSelectDatatype.c_str());
        if (r != KdbResult::Success) {
            return r.value();
        }
    }
    return 0;
}
