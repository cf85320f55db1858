/*
 * Checks the stiffness, expansion, density and conductivity that a stack of plies gets as a single
 * material. lamina() or isotropic() builds the record of one ply material, Laminate joins such
 * records with ply numbers, thicknesses and angles, and compute() passes them to the routine and
 * keeps the result in out. Input records are indexed from 0 but out from 1, so records[15] and
 * out[16] are the same word. Words that the routine does not write stay recognisable as unset, and
 * many tests rely on that. Messages are captured and compared by code.
 */
#include "materials/lam/classical_lamination.h"

#include "material_record_fixture.h"
#include "materials/util/elastic_constants.h"
#include "support/output_capture.h"
#include "support/picket_mode.h"
#include "utilities/memory/raw_heap.h"
#include "utilities/memory/tracked_alloc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A lamina record as the property check leaves it: undefined words 0, the
// 3D stiffness, the plane-stress stiffness and the expansion terms filled.
std::vector<float> lamina(float e1, float e2, float nu12, float g12, float alpha1, float alpha2, float g23 = -1.0f)
{
    std::vector<float> r(kMatRecordWords, 0.0f);
    const float nu23 = 0.4f;
    // A negative g23 asks for the value that follows from e2 and nu23: for e2 = 10.3e9 it is
    // 10.3e9 / 2.8, about 3.68e9.
    if (g23 < 0.0f)
        g23 = e2 / (2.0f * (1.0f + nu23));
    // Both directions across the fibre are alike: e3 repeats e2, and the last shear modulus
    // repeats g12. The sixth value is the ratio nu31, which follows from nu12 by the symmetry of
    // the stiffness.
    const float eng[9] = {e1, e2, e2, nu12, nu23, nu12 * e2 / e1, g12, g23, g12};
    std::copy(eng, eng + 9, r.begin() + 1);
    int32_t flag = 0;
    MAT_ORTHO_STIFFNESS(eng, &r[53], &flag);
    EXPECT_EQ(flag, 0);
    // This is 1 - nu12 * nu21, the divisor of the plane-stress stiffness. For the textbook lamina
    // it is about 0.9955, so Q11 is 181e9 / 0.9955, or about 181.8e9. The six words from 74 are
    // Q11, Q12, Q16, Q22, Q26, Q66, and the two coupling terms stay 0 in the ply's own axes.
    const float d = 1.0f - nu12 * nu12 * e2 / e1;
    r[74] = e1 / d;
    r[75] = nu12 * e2 / d;
    r[77] = e2 / d;
    r[79] = g12;
    r[23] = alpha1;
    r[24] = alpha2;
    r[25] = alpha2;
    return r;
}

std::vector<float> isotropic(float e, float nu)
{
    // The shear modulus is given for g23 as well, because lamina() would otherwise derive it with
    // its fixed ratio of 0.4 instead of nu.
    return lamina(e, e, nu, e / (2.0f * (1.0f + nu)), 1e-5f, 1e-5f, e / (2.0f * (1.0f + nu)));
}

// One call's input with its result. Only the size of plyIndex is passed as the number of plies, so
// thickness and angle must have as many entries.
struct Laminate {
    std::vector<float> records;     // 120 words per material
    std::vector<int32_t> plyIndex;  // from 1
    std::vector<float> thickness, angle;
    int32_t all3D = 1, anyGroup1 = 1, modelsOK = 1, anyFieldStiffness = 0;
    TestRecord out;

    float total() const
    {
        float h = 0.0f;
        for (float t : thickness)
            h += t;
        return h;
    }
    void compute(float offset) { compute(offset, total()); }
    void compute(float offset, float h)
    {
        const int32_t p = static_cast<int32_t>(plyIndex.size());
        ASSERT_EQ(MAT_LAM_COMPUTE(plyIndex.data(), thickness.data(), angle.data(), &p, &h, &offset, records.data(),
                                  &all3D, &anyGroup1, &modelsOK, &anyFieldStiffness, out.data()),
                  0);
    }
    // The offset is the height of the bottom surface above the reference surface. Half the
    // thickness below it puts the reference at mid-plane: three plies of 0.005 give -0.0075.
    void computeAtMidPlane() { compute(-total() / 2.0f); }
};

// The graphite/epoxy lamina of the textbook laminate [0/30/-45], plies of 5 mm.
Laminate textbook(int32_t all3D)
{
    Laminate l;
    l.records = lamina(181e9f, 10.3e9f, 0.28f, 7.17e9f, 0.02e-6f, 22.5e-6f);
    l.plyIndex = {1, 1, 1};
    l.thickness = {0.005f, 0.005f, 0.005f};
    l.angle = {0.0f, 30.0f, -45.0f};
    l.all3D = all3D;
    return l;
}

