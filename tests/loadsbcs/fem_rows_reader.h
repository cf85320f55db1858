#pragma once
// The FEM region rows of a Load/BC with the real values of their data rows,
// ordered by entity id, and the Load/BCs of a load case.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/fa/lc/load_case_contents.h"
#include "db/fa/lc/load_cases.h"
#include "platform/schema/tables.h"

struct FemRowRead {
    int32_t type = 0, id = 0, subId = 0, setOrder = 0;
    std::vector<std::vector<float>> values;
    // Parallel to values: each data row's variable, 0 for a scalar and 1
    // for a vector, and its dynamic field's name (empty for none).
    std::vector<int32_t> variables, vectors;
    std::vector<std::string> fields;
};

inline std::vector<FemRowRead> readFemRows(int32_t lbcId)
{
    std::vector<FemRowRead> out;
    BaseIter it;
    KeyStructure key(*LbcFemRegionlbc::key);
    LbcFemRegionlbc(key).set_lbc(lbcId);
    if (Db::m_current->partialLookup(key, 1, &it) != KdbResult::Success)
        return out;
    KdbRef<LbcFemRegion> r;
    std::vector<KdbRef<LbcFemRegion>> regions;
    while (it.next(&r) == KdbResult::Success)
        regions.push_back(r);
    for (const KdbRef<LbcFemRegion>& region : regions) {
        FemRowRead row;
        row.type = region.appRegionItem().entityType();
        row.id = region.appRegionItem().entityId();
        row.subId = region.appRegionItem().entitySubId();
        row.setOrder = region.appRegionSetOrder();
        KeyStructure dataKey(*LbcFemDataAllKey::key);
        LbcFemDataAllKey k(dataKey);
        k.set_lbc(lbcId);
        k.set_lbcFemRegion(region);
        BaseIter data;
        if (Db::m_current->partialLookup(dataKey, 2, &data) == KdbResult::Success) {
            KdbRef<LbcFemData> d;
            while (data.next(&d) == KdbResult::Success) {
                KdbFixedArray<float, 3> v = d.realValue();
                row.values.push_back({v.get(0), v.get(1), v.get(2)});
                row.variables.push_back(d.lbcVariable());
                row.vectors.push_back(d.scalarOrVector());
                const KdbRef<Field> field = d.dynField().get(0);
                row.fields.push_back(field.isNull() ? "" : field.name().str());
            }
        }
        out.push_back(row);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const FemRowRead& a, const FemRowRead& b) { return a.type != b.type ? a.type < b.type : a.id < b.id; });
    return out;
}

// The Load/BC ids a load case lists; *status the first failing call's, 0
// when both worked.
inline std::vector<int32_t> loadCaseLbcs(const std::string& loadCase, int32_t* status)
{
    int32_t count = 0;
    if ((*status = DbCountLbcByLoadCaseName(loadCase.c_str(), &count)) != 0)
        return {};
    std::vector<int32_t> ids(size_t(count) + 1);
    int32_t id = 0, type = 0, listed = 0;
    char description[257] = {}, dynamic[81] = {};
    float map = 0;
    *status = DbGetLoadCaseExpanded(loadCase.c_str(), &id, &type, description, &listed, ids.data(), dynamic, &map,
                                    nullptr);
    ids.resize(size_t(std::max(listed, 0)));
    return ids;
}

inline std::vector<int32_t> lbcsOfLoadCase(const std::string& loadCase)
{
    int32_t status = 0;
    std::vector<int32_t> ids = loadCaseLbcs(loadCase, &status);
    EXPECT_EQ(status, 0) << loadCase;
    return ids;
}
