// The system's frustrum and delta store registered with the kernel: part
// files written and read through the frustrum, rollback through the delta
// store, foreign geometry through the foreign-geometry callbacks.
#include "pgm/delta_store.h"
#include "pgm/frustrum_files.h"
#include "pgm/pgm_fixture.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_fixtures.h"

#include <cmath>
#include <fstream>

namespace {

// Runs the kernel on the system's own frustrum and delta store and checks the effects from both
// sides: files, streams and delta numbers on one, kernel entities on the other. Both sets of
// callbacks must be registered after the reset and before STAMOD, since the kernel works through
// them from its start on. Teardown goes the other way: the kernel is stopped, its registrations
// are reset, and only then is the delta store initialised again.
class KernelLink : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        KsReset();
        EdsPsRegisterFrustrum();
        EdsPsRegisterDeltas();
        start();
    }
    void TearDown() override
    {
        int ifail = 0;
        STOMOD(&ifail);
        KsReset();
        EdsPsDeltaBlockStoreInit(2);
        InTempDir::TearDown();
    }
    static void start()
    {
        // len is the length of the name passed with it, and the unset code -1 makes a start that
        // reports nothing fail.
        int zero = 0, len = 7, r1 = 0, r2 = 0, ifail = -1;
        STAMOD(&zero, &len, "CORVALA", &zero, &r1, &r2, &ifail);
        ASSERT_EQ(ifail, 0);
    }
};

TEST_F(KernelLink, PartFileGoesOutWithAHeaderAndComesBack)
{
    const PK_TAG_t block = KsMakeBlock(2, 3, 4);
    ASSERT_GT(block, 0);
    ASSERT_EQ(KsPartTransmit(block, "Part1"), 0);
    std::ifstream in("part1.xmt_txt");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, frustrumHeaderLine(0));
    int ifail = -1;
    // Stopping and starting the kernel discards the block, so the part read back below can only
    // come from the file. Its volume 2 * 3 * 4 = 24 shows that the body survived.
    STOMOD(&ifail);
    ASSERT_EQ(ifail, 0);
    EXPECT_EQ(frustrumStarts(), 0);
    start();
    int keylen = 5, part = 0;
    GETMOD(&keylen, "Part1", &part, &ifail);
    ASSERT_EQ(ifail, 0);
    double volume = 0;
    const PK_TOPOL_eval_mass_props_o_t o{2, 14002, 14005, 14007};
    ASSERT_EQ(PK_TOPOL_eval_mass_props(1, &part, 0, &o, &volume, nullptr, nullptr, nullptr), 0);
    EXPECT_NEAR(volume, 24, 1e-9);
    // Kernel arrays come from the frustrum's memory.
    int32_t n = 0, *faces = nullptr;
    ASSERT_EQ(PK_BODY_ask_faces(part, &n, &faces), 0);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(PK_MEMORY_free(faces), 0);
    EXPECT_EQ(frustrumOpenStreams(), 0);
}

TEST_F(KernelLink, MarkRollsBackThroughTheDeltaStore)
{
    PK_TAG_t mark = 0;
    ASSERT_EQ(PK_MARK_create(&mark), 0);
    const PK_TAG_t later = KsMakeSphere(1);
    ASSERT_GT(later, 0);
    // The number 2 proves that creating the mark and the sphere already opened a delta through
    // this store. The test's own delta is removed again before the rollback.
    int d = 0;
    ASSERT_EQ(EdsPsDeltaOpenWrite(0, &d), 0);
    EXPECT_EQ(d, 2);  // the kernel's delta holds number 1
    ASSERT_EQ(EdsPsDeltaClose(d), 0);
    ASSERT_EQ(EdsPsDeltaDelete(d), 0);
    ASSERT_EQ(PK_MARK_goto(mark), 0);
    int32_t cls = 0;
    // The sphere was made after the mark, so going back to the mark leaves its tag naming nothing.
    EXPECT_EQ(PK_ENTITY_ask_class(later, &cls), F7K_ERR_NO_ENTITY);
    EXPECT_EQ(EdsPsDeltaOpenRead(1), kDeltaBadNumber);  // deleted by the kernel
}

TEST_F(KernelLink, ForeignCurveEvaluatesThroughTheCallbacks)
{
    const double reals[] = {1, 1};
    const PK_TAG_t curve = KsForeignCurve("SDL/sine", 0, nullptr, 2, reals);
    ASSERT_GT(curve, 0);
    int c = curve, n = 1, ifail = -1;
    // Point and first derivative take six doubles. At t = 0.25 the angle 2 pi t is pi/2, so the
    // point is (0.25, 1) and the slope in y, 2 pi cos(pi/2), vanishes.
    double t = 0.25, r[6];
    ENPOPC(&c, &t, &n, r, &ifail);
    ASSERT_EQ(ifail, 0);
    EXPECT_NEAR(r[0], 0.25, 1e-15);
    EXPECT_NEAR(r[1], 1, 1e-15);
    EXPECT_NEAR(r[4], 0, 1e-12);
    double interval[2];
    ASSERT_EQ(PK_CURVE_ask_interval(curve, interval), 0);
    EXPECT_EQ(interval[1], 1);
    const double three[] = {1, 1, 1};
    // Sine accepts two reals only; the refusal by the key callback reaches the caller as tag 0.
    EXPECT_EQ(KsForeignCurve("SDL/sine", 0, nullptr, 3, three), 0);
    // A surface without a range of its own takes the unit square.
    const PK_TAG_t franke = KsForeignSurface("SDL/franke", 0, nullptr, 0, nullptr);
    ASSERT_GT(franke, 0);
    double p[3];
    EXPECT_EQ(PK_SURF_eval(franke, 0.5, 0.5, 0, p), 0);
    EXPECT_EQ(PK_SURF_eval(franke, 1.5, 0.5, 0, p), PK_ERROR_bad_parameter);
}

} // namespace