// Lists the message codes in the order shown, so an empty vector means that the routine raised no
// message.
std::vector<int32_t> codesShown(const f7test::OutputCapture& capture)
{
    std::vector<int32_t> codes;
    for (const auto& call : capture.callsOf(f7test::Hook::Prompt))
        codes.push_back(call.kind);
    return codes;
}

class ClassicalLamination : public testing::Test {
protected:
    f7test::OutputCapture capture_{f7test::OutputCapture::kLines | f7test::OutputCapture::kPrompt};
};

} // namespace

// Words 81 to 86 hold the membrane stiffness A, 87 to 92 the bending stiffness D and 93 to 98 the
// coupling B, each in the order 11, 12, 16, 22, 26, 66. As an example, the plies at 0, 30 and -45
// degrees have Q11 of about 181.8e9, 109.4e9 and 56.7e9 in laminate axes; their sum times 0.005 is
// the 1.739e9 expected for A11.
TEST_F(ClassicalLamination, TheTextbookLaminateMatchesItsPublishedValues)
{
    // 2D and 3D plies share the in-plane results.
    for (int32_t all3D : {0, 1}) {
        SCOPED_TRACE(all3D);
        Laminate l = textbook(all3D);
        l.computeAtMidPlane();
        const double relative = 2e-3;
        expectNear(l.out[81], 1.739e9, relative);
        expectNear(l.out[82], 3.884e8, relative);
        expectNear(l.out[83], 5.663e7, relative);
        expectNear(l.out[93], -3.129e6, relative);
        expectNear(l.out[87], 3.343e4, relative);
        // The thermal resultants per unit temperature change: the off-axis
        // plies take their expansion into laminate axes.
        expectNear(l.out[48], 1647.4, relative);
        expectNear(l.out[49], 2877.6, relative);
        expectNear(l.out[50], 54.94, relative);
        expectNear(l.out[51], 2.050, relative);
        expectNear(l.out[52], -2.050, relative);
        expectNear(l.out[53], 2.050, relative);
        // Word 38 is set only when the stiffness is marked as failed, so here it must not have
        // been written at all.
        EXPECT_TRUE(l.out.isUnset(38));
        EXPECT_EQ(l.out[39], 0.015f);
        EXPECT_EQ(l.out[40], 3.0f);
        EXPECT_EQ(l.out[41], -0.0075f);
        EXPECT_TRUE(codesShown(capture_).empty());
    }
}

TEST_F(ClassicalLamination, APlaneLaminateExpandsAsItsThermalForceSays)
{
    // 2D plies: A times the laminate's expansion is its thermal force, and
    // only the in-plane expansion words are written.
    Laminate l = textbook(0);
    l.computeAtMidPlane();
    const float a11 = l.out[81], a12 = l.out[82], a16 = l.out[83], a22 = l.out[84], a26 = l.out[85];
    expectNear(a11 * l.out[24] + a12 * l.out[25] + a16 * l.out[27], l.out[48], 1e-4);
    expectNear(a12 * l.out[24] + a22 * l.out[25] + a26 * l.out[27], l.out[49], 1e-4);
    for (int32_t w : {26, 28, 29, 44, 46, 47, 54, 74})
        EXPECT_TRUE(l.out.isUnset(w)) << w;
    for (int32_t w : {42, 43, 45})
        EXPECT_EQ(l.out[w], 0.0f) << w;

    // 3D plies: the averaged 3D stiffness and all six expansion words, and
    // words 75 to 80 are A / h.
    Laminate solid = textbook(1);
    solid.computeAtMidPlane();
    for (int32_t w : {26, 28, 29, 54, 74})
        EXPECT_FALSE(solid.out.isUnset(w)) << w;
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(solid.out[75 + i], solid.out[81 + i] / 0.015f, solid.out[75] * 1e-6) << i;
    // The two models need not give the same modulus: one averages the 3D stiffness and the other
    // uses the plane-stress one. They only have to agree within 5 percent.
    expectNear(solid.out[2], l.out[2], 0.05);
}

