// The Preference rows, each holding the value of its data type.
#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "platform/schema/tables.h"

namespace {

// Runs the one setter that matches dataType; the other value fields of p are not read.
KdbResult setValue(KdbRef<Preference>& row, const TemplatePreference& p)
{
    switch (p.dataType) {
    case kPreferenceInteger:
        return row.set_intPref(p.intPref);
    case kPreferenceLogical:
        return row.set_logPref(p.logPref);
    case kPreferenceReal:
        return row.set_realPref(p.realPref);
    case kPreferenceText:
        return row.set_charPref(p.charPref.c_str());
    default:
        // By now the caller has inserted the row and set its dataType, so an unknown type ends the
        // writing with that row already made.
        return KdbResult::BadArgument;
    }
}

} // namespace

int32_t writeTemplatePreferences(const TemplateDescription& description, Database& db)
{
    for (const TemplatePreference& p : description.preferences) {
        KdbRef<Preference> row;
        KdbResult r = Preference::insert(row, p.id, &db);
        if (r == KdbResult::Success) {
            // Each step runs only if the one before succeeded, so r holds the first failure.
            r = row.set_dataType(p.dataType);
        }
        if (r == KdbResult::Success) {
            r = setValue(row, p);
        }
        if (r != KdbResult::Success) {
            return r.value();
        }
    }
    return 0;
}
