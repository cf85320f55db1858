// Composites re-synthesised after a change of a material they use: the
// laminate's words from its stored layers, composites of composites in
// turn, failures said and skipped, and cycles stopped.
#include "laminate_test_support.h"

#include "db/fa/mp/laminate.h"
#include "materials/util/comp/composite_synthesis.h"
#include "materials/util/comp/composite_update.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Four tests change a material through the database call and look at what follows in the stored
// words, the return code, the messages or the visits. The other two call the synthesis functions
// directly.
class CompositeUpdateTest : public LaminateTest {
protected:
    void TearDown() override
    {
        // The cycle test swaps in visit, which computes nothing. Left in place, it would make
        // later tests find their composites unchanged.
        SetCompositeSynthesis(nullptr);
        LaminateTest::TearDown();
    }
    // Changes word 2 and requires return code 0, so a test in which some composite fails to update
    // has to call DbModifyMaterialPropValue itself. A failed assertion leaves this helper but not
    // the test that called it.
    static void modifyE1(int32_t material, float e1)
    {
        const int32_t w = 2, f = 0;
        ASSERT_EQ(DbModifyMaterialPropValue(material, &w, &f, &e1, 1), 0);
    }
    // The composites named by 28003305 messages, in order.
    std::vector<std::string> updated() const
    {
        std::vector<std::string> out;
        for (const auto& call : prompts_->callsOf(f7test::Hook::Prompt))
            if (call.kind == kMsgUpdatingComposite)
                out.push_back(call.text);
        return out;
    }
};

// Global because visit is passed as a plain function and has no context of its own to record into.
// The test clears it before use.
std::vector<int32_t> g_visited;
int32_t visit(int32_t id, int32_t, float*)
{
    g_visited.push_back(id);
    return 0;
}

} // namespace

TEST_F(CompositeUpdateTest, ChangingAPlyMaterialRewritesTheLaminateThenTheLaminatesThatUseIt)
{
    const int32_t ply = lamina("lamina");
    const float t = 0.125f;
    // Four plies of 0.125 make 0.5, the thickness given to inner as a layer of outer below. Outer
    // also uses the ply directly, so the change reaches it by two routes.
    ASSERT_EQ(create("inner", {ply, ply, ply, ply}, {t, t, t, t}, {0, 90, 90, 0}), 0);
    const int32_t inner = idOf("inner");
    ASSERT_EQ(create("outer", {inner, ply}, {0.5f, 0.125f}, {0, 0}), 0);
    const int32_t outer = idOf("outer");
    const float outerBefore = word(outer, 81);
    const int32_t other = lamina("unused");

    prompts().clear();
    // No composite uses this lamina, so its change must show no message at all.
    modifyE1(other, 100000.0f);
    EXPECT_TRUE(codes().empty());

    modifyE1(ply, 150000.0f);
    // Two plies lie at 0 and two at 90 degrees, so word 81 is 2t Q11 + 2t Q22, here 0.25 (Q11 +
    // Q22) with the new E1.
    EXPECT_NEAR(word(inner, 81), 2 * t * q11PlusQ22(150000.0), 0.5);
    EXPECT_NE(word(outer, 81), outerBefore);
    const std::vector<std::string> order = updated();
    ASSERT_EQ(order.size(), 3u);  // inner and outer from the ply, outer again from inner
    EXPECT_NE(order[0].find("inner"), std::string::npos) << order[0];
    EXPECT_NE(order[1].find("outer"), std::string::npos) << order[1];
    EXPECT_NE(order[2].find("outer"), std::string::npos) << order[2];
    EXPECT_EQ(shownCount(kMsgCompositeUpdateFailed), 0);
    // The laminate keeps its own words beyond the synthesis.
    EXPECT_FLOAT_EQ(word(inner, 40), 4.0f);
    // The nested updates must give back every work array they took.
    EXPECT_EQ(workArrayStackDepth(), 0);
}

TEST_F(CompositeUpdateTest, ALaminateWithoutItsPlyCountIsSaidAndSkipped)
{
    const int32_t ply = lamina("lamina");
    ASSERT_EQ(create("broken", {ply, ply}, {0.1f, 0.1f}, {0, 90}), 0);
    ASSERT_EQ(create("fine", {ply}, {0.2f}, {0}), 0);
    const int32_t broken = idOf("broken"), fine = idOf("fine");
    // Word 40 holds the ply count. The layers stay stored, but the laminate can no longer be
    // synthesised from them.
    ASSERT_EQ(DbDeleteMaterialPropValue(broken, 40), 0);
    const float brokenA11 = word(broken, 81);
    prompts().clear();
    const int32_t w = 2, f = 0;
    const float e1 = 120000.0f;
    // One failed composite makes the whole call return non-zero, yet the new E1 is stored and the
    // other laminate is still updated.
    EXPECT_NE(DbModifyMaterialPropValue(ply, &w, &f, &e1, 1), 0);
    EXPECT_EQ(shownCount(kMsgCompositeUpdateFailed), 1);
    EXPECT_NE(textOf(kMsgCompositeUpdateFailed).find("broken"), std::string::npos);
    EXPECT_EQ(word(broken, 81), brokenA11);
    // A single ply of 0.2 at 0 degrees gives 0.2 Q11, computed from the changed E1.
    EXPECT_NEAR(word(fine, 81), 0.2 * q11(120000.0), 0.5);
}

