// Points of a kernel face's edges onto the face: the fin of the stored
// sense, and the nearest boundary point of a stored kernel face.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "pgm/pgm_fixture.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/db/model_tags.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm_store.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Blob words are integers, so a real goes in as the bits of a float; a plain assignment would
// round it to a whole number. Only float precision survives, which is why results are compared
// with tolerances.
void putFloat(std::vector<int32_t>& b, int w, double f)
{
    b[w] = std::bit_cast<int32_t>(static_cast<float>(f));
}

// Joins the test store with a running kernel, so that one face exists in both. A test calls one of
// the two store helpers, which makes the sheet and sets face_, picks edge_ from its boundary, and
// then writes both to the store with storeFaceAndEdge. That order is fixed, since the last step
// reads both tags.
class KernelEdgeProjection : public SgmStore {
protected:
    void SetUp() override
    {
        SgmStore::SetUp();
        // The working directory is saved before the move into the temporary one, because TearDown
        // has to return to it.
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_ = buf;
        ASSERT_EQ(chdir(tmp_.path().c_str()), 0);
        startTestKernel();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the kernel stops while its directory is still current, and the
        // store goes last.
        stopTestKernel();
        ASSERT_EQ(chdir(old_.c_str()), 0);
        SgmStore::TearDown();
    }

    // The side face of a cylinder of radius 1 and height 2 stored as a
    // surface whose two edge entries are its seam, one per sense.
    void storeSeamFace()
    {
        const double box[] = {0, 2 * kPi, 0, 2};
        makeCylinderSheet(box);
        // The seam: the edge with two fins on this face.
        std::vector<PK_TAG_t> edges = faceEdges();
        for (const PK_TAG_t e : edges) {
            // faceEdges lists an edge once per fin, so the seam, which the face meets from both
            // sides, is the one that appears twice. The circles at the bottom and top appear once.
            if (std::count(edges.begin(), edges.end(), e) == 2) {
                edge_ = e;
            }
        }
        ASSERT_NE(edge_, 0);
        storeFaceAndEdge(2);
    }

    // The side face of a cylinder over the box, stored with its edge along
    // v = 0 as its one edge entry.
    void storeBottomEdgeFace(const double box[4])
    {
        makeCylinderSheet(box);
        for (const PK_TAG_t e : faceEdges()) {
            int entity = e, enquiry = 1, tag = 0, sense = 0, ifail = 0, n = 0;
            double b[2], p[3];
            // The enquiry gives the tag of the edge's curve and its interval b. The evaluation
            // below needs both, to find the point in the middle of the edge.
            OUGEEF(&entity, &enquiry, &tag, &sense, b, &ifail);
            ASSERT_EQ(ifail, 0);
            double mid = (b[0] + b[1]) / 2;
            ENPOPC(&tag, &mid, &n, p, &ifail);
            ASSERT_EQ(ifail, 0);
            // Two conditions single out the bottom arc. Its middle has z = 0, where the top arc
            // has 2 and an upright side 1. Its interval is as long as the box is wide in u, since
            // a circle's parameter is an angle.
            if (std::fabs(p[2]) < 1e-9 && std::fabs(b[1] - b[0] - (box[1] - box[0])) < 1e-9) {
                edge_ = e;
            }
        }
        ASSERT_NE(edge_, 0);
        storeFaceAndEdge(1);
    }

    // The box gives the low and high u, an angle, and then the low and high v, the height. The
    // sheet has one face, whose tag is copied out before the kernel's array is freed.
    void makeCylinderSheet(const double box[4])
    {
        KsSurface_t cyl{};
        cyl.kind = KS_SURF_cylinder;
        cyl.radius = 1;
        const PK_TAG_t sheet = KsMakeSheet(&cyl, box, KS_BOUNDARY_natural);
        int32_t n = 0;
        PK_TAG_t* faces = nullptr;
        ASSERT_EQ(PK_BODY_ask_faces(sheet, &n, &faces), 0);
        face_ = faces[0];
        PK_MEMORY_free(faces);
    }

