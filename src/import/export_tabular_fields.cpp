// Tabular fields of the reader's model into the database: a table of
// dependent values over up to three independent variables.
#include "feak7/model_item_classes.h"

#include "db/fa/field/field_create.h"
#include "import/export_log.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kField = "CFMTabularField::Export()";

// The values of independent variable k (1 to 3) at positions 0 to n - 1.
std::vector<float> ReadTable(IFMTabularField* field, int variable, int32_t n,
                             FloatRangeCheck& range)
{
    std::vector<float> table(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i)
    {
        // The getter takes pointers, so it is handed fresh copies; a reader that writes to them
        // cannot disturb the loop counter or the next call.
        int v = variable;
        int position = i;
        double value = 0.0;
        field->GetIndependentsAtPosition(&v, &position, &value);
        table[static_cast<size_t>(i)] = range.Narrow(value);
    }
    return table;
}

} // namespace

unsigned int CFMTabularField::Export(IFMFeaModel*, CMessage& log)
{
    int id = 0;
    GetId(&id);
    std::string name = ReadReaderText(128, [&](char* out) { GetName(out); });
    int type = 0;
    GetType(&type);
    int c1 = 0, c2 = 0, c3 = 0;
    GetActiveIndependentVariable(&c1, &c2, &c3);
    int s1 = 0, s2 = 0, s3 = 0;
    GetNumEntries(&s1, &s2, &s3);

    // The first zero code ends the count: codes (1, 2, 0) give 2 variables, and a zero first code
    // gives 0, which is refused below together with an empty first axis.
    int32_t variables = c1 == 0 ? 0 : (c2 == 0 ? 1 : (c3 == 0 ? 2 : 3));
    if (variables == 0 || s1 <= 0)
    {
        log << "Independent Variables not in proper order." << std::endl;
        return 0;
    }
    int32_t coordinateType = 0;
    // The sign of the codes selects the coordinate type and a zero goes with either sign: (1, 2,
    // 0) gives 0, (-1, -2, 0) gives 1, and (1, -2, 0) is refused.
    if (c1 > 0 && c2 >= 0 && c3 >= 0)
        coordinateType = 0;
    else if (c1 < 0 && c2 <= 0 && c3 <= 0)
        coordinateType = 1;
    else
    {
        log << "Can not create field with Real AND Parameteric type." << std::endl;
        return 0;
    }

    // One check object gathers the range result of all three axes and of the dependents, so it is
    // tested once, after the last value is read.
    FloatRangeCheck range;
    std::vector<float> t1 = ReadTable(this, 1, s1, range);
    // An axis without entries becomes the single value 0. The choice depends on the reader's own
    // size, so it must come before s2 and s3 are raised to 1.
    std::vector<float> t2 = s2 < 1 ? std::vector<float>{0.0f} : ReadTable(this, 2, s2, range);
    std::vector<float> t3 = s3 < 1 ? std::vector<float>{0.0f} : ReadTable(this, 3, s3, range);
    // A size of 1 keeps the product and the loops below from collapsing to nothing for a table of
    // fewer variables.
    if (s2 < 1)
        s2 = 1;
    if (s3 < 1)
        s3 = 1;

    // The first factor is widened so that the product is formed in 64 bits: 2000 x 2000 x 2000 is
    // 8,000,000,000, past the int32_t limit. The limit also keeps the int position below from
    // overflowing.
    int64_t total = int64_t{s1} * s2 * s3;
    if (total > std::numeric_limits<int32_t>::max())
    {
        ImportFailed(log) << "ERROR - " << kField << " - : " << std::endl;
        log << "Field " << name << ": table of " << s1 << " x " << s2 << " x " << s3 << " values is too large." << std::endl;
        return 0;
    }

    // The reader's order has variable 1 varying fastest; the database's
    // has variable 3 varying fastest.
    std::vector<float> dependents(static_cast<size_t>(total), 0.0f);
    for (int k = 0; k < s3; ++k)
        for (int j = 0; j < s2; ++j)
            for (int i = 0; i < s1; ++i)
            {
                int position = (k * s2 + j) * s1 + i;
                double value = 0.0;
                GetDependentsAtPosition(&position, &value);
                // With sizes 2 x 3 x 2, the entry i=1, j=2, k=0 is read at position (0*3+2)*2+1 =
                // 5 and stored at (1*3+2)*2+0 = 10.
                dependents[static_cast<size_t>((int64_t{i} * s2 + j) * s3 + k)] =
                    range.Narrow(value);
            }
    // Tested before the database call, so a field with one value that does not fit is left out
    // whole.
    if (!range.fits)
    {
        LogValueBeyondFloat(log, "field " + name, range.beyond);
        return 0;
    }

    int32_t fieldId = id;
    int32_t status =
        DbFCreateField(&fieldId, name.c_str(), type, 0, 0, 0, 1, coordinateType, 0, 1, variables, c1, c2,
                       c3, 0, 0, 0, "", "", "", 0, s1, s2, s3, t1.data(), t2.data(), t3.data(),
                       dependents.data());
    if (status != 0)
        ImportFailed(log) << "DbFCreateField failed with status" << status << std::endl;
    return 0;
}