// Turning an isotropic ply changes nothing, so the 30 degrees exercise the rotation while the
// expected values stay those of the ply: A = Q t, D = Q t^3 / 12 and no coupling about the
// mid-plane.
TEST_F(ClassicalLamination, OneIsotropicPlyGivesItsOwnStiffness)
{
    for (int32_t all3D : {0, 1}) {
        SCOPED_TRACE(all3D);
        Laminate l;
        l.records = isotropic(200e9f, 0.3f);
        l.plyIndex = {1};
        l.thickness = {0.002f};
        l.angle = {30.0f};
        l.all3D = all3D;
        l.computeAtMidPlane();
        const float t = 0.002f;
        const float* q = &l.records[74];
        for (int32_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            // Terms 3 and 5 are 0 up to rounding of the 30 degree turn.
            EXPECT_NEAR(l.out[81 + i], q[i] * t, q[0] * t * 1e-5);
            EXPECT_NEAR(l.out[87 + i], q[i] * t * t * t / 12.0f, q[0] * t * t * t * 1e-5);
            EXPECT_NEAR(l.out[93 + i], 0.0f, q[0] * t * t * 1e-6);
            EXPECT_NEAR(l.out[75 + i], q[i], q[0] * 1e-5);
        }
        // The transverse shear of a homogeneous plate: 5/6 of G.
        const float g = 200e9f / 2.6f;
        expectNear(l.out[117], 5.0 / 6.0 * g, 1e-4);
        expectNear(l.out[120], 5.0 / 6.0 * g, 1e-4);
        EXPECT_NEAR(l.out[118], 0.0f, g * 1e-5);
        EXPECT_EQ(l.out[118], l.out[119]);
        expectNear(l.out[2], 200e9, 1e-4);

        // Reference surface at the bottom: B = A h / 2.
        l.compute(0.0f);
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_NEAR(l.out[93 + i], l.out[81 + i] * t / 2.0f, l.out[81] * t * 1e-5);
    }
}

TEST_F(ClassicalLamination, ASymmetricLaminateHasNoCoupling)
{
    Laminate l;
    l.records = lamina(181e9f, 10.3e9f, 0.28f, 7.17e9f, 0.02e-6f, 22.5e-6f);
    l.plyIndex = {1, 1, 1, 1};
    l.thickness = {0.001f, 0.001f, 0.001f, 0.001f};
    l.angle = {0.0f, 90.0f, 90.0f, 0.0f};
    // Plies at equal distances above and below the mid-plane cancel in B. The outer pair
    // contributes Q times -1.5e-6 and +1.5e-6, the inner pair Q times -0.5e-6 and +0.5e-6. Only
    // rounding is left, hence a bound relative to A11.
    l.computeAtMidPlane();
    for (int32_t w = 93; w <= 98; ++w)
        EXPECT_NEAR(l.out[w], 0.0f, l.out[81] * 1e-9) << w;
    // 0 and 90 plies: A11 = A22 = (Q11 + Q22) t 2.
    expectNear(l.out[81], (l.records[74] + l.records[77]) * 0.002f, 1e-5);
    expectNear(l.out[84], l.out[81], 1e-5);
}

TEST_F(ClassicalLamination, PliesWithoutTransverseShearMarkTheStiffnessFailed)
{
    struct Case {
        int32_t anyGroup1, anyFieldStiffness;
        bool marked;
    };
    // The failure is marked only when anyGroup1 is set and anyFieldStiffness is not. The shear
    // words are 0 in all three cases, so a reader has to look at word 38 to know whether that
    // counts as a failure.
    for (const Case& c : {Case{1, 0, true}, Case{0, 0, false}, Case{1, 1, false}}) {
        SCOPED_TRACE(c.anyGroup1 * 10 + c.anyFieldStiffness);
        capture_.clear();
        Laminate l = textbook(0);
        // These two are g23 and g13, the transverse shear moduli. The in-plane constants stay, so
        // A11 must still have its textbook value.
        l.records[8] = 0.0f;
        l.records[9] = 0.0f;
        l.anyGroup1 = c.anyGroup1;
        l.anyFieldStiffness = c.anyFieldStiffness;
        l.computeAtMidPlane();
        for (int32_t w = 117; w <= 120; ++w)
            EXPECT_EQ(l.out[w], 0.0f) << w;
        expectNear(l.out[81], 1.739e9, 2e-3);
        if (c.marked) {
            EXPECT_EQ(l.out[38], 1.0f);
            EXPECT_EQ(codesShown(capture_), std::vector<int32_t>{kMsgLaminateStiffnessUnusable});
        } else {
            EXPECT_TRUE(l.out.isUnset(38));
            EXPECT_TRUE(codesShown(capture_).empty());
        }
    }
}