    // The face's edges, once per fin.
    std::vector<PK_TAG_t> faceEdges()
    {
        int32_t n = 0;
        PK_TAG_t* loops = nullptr;
        EXPECT_EQ(PK_FACE_ask_loops(face_, &n, &loops), 0);
        std::vector<PK_TAG_t> edges;
        for (int32_t i = 0; i < n; ++i) {
            int32_t nf = 0;
            PK_TAG_t* fins = nullptr;
            EXPECT_EQ(PK_LOOP_ask_fins(loops[i], &nf, &fins), 0);
            for (int32_t k = 0; k < nf; ++k) {
                PK_TAG_t e = 0;
                EXPECT_EQ(PK_FIN_ask_edge(fins[k], &e), 0);
                // Repeats must stay in: storeSeamFace recognises the seam by its second
                // appearance.
                edges.push_back(e);
            }
            PK_MEMORY_free(fins);
        }
        PK_MEMORY_free(loops);
        return edges;
    }

    // Stores the face with `entries` edge entries, all of them the edge.
    void storeFaceAndEdge(int entries)
    {
        const int32_t model = cadModel(101867);
        // One curve serves both entries of the seam, so only the sense stored in an entry tells
        // the two uses apart.
        curve_ = curve(0, {});
        surface_ = entries == 2 ? surface(0, {curve_, curve_}) : surface(0, {curve_});
        // The entries' senses pick the fins: the seam's second entry the
        // negative one, a single entry its edge's one fin.
        if (entries == 2) {
            // Entries count from 0 here but from 1 in SgmPsMdpted. Word 2 is the sense: 0 for the
            // positive fin, 1 for the negative.
            setEntryWord(3, surface_, 1, 2, 1);
        } else {
            PK_TAG_t fin = 0;
            PK_LOGICAL_t positive = 0;
            ASSERT_EQ(PK_EDGE_ask_first_fin(edge_, &fin), 0);
            ASSERT_EQ(PK_FIN_is_positive(fin, &positive), 0);
            setEntryWord(3, surface_, 0, 2, positive ? 0 : 1);
        }
        const int32_t zero[2] = {0, 0};
        char name[] = "seam";
        char* names[1] = {name};
        const int32_t links[1] = {0};
        // Ties the kernel tags to the stored ids, the face to surface_ and the edge to curve_. The
        // 3 and 2 stand for surface and curve, as in setBlob. The order of the two calls matters,
        // because the curve's blob refers to its entry by number.
        ASSERT_EQ(SgmDbCCadModelTagEntry(model, 3, 1, 1, zero, names, &face_, links, &surface_, nullptr, nullptr),
                  0);
        ASSERT_EQ(SgmDbCCadModelTagEntry(model, 2, 1, 1, zero, names, &edge_, links, &curve_, nullptr, nullptr),
                  0);
        double u[2], v[2];
        ASSERT_EQ(SgmPkFaceUvBox(0, face_, u, v), 0);
        faceBlob_ = blobOf(1010, 31, 28);
        faceBlob_[27] = face_;
        faceBlob_[28] = 1;
        // Words 18 to 21 hold the face's u and v ranges. Surface coordinates run from 0 to 1 over
        // them: on the seam face, of height 2, v = 0.5 is the height 1.
        putFloat(faceBlob_, 18, u[0]);
        putFloat(faceBlob_, 19, u[1]);
        putFloat(faceBlob_, 20, v[0]);
        putFloat(faceBlob_, 21, v[1]);
        // No placement: the identity, of scale 1.
        putFloat(faceBlob_, 6, 1);
        // Words 6, 11 and 16 are five apart, the diagonal of a matrix stored in rows of four.
        putFloat(faceBlob_, 11, 1);
        putFloat(faceBlob_, 16, 1);
        setBlob(3, surface_, faceBlob_);
        int entity = edge_, enquiry = 1, tag = 0, sense = 0, ifail = 0;
        OUGEEF(&entity, &enquiry, &tag, &sense, bounds_, &ifail);
        ASSERT_EQ(ifail, 0);
        std::vector<int32_t> c = blobOf(112, 24, 22);
        // Word 21 is the kernel edge. Word 22 is its model tag entry, 2 because it was made after
        // the face's.
        c[21] = edge_;
        c[22] = 2;
        // The edge's interval on its curve, onto which the edge parameter from 0 to 1 is mapped.
        putFloat(c, 18, bounds_[0]);
        putFloat(c, 19, bounds_[1]);
        putFloat(c, 6, 1);
        putFloat(c, 11, 1);
        putFloat(c, 16, 1);
        setBlob(2, curve_, c);
    }