TEST_F(CompositeUpdateTest, ANegativePlyThicknessStopsTheLaminatesSynthesis)
{
    const int32_t ply = lamina("lamina");
    // One entry per layer, then each material once: two layers of the same ply give one distinct
    // entry.
    const int32_t plies[2] = {ply, ply}, distinct[1] = {ply};
    const float t[2] = {0.1f, -0.1f}, angles[2] = {0, 0};
    std::vector<float> record(120, 0.0f);
    EXPECT_EQ(MatLamSynthCompositeProps(1, 1, plies, 2, distinct, 1, 0.0f, t, angles, 0.0f, record.data()), 1);
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgNegativePlyThickness});
    prompts().clear();
    const float zero[2] = {0.1f, 0.0f};
    // A thickness of 0 is accepted; just a negative one stops the synthesis. Here 0.1 is the sum
    // of the plies and -0.05 is minus half of it.
    EXPECT_EQ(MatLamSynthCompositeProps(1, 1, plies, 2, distinct, 1, 0.1f, zero, angles, -0.05f, record.data()), 0);
    // The same input with 2 as the second argument fails, so the result does not depend on the
    // layers alone.
    EXPECT_EQ(MatLamSynthCompositeProps(1, 2, plies, 2, distinct, 1, 0.1f, zero, angles, -0.05f, record.data()), 1);
}

TEST_F(CompositeUpdateTest, ACompositeWithoutItsDefinitionOrOfNoKindIsNotSynthesised)
{
    std::vector<float> record(120, 0.0f);
    const int32_t mixture = material("mixture", 6, 2);
    // The mixture has no components stored, which fails type 2. Types 0 and 9 are no kind of
    // composite.
    for (int32_t type : {2, 0, 9})
        EXPECT_EQ(UpdateCompositePropValues(mixture, type, record.data()), 1) << type;
    // These types need a definition row of their own, and none was inserted, so the lookup's code
    // comes back instead of 1.
    for (int32_t type : {3, 4})
        EXPECT_EQ(UpdateCompositePropValues(mixture, type, record.data()), kDbMaterialNotFound) << type;
}

TEST_F(CompositeUpdateTest, ACompositeOnTheCurrentPathIsNotVisitedAgain)
{
    g_visited.clear();
    const int32_t ply = lamina("lamina");
    // Both rows must exist before either gets its layers, since each names the other by id.
    const int32_t a = material("a", 6, 1), b = material("b", 6, 1);
    // a uses the ply and b, b uses a: a cycle.
    const float t[2] = {1, 1}, o[2] = {0, 0};
    for (auto [lam, plies] : {std::pair{a, std::vector<int32_t>{ply, b}}, std::pair{b, std::vector<int32_t>{a, a}}}) {
        KdbRef<Material> row;
        ASSERT_EQ(Material::lookup(row, lam, Db::m_current), KdbResult::Success);
        ASSERT_EQ(DbSetCompLamLocal(row, 2, plies.data(), nullptr, t, o, 1, 0.0, 0, nullptr), 0);
    }
    SetCompositeSynthesis(visit);
    modifyE1(ply, 100000.0f);
    // The ply leads to a, and a leads to b. From b the path would return to a, which is still on
    // it, so the walk stops there. That b lists a twice adds no visit, and the cycle is no error.
    EXPECT_EQ(g_visited, (std::vector<int32_t>{a, b}));
}

TEST_F(CompositeUpdateTest, MixturesHalpinTsaiAndShortFibreCompositesFollowTheirConstituents)
{
    const int32_t steel = make("steel", 1, {{2, 200000.0f}, {5, 0.3f}});
    const int32_t soft = make("soft", 1, {{2, 100000.0f}, {5, 0.3f}});
    const int32_t mix = material("mix", 6, 2);
    for (int32_t i : {0, 1}) {
        KdbRef<MixComponent> c;
        ASSERT_EQ(MixComponent::insert(c, row(mix), i + 1, Db::m_current), KdbResult::Success);
        c.set_componentMaterial(row(i == 0 ? steel : soft));
        c.set_volFraction(0.5f);
    }
    const int32_t ht = material("ht", 6, 3);
    KdbRef<HalpinTsai> h;
    ASSERT_EQ(HalpinTsai::insert(h, row(ht), Db::m_current), KdbResult::Success);
    h.set_iopt(5);
    h.set_fiberMaterial(row(steel));
    h.set_matrixMaterial(row(steel));
    h.set_fiberVolFraction(0.5f);
    h.set_matrixVolFraction(0.5f);
    const int32_t sf = material("sf", 6, 4), still = material("still", 6, 4);
    for (auto [id, spread] : {std::pair{sf, 5.0f}, std::pair{still, 0.0f}}) {
        KdbRef<ShortFiber> s;
        ASSERT_EQ(ShortFiber::insert(s, row(id), Db::m_current), KdbResult::Success);
        s.set_componentMaterial(row(steel));
        s.set_numberDimensions(1);
        s.set_numberIterations(20);
        s.set_sigTheta(spread);
    }

    prompts().clear();
    const int32_t w = 2, f = 0;
    const float e = 300000.0f;
    EXPECT_NE(DbModifyMaterialPropValue(steel, &w, &f, &e, 1), 0);
    // Half of 300000 and half of 100000. With equal Poisson ratios, averaging the stiffness by
    // volume is the same as averaging E.
    EXPECT_NEAR(word(mix, 2), 200000.0f, 1.0f);
    // Fibre and matrix are both steel, so the composite must come out as steel itself.
    EXPECT_NEAR(word(ht, 2), 300000.0f, 1.0f);
    EXPECT_NEAR(word(sf, 2), 300000.0f, 1.0f);
    // A spread of 0 has no distribution: the composite keeps its values.
    EXPECT_TRUE(std::isnan(word(still, 2)));
    EXPECT_EQ(shownCount(kMsgCompositeUpdateFailed), 1);
    EXPECT_NE(textOf(kMsgCompositeUpdateFailed).find("still"), std::string::npos);
}
