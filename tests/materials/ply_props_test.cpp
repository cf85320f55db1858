/*
 * Checks that the distinct materials of a laminate are gathered into one run of 120-word records,
 * with a 1-based index telling which record belongs to which ply. Materials are first stored with
 * make(), then fetched by name through fetch(), or by id in the last test, and the status, flags,
 * records and shown message codes are compared. The prompts object is shared by the calls of a
 * test, so it is cleared wherever a second fetch must be judged by its own messages.
 */
#include "materials/util/comp/ply_props.h"

#include "material_db_fixture.h"
#include "materials/util/comp/prop_word_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Fetch {
    // The -1 starts differ from the 0 and 1 the tests expect, so an output that was not written
    // cannot pass for an answer.
    int32_t status = -1, all3D = -1, anyGroup1 = -1, modelsOK = -1, anyFieldStiffness = -1;
    std::vector<float> records;
    std::vector<int32_t> plyIndex;
};

class PlyProps : public MaterialChecksTest {
protected:
    // Joins the padded names into one text per list, without separators, so the callee finds a
    // name by its position and every name has to go through padded().
    Fetch fetch(const std::vector<std::string>& distinct, const std::vector<std::string>& plies)
    {
        std::string names, plyNames;
        for (const auto& n : distinct)
            names += padded(n);
        for (const auto& n : plies)
            plyNames += padded(n);
        const int32_t m = static_cast<int32_t>(distinct.size()), p = static_cast<int32_t>(plies.size());
        Fetch f;
        // At least one record and one index are allocated, so data() points at real storage even
        // when a list is empty, as in the "no plies" case. The -1 fill tells a record that was
        // zeroed from one that was left alone.
        f.records.assign(static_cast<size_t>(std::max(m, 1)) * 120, -1.0f);
        f.plyIndex.assign(static_cast<size_t>(std::max(p, 1)), 0);
        f.status = MAT_LAM_GET_PLY_PROPS(names.data(), &m, plyNames.data(), &p, f.records.data(), f.plyIndex.data(),
                                         &f.all3D, &f.anyGroup1, &f.modelsOK, &f.anyFieldStiffness);
        return f;
    }
    // Only words 2, 3, 5 and 8 are given, the in-plane constants; with directionality 4 this makes
    // the 2D material of the mixed laminate.
    static std::vector<PropValue> plane() { return {{2, 181e9f}, {3, 10.3e9f}, {5, 0.28f}, {8, 7.17e9f}}; }
};

} // namespace

TEST_F(PlyProps, OneTwoDimensionalPlyMaterialAmongThreeIsSaid)
{
    make("a", 1, steelValues());
    make("b", 4, plane());
    make("c", 1, steelValues());
    const Fetch f = fetch({"a", "b", "c"}, {"c", "a", "c", "b"});
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.all3D, 0);
    EXPECT_EQ(f.modelsOK, 1);
    EXPECT_EQ(f.anyGroup1, 1);
    EXPECT_EQ(f.anyFieldStiffness, 0);
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgSome2DPlies});
    EXPECT_NE(textOf(kMsgSome2DPlies).find("1 of the 3 constituents is"), std::string::npos)
        << textOf(kMsgSome2DPlies);
    // Positions count from 1 in the distinct list: "c" is third, "a" first and "b" second, so
    // plies c, a, c, b give 3, 1, 3, 2.
    EXPECT_EQ(f.plyIndex, (std::vector<int32_t>{3, 1, 3, 2}));
    // Word w of record k, both counted from 1, lies at (k - 1) * 120 + w - 1, so index 1 is word 2
    // of "a" and 120 + 74 is word 75 of "b".
    EXPECT_EQ(f.records[1], 200000.0f);
    EXPECT_GT(f.records[120 + 74], 0.0f);  // the 2D material's plane-stress Q11

    // Every ply material 2D: no message.
    prompts().clear();
    const Fetch all2D = fetch({"b"}, {"b"});
    EXPECT_EQ(all2D.status, 0);
    EXPECT_EQ(all2D.all3D, 0);
    EXPECT_TRUE(codes().empty());
}