    TempDir tmp_;
    std::string old_;
    // Kernel tags of the face and its chosen edge; 0 means not found yet, which the store helpers
    // check for.
    PK_TAG_t face_ = 0, edge_ = 0;
    int32_t curve_ = 0, surface_ = 0;
    // The edge's interval in full precision; the curve's blob has only float copies.
    double bounds_[2] = {};
    std::vector<int32_t> faceBlob_;
};

TEST_F(KernelEdgeProjection, SeamUsedTwiceResolvesToTheFinOfTheStoredSense)
{
    storeSeamFace();
    for (int32_t entry = 1; entry <= 2; ++entry) {
        SCOPED_TRACE(entry);
        double p[21] = {}, r[21] = {};
        int32_t st = -1;
        // The seam's middle as the face gives it.
        SgmEvalSurfaceD(faceBlob_.data(), 0, 0.5, 0, p, &st);
        ASSERT_EQ(st, 0);
        double u = -7, v = -7;
        testing::internal::CaptureStdout();
        SgmPsMdpted(faceBlob_.data(), p, entry, 0.5, 1, &u, &v, r, &st);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(st, 0) << out;
        // Nothing to repair: no verdict and no out-of-bounds line.
        EXPECT_EQ(out.find("Projection from"), std::string::npos) << out;
        EXPECT_EQ(out.find("dubious"), std::string::npos) << out;
        EXPECT_NEAR(v, 0.5, 1e-6);
        // The seam is u = 0 and u = 1 at once, the same points in space, so either side is
        // accepted.
        EXPECT_TRUE(std::fabs(u) < 1e-6 || std::fabs(u - 1) < 1e-6) << u;
        EXPECT_NEAR(r[kSrfP], 1, 1e-6);
        EXPECT_NEAR(r[kSrfP + 2], 1, 1e-6);
    }
    // An entry the face does not have passes the lookup's code on.
    double u = 0, v = 0, r[21] = {};
    int32_t st = 0;
    const double point[3] = {1, 0, 1};
    SgmPsMdpted(faceBlob_.data(), point, 3, 0.5, 0, &u, &v, r, &st);
    EXPECT_NE(st, 0);
}

