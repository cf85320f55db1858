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
            }
        }
        out.push_back(row);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const FemRowRead& a, const FemRowRead& b) { return a.type != b.type ? a.type < b.type : a.id < b.id; });
    return out;
}

// The Load/BC ids a load case lists.
inline std::vector<int32_t> lbcsOfLoadCase(const std::string& loadCase)
{
    int32_t count = 0;
    EXPECT_EQ(DbCountLbcByLoadCaseName(loadCase.c_str(), &count), 0);
    std::vector<int32_t> ids(size_t(count) + 1);
    int32_t id = 0, type = 0, listed = 0;
    char description[257] = {}, dynamic[81] = {};
    float map = 0;
    EXPECT_EQ(DbGetLoadCaseExpanded(loadCase.c_str(), &id, &type, description, &listed, ids.data(), dynamic, &map,
                                    nullptr),
              0);
    ids.resize(size_t(std::max(listed, 0)));
    return ids;
}