TEST_F(PlyProps, APlyMaterialWithoutValuesSwitchesTheRestOff)
{
    make("a", 1, steelValues());
    make("b", 1, {});
    make("c", 1, steelValues());
    make("d", 1, {});
    const Fetch f = fetch({"a", "b", "c", "d"}, {"a", "b", "c", "d"});
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.modelsOK, 0);
    // "d" has no values either, yet one message is expected: after "b" fails, the later materials
    // are not examined.
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgNoPropValues});
    EXPECT_EQ(f.records[1], 200000.0f);
    // The zeros begin at the record of "b" and run to the end, so even "c", which has values, is
    // left without a record, while "a" keeps its own.
    for (size_t w = 120; w < f.records.size(); ++w)
        ASSERT_EQ(f.records[w], 0.0f) << w;
}

TEST_F(PlyProps, MixedModelKindsAreAskedAbout)
{
    make("a", 1, steelValues(), {10});
    make("b", 1, steelValues(), {1});
    struct Case {
        std::vector<int32_t> answers;
        int32_t status;
        std::vector<int32_t> asked;
    };
    // Answer 0 goes on and answer 1 stops the fetch with status 1. With {1} the second question is
    // not reached, so only the first code is listed.
    const Case cases[] = {
        {{0, 0}, 0, {kMsgMixedGroup1, kMsgMixedCode10}},
        {{1}, 1, {kMsgMixedGroup1}},
        {{0, 1}, 1, {kMsgMixedGroup1, kMsgMixedCode10}},
    };
    for (const Case& c : cases) {
        prompts().clear();
        prompts().answerPrompts(c.answers);
        const Fetch f = fetch({"a", "b"}, {"a", "b"});
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(codes(), c.asked);
    }
}

TEST_F(PlyProps, FailuresOfTheFetch)
{
    make("a", 1, steelValues());
    make("nomodel", 1, steelValues(), {});
    make("other", 1, steelValues(), {20});
    struct Case {
        const char* what;
        std::vector<std::string> distinct, plies;
        int32_t status, modelsOK;
        std::vector<int32_t> shown;
    };
    // A modelsOK of -1 means the flag is not compared in that case. Note that "no usable model"
    // still succeeds with status 0 and reports through modelsOK, while "no models" fails with
    // status 1.
    const Case cases[] = {
        {"no such material", {"a"}, {"zzz"}, 1, -1, {kMsgPlyMaterialMissing}},
        {"a ply not among the distinct ones", {"a"}, {"other"}, 1, 1, {kMsgPlyMaterialMissing}},
        {"no models", {"nomodel"}, {"nomodel"}, 1, 1, {kMsgNoModels}},
        {"no usable model", {"other"}, {"other"}, 0, 0, {kMsgNoUsableModel}},
        {"no plies", {"a"}, {}, 1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        const Fetch f = fetch(c.distinct, c.plies);
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(codes(), c.shown);
        if (c.modelsOK >= 0) {
            EXPECT_EQ(f.modelsOK, c.modelsOK);
        }
    }
}

TEST_F(PlyProps, ByIdTheSameMaterialGivesTheSameRecord)
{
    const int32_t a = make("a", 1, steelValues());
    const int32_t b = make("b", 1, {{2, 0.0f, kField}, {5, 0.3f}});
    // The plies name ids rather than positions; b is second in ids, so b, a, b must come back as
    // 2, 1, 2.
    const int32_t ids[2] = {a, b}, plies[3] = {b, a, b}, m = 2, p = 3;
    std::vector<float> records(240);
    int32_t plyIndex[3], all3D = 0, anyGroup1 = 0, modelsOK = 0, anyField = 0;
    ASSERT_EQ(MAT_LAM_GET_PLY_PROPS_BY_ID(ids, &m, plies, &p, records.data(), plyIndex, &all3D, &anyGroup1, &modelsOK,
                                          &anyField),
              0);
    EXPECT_EQ(std::vector<int32_t>(plyIndex, plyIndex + 3), (std::vector<int32_t>{2, 1, 2}));
    EXPECT_EQ(all3D, 1);
    EXPECT_EQ(anyField, 1);
    EXPECT_EQ(modelsOK, 1);
    // The field word once from the check, once from the fetch.
    EXPECT_EQ(shownCount(kMsgFieldGivenWords), 2);
}