// Drives the repair by injecting errors into the kernel's answers. The fin's parameters are
// shifted so that they miss the point, and each case then decides how well the global
// parameterisation, and after it the nearest point of the face, can do. The printed lines show
// which way was taken, so they are captured and compared.
TEST_F(KernelEdgeProjection, StrayFinParametersAreRepairedWithOneOfThreeVerdicts)
{
    storeSeamFace();
    struct Case {
        const char* name;
        double off;         // the point lies this far off the surface, outwards
        double finShift;    // dv given to the fin's parameters
        double globalShift; // dv given to the global parameterisation
        int32_t globalCode; // injected into the global parameterisation
        const char* dist;   // as the first line prints it
        const char* verdict;
        bool fallback; // the face's nearest point was asked
        double v;
    };
    // The shifts are heights on a face 2 high. In the third case the point is 0.01 off the
    // surface, so the distance is the root of 0.5 squared plus 0.01 squared, 0.500100, and even
    // the best repair leaves 0.01. In the last, the global shift of 0.3 is worse than the fin's
    // 0.1, yet its result is the one returned: v = (1 + 0.3) / 2 = 0.65.
    const Case cases[] = {
        {"global parameters repair it", 0, 0.5, 0, 0, "0.500000", "A dubious repair effort appears successful.",
         false, 0.5},
        {"global fails, the face's nearest point repairs it", 0, 0.5, 0, PK_ERROR_not_on_surface, "0.500000",
         "A dubious repair effort appears successful.", true, 0.5},
        {"point off the surface: the face's nearest point is nearer", 0.01, 0.5, 0, 0, "0.500100",
         "A dubious repair effort appears marginally better.", true, 0.5},
        {"global parameters farther still", 0, 0.1, 0.3, 0, "0.100000",
         "Unable to repair Parasolid projection error.", false, 0.65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double p[21] = {}, r[21] = {};
        int32_t st = -1;
        SgmEvalSurfaceD(faceBlob_.data(), 0, 0.5, 0, p, &st);
        ASSERT_EQ(st, 0);
        p[kSrfP] += c.off; // the seam lies at x = 1, y = 0
        KsInjectParamShift("PK_FIN_find_surf_parameters", 0, c.finShift, 1);
        KsInjectParamShift("PK_SURF_parameterise_vector", 0, c.globalShift, c.globalShift != 0 ? 1 : 0);
        KsInject("PK_SURF_parameterise_vector", c.globalCode, 1);
        // The count keeps growing from case to case, so it is read before the call and only the
        // difference is compared.
        const int32_t ranged = KsCallCount("PK_TOPOL_range_vector");
        double u = -7, v = -7;
        testing::internal::CaptureStdout();
        SgmPsMdpted(faceBlob_.data(), p, 1, 0.5, 0, &u, &v, r, &st);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(st, 0) << out;
        const std::string first =
            std::string("Projection from PK_FIN_find_surf_parameters is bad.  dist = ") + c.dist + ".  Try global.\n";
        EXPECT_NE(out.find(first), std::string::npos) << out;
        EXPECT_NE(out.find(std::string(c.verdict) + "\n"), std::string::npos) << out;
        // The fallback has two signs that must agree: its printed line and exactly one call of the
        // range query.
        EXPECT_EQ(out.find("Point on fin curve is not on surface.\n") != std::string::npos, c.fallback) << out;
        EXPECT_EQ(KsCallCount("PK_TOPOL_range_vector") - ranged, c.fallback ? 1 : 0);
        EXPECT_NEAR(v, c.v, 1e-6);
        EXPECT_TRUE(std::fabs(u) < 1e-6 || std::fabs(u - 1) < 1e-6) << u;
    }
}

TEST_F(KernelEdgeProjection, PeriodicEdgeParameterMovesIntoTheFinInterval)
{
    // An arc across its circle's own start: the nearest parameter on the
    // circle lies a period below the fin's interval.
    const double box[] = {1.5 * kPi, 2.5 * kPi, 0, 2};
    storeBottomEdgeFace(box);
    const double angle = 2.25 * kPi;
    const double point[3] = {std::cos(angle), std::sin(angle), 0};
    // The edge parameter as a fraction of the interval, worked out from the edge's own bounds: for
    // an arc from 1.5 pi to 2.5 pi it is 0.75.
    const double t = (angle - bounds_[0]) / (bounds_[1] - bounds_[0]);
    double u = -7, v = -7, r[21] = {};
    int32_t st = -1;
    testing::internal::CaptureStdout();
    SgmPsMdpted(faceBlob_.data(), point, 1, t, 0, &u, &v, r, &st);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(st, 0) << out;
    // The fin's own parameters are good: nothing to repair.
    EXPECT_EQ(out.find("Projection from"), std::string::npos) << out;
    // No call to the global parameterisation: the fin's answer was accepted after the move by a
    // period.
    EXPECT_EQ(KsCallCount("PK_SURF_parameterise_vector"), 0);
    // The box starts at 1.5 pi and is pi wide, so 2.25 pi lies three quarters along it.
    EXPECT_NEAR(u, 0.75, 1e-6);
    EXPECT_NEAR(v, 0, 1e-6);
    EXPECT_NEAR(r[kSrfP], point[0], 1e-6);
    EXPECT_NEAR(r[kSrfP + 1], point[1], 1e-6);
}

TEST_F(KernelEdgeProjection, NearestBoundaryPointIsOnTheSeam)
{
    storeSeamFace();
    double bu = -7, bv = -7, t = -7;
    int32_t edge = 0, position = 0;
    // The start lies 0.02 of a full turn from the seam, about 0.126 on radius 1, and 0.25 * 2 =
    // 0.5 above the bottom circle. The seam is therefore the nearest boundary, met at the same v.
    SgmPsClpttb(faceBlob_.data(), 0.02, 0.25, &bu, &bv, &t, &edge, &position);
    // The edge comes back as the stored curve's id, not as the kernel tag.
    EXPECT_EQ(edge, curve_);
    EXPECT_EQ(position, 1);
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 1);
    EXPECT_NEAR(bv, 0.25, 1e-4);
    EXPECT_TRUE(std::fabs(bu) < 1e-4 || std::fabs(bu - 1) < 1e-4) << bu;
}