// The scratch memory serves the transverse shear alone. Without it those four words are 0 and word
// 38 is 1, but stiffness, coupling, thermal resultants and conductivity must come out as usual.
TEST_F(ClassicalLamination, WithoutScratchMemoryOnlyTheTransverseShearIsLost)
{
    Laminate l = textbook(0);
    memresetfortests();
    startPicketMode();
    memdebugsettings().outOfMemoryText = false;
    testing::internal::CaptureStderr();
    // The allocation failure is switched on just before the call and off right after it, and the
    // memory state is reset before the results are checked.
    rawheapfailafter(1);
    l.computeAtMidPlane();
    rawheapfailafter(0);
    testing::internal::GetCapturedStderr();
    memresetfortests();
    for (int32_t w = 117; w <= 120; ++w)
        EXPECT_EQ(l.out[w], 0.0f) << w;
    EXPECT_EQ(l.out[38], 1.0f);
    expectNear(l.out[81], 1.739e9, 2e-3);
    expectNear(l.out[93], -3.129e6, 2e-3);
    expectNear(l.out[48], 1647.4, 2e-3);
    expectNear(l.out[51], 2.050, 2e-3);
    EXPECT_FALSE(l.out.isUnset(17));
}

// With modelsOK at 0 the routine may write only word 1, taken over from the ply's record, and the
// thickness, ply count and offset in words 39 to 41. The loop visits every word, so a stray write
// anywhere shows up.
TEST_F(ClassicalLamination, WithoutUsableModelsOnlyTheLayoutIsWritten)
{
    Laminate l = textbook(1);
    l.records[0] = 7.0f;
    l.modelsOK = 0;
    l.computeAtMidPlane();
    for (int32_t w = 1; w <= kMatRecordWords; ++w) {
        const bool written = w == 1 || w == 39 || w == 40 || w == 41;
        EXPECT_EQ(l.out.isUnset(w), !written) << w;
    }
    EXPECT_EQ(l.out[1], 7.0f);
}

TEST_F(ClassicalLamination, DensityIsAveragedOverThePliesThatHaveIt)
{
    Laminate l;
    l.records = lamina(181e9f, 10.3e9f, 0.28f, 7.17e9f, 0.0f, 0.0f);
    // The copy is taken before the density is set, so the second material has neither density nor
    // specific heat.
    std::vector<float> second = l.records;
    l.records[15] = 1600.0f;  // density
    l.records[22] = 900.0f;   // specific heat
    l.records[29] = 4.0f;
    l.records.insert(l.records.end(), second.begin(), second.end());
    l.plyIndex = {1, 2};
    l.thickness = {0.001f, 0.003f};
    l.angle = {0.0f, 45.0f};
    l.computeAtMidPlane();
    // The mass is spread over the full thickness: 1600 * 0.001 / 0.004 gives 400. The specific
    // heat is not thinned out in this way and stays 900, as the only ply with mass has that value.
    expectNear(l.out[16], 1600.0 * 0.001 / 0.004, 1e-6);
    expectNear(l.out[23], 900.0, 1e-6);
    expectNear(l.out[30], 4.0 * 0.001 / 0.004, 1e-6);
    EXPECT_EQ(codesShown(capture_), std::vector<int32_t>{kMsgPartialDensity});

    // No ply with a density: both words 0 and nothing said.
    capture_.clear();
    // The specific heat of 900 is still in the record, yet it comes out as 0, because without any
    // density there is no mass to weight it by.
    l.records[15] = 0.0f;
    l.computeAtMidPlane();
    EXPECT_EQ(l.out[16], 0.0f);
    EXPECT_EQ(l.out[23], 0.0f);
    EXPECT_TRUE(codesShown(capture_).empty());
}

TEST_F(ClassicalLamination, ConductivityIsRotatedIntoLaminateAxes)
{
    Laminate l;
    l.records = lamina(181e9f, 10.3e9f, 0.28f, 7.17e9f, 0.0f, 0.0f);
    l.records[16] = 10.0f;  // k11
    l.records[19] = 2.0f;   // k22
    l.records[21] = 1.0f;   // k33
    l.plyIndex = {1};
    l.thickness = {0.001f};
    // A quarter turn exchanges the two in-plane conductivities, so 2 is expected along the
    // laminate's first axis and 10 along its second, while the value through the thickness stays
    // 1. The mixed term is 0 up to the rounding of the cosine, hence a tolerance instead of
    // equality.
    l.angle = {90.0f};
    l.computeAtMidPlane();
    expectNear(l.out[17], 2.0, 1e-5);
    expectNear(l.out[20], 10.0, 1e-5);
    expectNear(l.out[22], 1.0, 1e-5);
    EXPECT_NEAR(l.out[18], 0.0f, 1e-5f);
}
