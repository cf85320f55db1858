/*
 * Deletes the plot rows that belong to one curve, finding tables, keys and attributes by name in
 * the schema at run time. The XYCurve row is looked up first, because the other two tables are
 * searched by reference to it. Its data rows go next, then the posted rows, and the plot row
 * itself last. Each step runs in its own block, and the first real failure stops the sequence with
 * the later rows still in place.
 */
#include "db/geometry/curve_plot_rows.h"

#include "db/util/access_frame.h"
#include "db/util/persistent_segment.h"
#include "platform/kdb/database.h"

namespace {

constexpr const char* kSource = "db/util/dbTrigger";
// A plot that is not there is no error: 100 maps to this and then to 0.
constexpr int32_t kNoRow = 13000213;

constexpr DbBlockTexts kCurveTexts{kSource, 146, "DbAbort during dbCurveDeleteCascade xycurve",
                                   "DbAlert during dbCurveDeleteCascade xycurve", kNoRow};
constexpr DbBlockTexts kDataTexts{kSource, 177, "DbAbort during dbCurveDeleteCascade xycurve_data",
                                  "DbAlert during dbCurveDeleteCascade xycurve_data", kNoRow};
constexpr DbBlockTexts kPostedTexts{kSource, 212, "DbAbort during dbCurveDeleteCascade xyposted_curve",
                                    "DbAlert during dbCurveDeleteCascade xyposted_curve", kNoRow};

// Applied to each block's status, so that "no row" at any stage lets the removal go on.
int32_t settled(int32_t st)
{
    return st == kNoRow ? 0 : st;
}

// Removes every row the iterator gives.
KdbResult removeAll(BaseIter& it)
{
    InstanceHandle row;
    KdbResult r = it.next(&row);
    for (; r == KdbResult::Success; r = it.next(&row)) {
        if (const KdbResult rm = row.remove(); rm != KdbResult::Success) {
            return rm;
        }
    }
    // Running out of rows is the normal way to finish; any other result that stopped the loop is a
    // failure and is passed on.
    return r == KdbResult::EndOfIteration ? KdbResult(KdbResult::Success) : r;
}

} // namespace

int32_t dbRemoveCurvePlotRows(int32_t curveId)
{
    Database* db = dbStoreDatabase();
    const KdbSchema* schema = db != nullptr && db->isOpen() ? db->getSchema() : nullptr;
    const KdbEntity* curves = schema != nullptr ? schema->findEntity("XYCurve") : nullptr;
    const KdbKey* curveKey = curves != nullptr ? curves->findKey("id") : nullptr;
    // Covers a missing or closed database, a missing schema and a missing table or key alike: each
    // earlier pointer that is null makes the following ones null.
    if (curveKey == nullptr) {
        return 0;
    }
    InstanceHandle plot;
    bool found = false;
    int32_t st = DbRunBlock(kCurveTexts, [&](DbChain& c) {
        KeyStructure k(*curveKey);
        c.then([&] { return k.setInt(0, curveId); });
        c.then([&] { return db->lookup(k, &plot); });
        c.apply([&] { found = true; });
    });
    // found separates a plot that was read from a lookup that merely ended without error; plot may
    // be used below only when it is set.
    if (settled(st) != 0 || !found) {
        return settled(st);
    }
    // The plot row goes last: removing it first would clear the references
    // by which its data and postings are found.
    if (const KdbEntity* data = schema->findEntity("XYCurveData"); data != nullptr) {
        // A schema may have the table without this key, or lack both; the step is then skipped,
        // not failed.
        if (const KdbKey* dataKey = data->findKey("xyCurve"); dataKey != nullptr) {
            st = DbRunBlock(kDataTexts, [&](DbChain& c) {
                KeyStructure k(*dataKey);
                BaseIter it;
                c.then([&] { return k.setRef(0, plot); });
                // Matches on the first key field alone, so it gives all data rows of the plot,
                // however many there are.
                c.then([&] { return db->partialLookup(k, 1, &it); });
                c.then([&] { return removeAll(it); });
            });
            if (settled(st) != 0) {
                return st;
            }
        }
    }
    if (const KdbEntity* posted = schema->findEntity("XYPostedCurve"); posted != nullptr) {
        if (const KdbAttribute* ref = posted->findAttribute("xyCurve"); ref != nullptr) {
            st = DbRunBlock(kPostedTexts, [&](DbChain& c) {
                BaseIter it;
                // The reference is taken here as a plain attribute and not as a key, so every
                // posted row is visited and compared. The cost grows with the whole table, not
                // with this curve's postings.
                c.then([&] { return db->getAll(*posted, &it); });
                c.then([&] {
                    InstanceHandle row;
                    KdbResult r = it.next(&row);
                    for (; r == KdbResult::Success; r = it.next(&row)) {
                        InstanceHandle target;
                        // Two handles mean the same row when their page references are equal. A
                        // row whose reference cannot be read counts as belonging to another plot
                        // and is kept.
                        if (row.getRef(*ref, &target) == KdbResult::Success &&
                            target.getPageReference() == plot.getPageReference()) {
                            if (const KdbResult rm = row.remove(); rm != KdbResult::Success) {
                                return rm;
                            }
                        }
                    }
                    return r == KdbResult::EndOfIteration ? KdbResult(KdbResult::Success) : r;
                });
            });
            if (settled(st) != 0) {
                return st;
            }
        }
    }
    return settled(DbRunBlock(kCurveTexts, [&](DbChain& c) { c.then([&] { return plot.remove(); }); }));
}