TEST_F(KernelEdgeProjection, OutOfBoundsCoordinatesWithinSlackPassBeyondItAreProjectedAnew)
{
    storeSeamFace();
    const double bottom[3] = {1, 0, 0}; // the seam's end at v = 0
    struct Case {
        const char* name;
        float vLow; // the blob's v range starts here, above the face's
        bool corrected;
    };
    // Raising the low v bound puts the point at height 0 just outside the blob's range, at v =
    // -vLow / (2 - vLow). For 6e-5 that is about -3e-5, within the slack of 5e-5, and it is
    // returned as it is. For 2e-3 it is about -1e-3, which sets off the correction.
    for (const Case& c : {Case{"within 5e-5", 6e-5f, false}, Case{"beyond", 2e-3f, true}}) {
        SCOPED_TRACE(c.name);
        // A copy, so that each case starts from the true range and the stored blob stays as it
        // was.
        std::vector<int32_t> blob = faceBlob_;
        putFloat(blob, 20, c.vLow);
        double u = -7, v = -7, r[21] = {};
        int32_t st = -1;
        testing::internal::CaptureStdout();
        SgmPsMdpted(blob.data(), bottom, 1, 0, 0, &u, &v, r, &st);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(st, 0) << out;
        const bool said =
            out.find("Attempting to correct out of bounds coordinates by dubious means.\n") != std::string::npos;
        EXPECT_EQ(said, c.corrected) << out;
        if (c.corrected) {
            EXPECT_NE(out.find("Corrected, but not necessarily correct, u = "), std::string::npos) << out;
            EXPECT_GE(v, -5e-5);
        } else {
            EXPECT_NEAR(v, -c.vLow / (2 - c.vLow), 1e-7);
        }
    }
}

// Builds the stored loop from the kernel face itself: the face is evaluated at its four corners,
// and those positions become the stored points. The vertices written by ExtSgmPsSrfVtx must then
// come back with the corner coordinates.
TEST_F(KernelEdgeProjection, FaceVerticesLieAtTheFaceCorners)
{
    int32_t n = 0;
    PK_TAG_t* faces = nullptr;
    ASSERT_EQ(PK_BODY_ask_faces(KsMakeBlock(1, 1, 1), &n, &faces), 0);
    const PK_TAG_t face = faces[0];
    PK_MEMORY_free(faces);
    double ub[2], vb[2];
    ASSERT_EQ(SgmPkFaceUvBox(0, face, ub, vb), 0);
    std::vector<int32_t> blob = blobOf(1010, 31, 28);
    blob[27] = face;
    blob[28] = 1;
    putFloat(blob, 18, ub[0]);
    putFloat(blob, 19, ub[1]);
    putFloat(blob, 20, vb[0]);
    putFloat(blob, 21, vb[1]);
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    int32_t points[4];
    for (int k = 0; k < 4; ++k) {
        double r[21] = {};
        int32_t st = -1;
        SgmEvalSurfaceD(blob.data(), corners[k][0], corners[k][1], 0, r, &st);
        ASSERT_EQ(st, 0);
        points[k] = point(0, static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]));
    }
    // Each curve starts at the point where the one before it ends, and the last returns to the
    // first point, so the loop is closed.
    const int32_t s = surface(0, {curve(0, {points[0], points[1]}), curve(0, {points[1], points[2]}),
                                  curve(0, {points[2], points[3]}), curve(0, {points[3], points[0]})});
    const int32_t model = cadModel(101867);
    const int32_t zero[2] = {0, 0};
    char name[] = "face";
    char* names[1] = {name};
    const int32_t links[1] = {0};
    ASSERT_EQ(SgmDbCCadModelTagEntry(model, 3, 1, 1, zero, names, &face, links, &s, nullptr, nullptr), 0);
    setBlob(3, s, blob);
    // Four records of five numbers, with u and v in the last two. The -7 fill matches no corner,
    // so a record left unwritten is not counted.
    std::vector<double> records(20, -7.0);
    ExtSgmPsSrfVtx(blob.data(), 4, records.data());
    int found = 0;
    for (int k = 0; k < 4; ++k) {
        const double* r = records.data() + 5 * k;
        // A record may match any corner, because the test does not depend on which vertex the loop
        // starts from.
        for (const auto& c : corners) {
            if (std::fabs(r[3] - c[0]) < 1e-3 && std::fabs(r[4] - c[1]) < 1e-3) {
                ++found;
                break;
            }
        }
    }
    EXPECT_EQ(found, 4);
}

} // namespace
