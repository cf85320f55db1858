// A stored blob of every type whose type data the evaluators walk, changed
// in its page by a hostile writer with the page checksum right: each read
// says the database is damaged, naming the blob's entity, and reads nothing
// out of bounds; the good file reads back as it was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "db/util/store_status.h"
#include "sgm/db/blob_checks.h"
#include "sgm/db/blob_measures.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/eval/eval_blobs.h"
#include "sgm/eval/solid_blobs.h"
#include "sgm/support/mass_blobs.h"
#include "refit_blobs.h"
#include "sgm_store.h"
#include "stored_blob_pages.h"
#include "support/tessellated_mesh.h"

namespace {

using namespace geomrec;

Words ints(std::initializer_list<int32_t> values)
{
    return Words(values);
}

Words line(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return curveBlob(106, floats({x0, y0, z0, x1, y1, z1}));
}

// The first type-data word of a blob.
int64_t tailOf(const Words& b)
{
    // Word 5 counts from 1, so the index is one less: in a 27-word line blob, whose last six words
    // are the coordinates, the type data starts at index 21.
    return b[5] - 1;
}

// A blob whose type data starts one word later, after an unwritten word
// that keeps its doubles on 8-byte boundaries.
Words padded(Words b, const Words& data)
{
    // The index is taken before word 5 moves; read afterwards it would already point behind the
    // new word.
    const int64_t t = tailOf(b);
    b.insert(b.begin() + t, 0);
    b[5] += 1;
    b.insert(b.end(), data.begin(), data.end());
    // The length is set last, when both the extra word and the data are in.
    b[1] = static_cast<int32_t>(b.size());
    return b;
}

Words doubles(std::initializer_list<double> values)
{
    Words w;
    for (const double d : values) {
        int32_t two[2];
        // A double fills two words in memory order, copied bit for bit rather than converted.
        std::memcpy(two, &d, sizeof d);
        w.insert(w.end(), two, two + 2);
    }
    return w;
}

// A CompositeCurve of two lines: count, three breaks, two positions, the lines.
Words compositeCurve()
{
    const Words a = line(0, 0, 0, 1, 0, 0), b = line(1, 0, 0, 1, 1, 0);
    // Positions count from 1 at the start of the type data. One count, three breaks and two
    // positions take six words, so the first line is at 7 and the second, 27 words on, at 34. The
    // case table below uses indices from 0, where the same lines start at 6 and 33.
    return curveBlob(105, cat({ints({2}), floats({0, 0.5f, 1}), ints({7, 7 + static_cast<int32_t>(a.size())}), a, b}));
}

// An OffsetCurve of kind 3: the base line at position 9, the law line after it.
Words offsetCurve()
{
    const Words base = line(0, 0, 0, 1, 0, 0), law = line(0.1f, 0, 0, 0.2f, 0, 0);
    // Eight words come before the base line, which puts it at position 9 and the law line at 9 +
    // 27 = 36. Word 6 picks the law's component: component 1, its x, grows from 0.1 to 0.2.
    const int32_t lawAt = 9 + static_cast<int32_t>(base.size());
    return curveBlob(113, cat({ints({9, 3, 0}), floats({0, 0, 1}), ints({1, lawAt}), base, law}));
}

// A CatiaCurve of one segment of two coefficients a coordinate.
Words catiaCurve()
{
    // The third int is the slot of the coefficients, counted in doubles from 1: four ints fill two
    // doubles, so the first coefficient is in slot 3. The curve is x = s, y = 0.5 s, z = 0.
    return padded(curveBlob(114, {}), cat({ints({1, 0, 3, 2}), doubles({0, 1, 0, 0.5, 0, 0})}));
}

// A BiCubicPatchNetwork of one Hermite patch (form 2) of the plane (s, t, 0).
Words hermitePlaneNet(int32_t type)
{
    // Each row of four holds both end values and both end slopes in s; the rows follow the same
    // order in t. For x = s the two value rows are 0, 1, 1, 1 and the two slope rows are zero.
    const Words x = floats({0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    const Words y = floats({0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0});
    // A zero word is also the float 0, so the integer fill gives z = 0 everywhere.
    const Words z(16, 0);
    return surfaceBlob(type, cat({ints({2, 2, 2}), floats({0, 1, 0, 1}), x, y, z}));
}

// A SimplyTrimmedSurface over the whole unit plane: the region block's four
// one-segment sides and corners, then the parent.
Words simplyTrimmed()
{
    // Each side has a segment count, two breaks and a cubic in u and v given by end values and end
    // slopes. The first runs up u = 0, the second along v = 1, the third up u = 1 and the fourth
    // along v = 0.
    const Words sides = cat({ints({1}), floats({0, 1, 0, 0, 0, 0, 0, 1, 1, 1}),
                             ints({1}), floats({0, 1, 0, 1, 1, 1, 1, 1, 0, 0}),
                             ints({1}), floats({0, 1, 1, 1, 0, 0, 0, 1, 1, 1}),
                             ints({1}), floats({0, 1, 0, 1, 1, 1, 0, 0, 0, 0})});
    // The first word is the length of the whole block and so the index of the parent: 1 + 4 * 11
    // words of sides + 8 words of corners = 53. Any change to the sides must change it too.
    const Words block = cat({ints({53}), sides, floats({0, 0, 0, 1, 1, 1, 1, 0})});
    return surfaceBlob(1008, cat({block, unitPlane()}));
}

// A BilinearCoonsSurface of the unit square: the corner block at position 6,
// the four sides after it.
Words coonsSquare()
{
    const Words c1 = line(0, 0, 0, 0, 1, 0), c2 = line(0, 1, 0, 1, 1, 0), c3 = line(1, 0, 0, 1, 1, 0),
                c4 = line(0, 0, 0, 1, 0, 0);
    const int32_t L = static_cast<int32_t>(c1.size());
    // Five positions and twelve corner coordinates take 17 words, so the sides start at position
    // 18 and, at 27 words each, follow at 45, 72 and 99. The corners come after the five
    // positions, at 6.
    return surfaceBlob(1011, cat({ints({18, 18 + L, 18 + 2 * L, 18 + 3 * L, 6}),
                                  floats({0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}), c1, c2, c3, c4}));
}

// A CatiaSurface of one patch x = s, y = t.
Words catiaSurface()
{
    // Here six ints fill three doubles, so the coefficients start in slot 4. Each coordinate has 2
    // by 2 of them, in the order 1, s, t, s t.
    return padded(surfaceBlob(1020, {}),
                  cat({ints({1, 1, 4, 0, 2, 2}), doubles({0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0})}));
}

// A CompositeTrimSurface member table: the reference surface and one member
// plane, both embedded. A CompositeTrimSurface's loops lie at its trimmed
// reference's type data.
Words compositeTrim(int32_t type, const Words& reference)
{
    // The 68 words are 48 of head and two table entries of ten words each, at 48 and 58. The entry
    // offsets would be wrong if the head grew without this size and the two 48s and the 58 below
    // changing with it.
    Words td(68, 0);
    td[2] = 8;
    td[3] = 20;
    td[4] = 2;
    td[5] = 36;
    SetBlobReal(td.data(), 7, 1e-3f);
    SetBlobDouble(td.data(), 18, 1);
    for (int32_t i = 0; i < 2; ++i) {
        int32_t* e = td.data() + 48 + 10 * i;
        e[0] = 1;
        SetBlobReal(e, 7, 1);
        SetBlobReal(e, 9, 1);
    }
    // These offsets count from 0, unlike the positions in the curve builders: the reference starts
    // at 68, directly after the table, and the member plane after the reference.
    td[48 + 3] = static_cast<int32_t>(td.size());
    td[58 + 3] = static_cast<int32_t>(td.size() + reference.size());
    return surfaceBlob(type, cat({td, reference, unitPlane()}));
}

// A CurveOnSurface of one (u, v) segment across the unit plane.
Words curveOnSurfaceChain()
{
    // Three ints, two breaks and eight Hermite words make 13, so the surface is at position 14.
    // The segment runs from u = 0 to u = 1 along v = 0.5.
    return curveBlob(110, cat({ints({2, 14, 1}), floats({0, 1, 0, 1, 1, 1, 0.5f, 0.5f, 0, 0}), unitPlane()}));
}

// A RuledSurface with a parameter map of one segment for each curve.
Words ruledWithMaps()
{
    // A map is a count of breaks, the breaks, the values there and the slopes there. Slopes of 1
    // from 0 to 1 make it the identity. At seven words each, the second map's count is at index 8,
    // which a case below changes.
    const Words map = cat({ints({2}), floats({0, 1, 0, 1, 1, 1})});
    return surfaceBlob(1005, cat({ints({0}), map, map, line(0, 0, 0, 1, 0, 0), line(0, 1, 0, 1, 1, 1)}));
}

// A FenceSurface over a (u, v) curve of one Hermite span on the unit plane.
Words fenceOverCurve()
{
    const Words span = floats({0, 1, 1, 1, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0});
    // The first seven words and the twelve of the span make 19, which puts the plane at position
    // 20.
    return surfaceBlob(1023, cat({ints({5}), floats({0, 1}), ints({20, 1}), floats({0, 1}), span, unitPlane()}));
}

// A GlideSurface of kind 2: two rails and a profile behind the frame.
Words glideOnRails()
{
    const Words a = line(0, 0, 0, 0, 1, 0), b = line(1, 0, 0, 1, 1, 0), profile = line(0, 0, 0, 1, 0, 0);
    const int32_t L = static_cast<int32_t>(a.size());
    // These two positions count from the start of the first rail, not of the type data, so the
    // first rail needs none. With 27-word lines the second rail is at 28 and the profile at 55.
    return surfaceBlob(1027, cat({ints({2, 1 + L, 1 + 2 * L}), floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}),
                                  a, b, profile}));
}

Words tessellated(bool v2)
{
    return surfaceBlob(v2 ? 1042 : 1036, f7test::TessMesh(2, 2, v2).data);
}

Words tricubicNet()
{
    const Words box = f7test::BoxSolid(1, 1, 1).words;
    // The net's one cell takes the coefficients of a single unit box, without that blob's head.
    const Words cell(box.begin() + tailOf(box), box.end());
    return solidBlob(2013, cat({ints({2, 2, 2}), floats({0, 1, 0, 1, 0, 1}), cell}));
}

// The name is the key by which the damage cases find their blob, so it must be unique; the kind is
// 2 for a curve, 3 for a surface and 4 for a solid.
struct Sample {
    const char* name;
    int32_t kind;
    Words words;
};

struct Stored {
    const char* name = "";
    int32_t kind = 0;
    Words words;
    int32_t id = 0;
    Words reference; // a reference blob naming the stored one, for evaluation
    // Where the blob lies in the file and how long its record is; both are known only after the
    // commit in SetUp.
    DbPersistentPtr at{};
    int32_t recordWords = 0;
};

// To cover a new type, add a well-formed sample here: SetUp refuses one in which the structure
// check finds a fault. The good-file test then picks it up by itself, while the damage test needs
// rows of its own.
std::vector<Sample> everyType()
{
    const Words plane = unitPlane();
    // The twelve numbers are three rows of four, the last of each row being the shift: this plane
    // moves by 1 in x, the next one by 1 in z.
    const Words shifted = placedPlane({1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0});
    const Words lifted = placedPlane({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1});
    return {
        {"arc", 2, curveBlob(104, floats({0, 0.3f, -0.2f, 1.2f, 0.2f, 1.9f}))},
        {"composite curve", 2, compositeCurve()},
        {"line", 2, line(0, 0, 0, 1, 0.5f, 0.2f)},
        {"conic", 2, curveBlob(107, cat({ints({1}), floats({0, 1, 0.5f, 0, 1.5f, 0, 0, 1, 0})}))},
        {"polyline", 2, curveBlob(108, cat({ints({3, 3}), floats({0, 0.5f, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0})}))},
        {"rational Bezier", 2, curveBlob(109, cat({ints({2, 1, 0}), floats({0, 1, 1, 1, 0, 0, 0, 1, 1, 0})}))},
        {"curve on surface", 2, curveBlob(110, cat({ints({1, 6, 1}), floats({0.5f}), ints({0}), plane}))},
        {"curve on surface chain", 2, curveOnSurfaceChain()},
        {"parametric cubic", 2, f7test::StraightCubic({0, 0, 0}, {1, 1, 1}).words},
        {"offset curve", 2, offsetCurve()},
        {"CATIA curve", 2, catiaCurve()},
        {"piecewise rational curve", 2, curveBlob(116, cat({ints({2, 2, 0}), floats({0, 1, 0, 1, 0, 1, 0, 0})}))},
        {"n-dimensional spline", 2, fieldPath()},
        {"plane projection", 2, curveBlob(120, cat({ints({1}), floats({0, 0, 1, 0}), line(0, 0, 1, 1, 1, 2)}))},
        {"involute", 2, involutePath()},
        {"patch network", 3, hermitePlaneNet(1003)},
        {"patch grid", 3, refit_test::CylinderNetwork(3, 3)},
        {"ruled surface with maps", 3, ruledWithMaps()},
        {"generalized Coons surface", 3,
         surfaceBlob(1018, cat({Words(96, 0), line(0, 0, 0, 0, 1, 0), line(1, 0, 0, 1, 1, 0), line(0, 0, 0, 1, 0, 0),
                                line(0, 1, 0, 1, 1, 0)}))},
        {"fence over a curve", 3, fenceOverCurve()},
        {"glide surface on rails", 3, glideOnRails()},
        {"composite trimmed face", 3, compositeTrim(1030, faceBlob())},
        {"cylinder", 3, refit_test::Cylinder(1, 1.5f)},
        {"surface of revolution", 3, surfaceBlob(1004, cat({floats({0, 0, 0, 0, 0, 1, 0, 1.5f}), line(1, 0, 0, 1, 0, 1)}))},
        {"ruled surface", 3, surfaceBlob(1005, cat({ints({1}), line(0, 0, 0, 1, 0, 0), line(0, 1, 0, 1, 1, 1)}))},
        {"tabulated cylinder", 3, arcCylinder()},
        {"rational Bezier net", 3,
         surfaceBlob(1007, cat({ints({2, 2, 1, 1, 0}), floats({0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0})}))},
        {"simply trimmed surface", 3, simplyTrimmed()},
        {"parametric bicubic", 3, f7test::BilinearPatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).words},
        {"Coons surface", 3, coonsSquare()},
        {"offset surface", 3, surfaceBlob(1012, cat({ints({1, 4}), floats({0.1f}), plane}))},
        {"torus", 3, surfaceBlob(1016, floats({2, 0.5f, 0, 1, 0, 1}))},
        {"fillet", 3, surfaceBlob(1017, cat({line(0, 0, 0, 0, 0.5f, 2), line(1, 0, 0, 2, 0, 2), line(0, 0, 1, 0.3f, 0.2f, 1)}))},
        {"cylindrical spline", 3, hermitePlaneNet(1019)},
        {"CATIA surface", 3, catiaSurface()},
        {"piecewise rational surface", 3,
         surfaceBlob(1022, cat({ints({2, 2, 2, 2, 0}), floats({0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0})}))},
        {"fence", 3, surfaceBlob(1023, cat({ints({1}), floats({0, 1}), plane}))},
        {"surface on solid", 3, surfaceBlob(1024, cat({ints({3}), floats({0.5f}), ints({4}), solidBlob(2003, floats({1, 2, 3}))}))},
        {"curve-interpolating surface", 3,
         surfaceBlob(1025, cat({ints({2}), floats({0, 1, 1, 1}), line(0, 0, 0, 1, 0, 0), floats({1, 1}), line(0, 1, 0, 1, 1, 0)}))},
        {"extruded surface", 3, surfaceBlob(1026, cat({floats({0, 0, 0, 0, 0, 1, 1, 0}), line(0, 0, 0, 1, 0, 0)}))},
        {"glide surface", 3, surfaceBlob(1027, cat({ints({1}), floats({0, 0, 0, 1}), line(0, 0, 0, 1, 0, 0), line(0, 0, 0, 0, 1, 0)}))},
        {"sweep normal surface", 3, surfaceBlob(1028, cat({floats({0, 1}), fieldPath()}))},
        {"composite trimmed surface", 3, compositeTrim(1034, plane)},
        {"tessellated surface", 3, tessellated(false)},
        {"tessellated surface V2", 3, tessellated(true)},
        {"tricubic", 4, f7test::BoxSolid(1, 2, 3).words},
        {"trilinear solid", 4, solidBlob(2003, floats({1, 2, 3}))},
        {"body", 4, solidBlob(2002, floats({0.5f, 0.5f, 0.5f}))},
        {"parametrised body", 4, solidBlob(2014, cat({floats({0.5f, 0.5f, 0.5f}), ints({2007, 0}), Words(8, 0)}))},
        {"surface-interpolating solid", 4, surfaceInterpolating({0, 1}, {plane, lifted})},
        {"solid of revolution", 4, revolvedSolid(0, 1.5f, shifted)},
        {"six-face solid", 4, sixFace(cubeFaces())},
        {"extruded solid", 4, extrudedSolid({0, 0, 0}, {0, 0, 1}, 1, 0, plane)},
        {"glide solid", 4, glideMode1(plane, line(0, 0, 0, 0, 0, 1))},
        {"sweep normal solid", 4, sweepNormalSolid({1, 1, 1, 1}, plane)},
        {"tricubic net", 4, tricubicNet()},
    };
}

class DamagedBlobTypes : public SgmStore {
protected:
    void SetUp() override
    {
        SgmStore::SetUp();
        // The samples are copied into stored_ first, so the tests compare with the words as built
        // and not with what the store made of them.
        for (const Sample& sample : everyType()) {
            Stored s;
            s.name = sample.name;
            s.kind = sample.kind;
            s.words = sample.words;
            stored_.push_back(s);
        }
        int32_t label = 1;
        for (Stored& s : stored_) {
            // The record is made by the fixture first and gets the sample's words in setBlob, so
            // each type takes the same way into the store whether or not a writer accepts it.
            s.id = s.kind == 2 ? curve(label, {}) : s.kind == 3 ? surface(label, {}) : solid(label, {});
            ++label;
            ASSERT_NE(s.id, 0) << s.name;
            // Checked before storing: a sample with a fault of its own would make the damage cases
            // pass for the wrong reason.
            ASSERT_EQ(SgmBlobStructureFault(s.kind, s.words.data(), s.words[1]), nullptr) << s.name;
            setBlob(s.kind, s.id, s.words);
            // The reference makes an evaluator look the blob up by id. Curves and solids get a
            // two-word reference blob, while surfaces need the library's builder and 31 words for
            // its result.
            if (s.kind == 2) {
                s.reference = curveBlob(119, ints({0, s.id}));
            } else if (s.kind == 4) {
                s.reference = solidBlob(2012, ints({0, s.id}));
            } else {
                s.reference.resize(31);
                ASSERT_EQ(SgmBuildSurfaceRef(s.id, s.reference.data()), 0) << s.name;
            }
        }
        // The commit comes before the places in the file are noted, and the file is closed before
        // it is copied, so the good copy holds all the samples.
        ASSERT_EQ(file_->commit(), 0);
        for (Stored& s : stored_) {
            void* record = nullptr;
            // The tables count from 0 and the kinds from 1.
            ASSERT_EQ(geom::readKeyId(*kindTable(s.kind - 1), s.id, &record), 0);
            // keep() has fatal checks that would end only keep() itself; this wrapper stops SetUp
            // as well. Solids are found through the same field as surfaces.
            ASSERT_NO_FATAL_FAILURE(
                pages_.keep(record, s.kind == 2 ? kCurveBlob : kSurfaceBlob, &s.at, &s.recordWords));
        }
        file_->close();
        pages_.saveGood(file_->path());
    }

    const Stored& named(const std::string& name) const
    {
        for (const Stored& s : stored_) {
            if (name == s.name) {
                return s;
            }
        }
        // A misspelt name fails the test but still returns a valid entry, so the caller can go on
        // without a null check.
        ADD_FAILURE() << "no stored " << name;
        return stored_.front();
    }

    // The good file with word w of a stored blob set to value (none for
    // w < 0), its page stored again with its checksum, opened.
    void openWith(const Stored& s, int64_t w, int32_t value)
    {
        file_->close();
        // Restoring starts from the good copy each time, so no damage carries over from the case
        // before. The file must be closed while its page is replaced and opened afterwards, or the
        // reads could be served from the earlier contents. The index w counts from 0 at the blob's
        // first word, so w = 1 is its length.
        pages_.restore(file_->path(), s.at, w, value);
        ASSERT_EQ(file_->reopen(), 0);
    }

    struct Reads {
        std::vector<int32_t> status; // copy, address, measure, size, origin
        Words copy;
        int32_t evaluated = -1;      // through the reference
        std::vector<float> result;
    };

    // Every read path of a stored blob.
    Reads reads(const Stored& s)
    {
        Reads r;
        // The 64 extra words leave room to spare for an intact blob and guarantee that word 1,
        // read at the end, exists.
        r.copy.assign(static_cast<size_t>(s.recordWords) + 64, 0);
        const int32_t room = static_cast<int32_t>(r.copy.size());
        int32_t st = -1, words = 0, company = 0, type = 0;
        const int32_t* blob = nullptr;
        const float half = 0.5f;
        const int32_t level = 1;
        r.result.assign(33, 0);
        if (s.kind == 2) {
            SgmDbGetCurve(s.id, room, r.copy.data(), &st);
            r.status.push_back(st);
            r.status.push_back(SgmUGetCurveBlobById(s.id, &blob));
            double scale = 0;
            r.status.push_back(SgmCurveScaleById(s.id, &scale));
            // Evaluating the reference rather than the words makes the evaluator fetch the stored
            // blob, so its own lookup is tested too.
            SgmEvalCurveFloat(s.reference.data(), &half, &level, r.result.data(), &r.evaluated);
        } else if (s.kind == 3) {
            // Word 26 of the stored blob caches the area once computed.
            SgmDbGetSurface(s.id, room, r.copy.data(), &st);
            r.status.push_back(st);
            r.status.push_back(SgmUGetSurfaceBlobById(s.id, &blob));
            SgmEvalSurfaceFloat(s.reference.data(), &half, &half, &level, r.result.data(), &r.evaluated);
            float area = 0;
            // The area comes after the copy has been taken, since it may change word 26 and the
            // copy must equal the words as built. A surface that cannot be measured for some other
            // reason counts as 0, so this entry reports damage and nothing else.
            r.status.push_back(SgmGetSurfaceArea(s.id, &area) == kDbDamaged ? kDbDamaged : 0);
        } else {
            SgmDbGetSolid(s.id, room, r.copy.data(), &st);
            r.status.push_back(st);
            r.status.push_back(SgmUGetSolidBlobById(s.id, &blob));
            SgmEvalSolidFloat(s.reference.data(), &half, &half, &half, &level, r.result.data(), &r.evaluated);
        }
        SgmDbGetBlobSize(s.kind, s.id, &words, &st);
        r.status.push_back(st);
        SgmDbGetCompanyOfOrigin(s.kind, s.id, &company, &type, &st);
        r.status.push_back(st);
        // The copy is cut to the length it states, which is 0 if the call wrote nothing. The
        // bounds matter after a refused read: a negative length would turn into a huge size in the
        // cast.
        r.copy.resize(static_cast<size_t>(std::max(0, std::min(room, r.copy[1]))));
        return r;
    }

    // The evaluation of the blob's own words, as the builders' blobs are
    // evaluated in memory.
    static std::pair<int32_t, std::vector<float>> inMemory(const Stored& s)
    {
        Words w = s.words;
        const float half = 0.5f;
        const int32_t level = 1;
        // The parameters, the level and the zeroed 33 floats match those in reads(), so the two
        // results can be compared whole, including entries that neither call writes.
        std::vector<float> result(33, 0);
        int32_t st = -1;
        if (s.kind == 2) {
            SgmEvalCurveFloat(w.data(), &half, &level, result.data(), &st);
        } else if (s.kind == 3) {
            SgmEvalSurfaceFloat(w.data(), &half, &half, &level, result.data(), &st);
        } else {
            SgmEvalSolidFloat(w.data(), &half, &half, &half, &level, result.data(), &st);
        }
        return {st, result};
    }

    // Filled once by SetUp and only read afterwards; pages_ holds the good file that openWith()
    // goes back to.
    std::vector<Stored> stored_;
    f7test::StoredBlobPages pages_;
};

TEST_F(DamagedBlobTypes, TheGoodFileReadsBackAsItWasWritten)
{
    for (const Stored& s : stored_) {
        SCOPED_TRACE(s.name);
        // A word of -1 changes nothing, and reopening for each sample means that none is read from
        // what an earlier one left in memory.
        openWith(s, -1, 0);
        const auto [st, result] = inMemory(s);
        const Reads r = reads(s);
        // Solids have no measure entry, so the expected list takes its length from the one
        // returned.
        EXPECT_EQ(r.status, std::vector<int32_t>(r.status.size(), 0));
        EXPECT_EQ(r.copy, s.words);
        // A type that fails to evaluate must fail in the same way from the store and from memory,
        // so the status is compared with that of the direct call and not with 0.
        EXPECT_EQ(r.evaluated, st);
        EXPECT_EQ(r.result, result);
    }
}

TEST_F(DamagedBlobTypes, AChangedWordMakesEveryReadSayWhichBlobIsDamaged)
{
    struct Case {
        const char* what;
        const char* blob;
        // The word changed: in the type data, or a blob word when absolute.
        int64_t word;
        int32_t value;
        // Needed for the head of the blob, above all word 1, its length. The negative words -1 and
        // -2 are taken as marks in the loop below, so a head word cannot be reached by counting
        // back from the type data.
        bool absolute = false;
    };
    // Larger than any sample in words, so used as a count, a length or a position it leads past
    // the end of the blob.
    constexpr int32_t kHuge = 1000000;
    // The sums follow the builders above. In the composite curve, 6 + 27 + 1 skips six table words
    // and the first line, then takes word 1 of the second line, its length. Cutting the line to 21
    // words leaves its head and no coordinates. Small values test the other side: position 3 in
    // the composite points back into its own table, and one break leaves a map with no segment. A
    // builder whose layout changes needs its rows here changed as well.
    const Case cases[] = {
        {"arc cut short", "arc", 1, 24, true},
        {"line cut short", "line", 1, 21, true},
        {"parametric cubic cut short", "parametric cubic", 1, 30, true},
        {"involute cut short", "involute", 1, 23, true},
        {"composite of a million members", "composite curve", 0, kHuge},
        {"composite member past the blob", "composite curve", 4, kHuge},
        {"composite member inside its table", "composite curve", 5, 3},
        {"composite member size past the blob", "composite curve", 6 + 27 + 1, kHuge},
        {"conic of kind 7", "conic", 0, 7},
        {"polyline of a million points", "polyline", 1, kHuge},
        {"polyline of two-word points", "polyline", 0, 2},
        {"rational Bezier of a million segments", "rational Bezier", 1, kHuge},
        {"rational Bezier weight flag 2", "rational Bezier", 2, 2},
        {"curve on surface of form 7", "curve on surface", 0, 7},
        {"curve on surface past the blob", "curve on surface", 1, kHuge},
        {"curve on surface whose surface is cut", "curve on surface", 5 + 1, 20},
        {"offset law component 9", "offset curve", 6, 9},
        {"offset law curve past the blob", "offset curve", 7, kHuge},
        {"offset base curve before the blob", "offset curve", 0, -5},
        {"CATIA curve of 26 coefficients", "CATIA curve", 3, 26},
        {"CATIA curve slot past the blob", "CATIA curve", 2, kHuge},
        {"CATIA curve of a million segments", "CATIA curve", 0, kHuge},
        {"piecewise rational of a million breaks", "piecewise rational curve", 1, kHuge},
        {"piecewise rational flag 3", "piecewise rational curve", 2, 3},
        {"n-dimensional spline of a million lists", "n-dimensional spline", 1, kHuge},
        {"n-dimensional spline of no segments", "n-dimensional spline", 0, 0},
        {"plane projection whose curve is cut", "plane projection", 5 + 1, kHuge},
        {"curve on surface chain of a million segments", "curve on surface chain", 2, kHuge},
        {"curve on surface whose surface lies in its chain", "curve on surface chain", 1, 3},
        {"patch network of form 9", "patch network", 0, 9},
        {"patch grid of a million columns", "patch grid", 1, kHuge},
        {"patch grid of one row", "patch grid", 2, 1},
        {"ruled map of a million breaks", "ruled surface with maps", 5 + 3, kHuge},
        {"ruled map of one break", "ruled surface with maps", 1, 1},
        {"generalized Coons fourth curve past the blob", "generalized Coons surface", 96 + 3 * 27 + 1, kHuge},
        {"fence curve of a million spans", "fence over a curve", 4, kHuge},
        {"fence surface inside its spans", "fence over a curve", 3, 5},
        {"glide rail past the blob", "glide surface on rails", 1, kHuge},
        {"glide profile before the rails", "glide surface on rails", 2, 0},
        {"composite face loops past the blob", "composite trimmed face", 68 + 27, kHuge},
        {"cylinder cut short", "cylinder", 1, 27, true},
        {"parametrised body cut short", "parametrised body", 1, 40, true},
        {"patch network of a million breaks", "patch network", 1, kHuge},
        {"revolved curve cut", "surface of revolution", 8 + 1, 5},
        {"ruled surface's second curve past the blob", "ruled surface", 1 + 27 + 1, kHuge},
        {"ruled surface with maps read from its curves", "ruled surface", 0, 0},
        {"tabulated cylinder's curve past the blob", "tabulated cylinder", 3 + 1, kHuge},
        {"Bezier net of a million patches", "rational Bezier net", 2, kHuge},
        {"Bezier net weight flag 5", "rational Bezier net", 4, 5},
        {"simply trimmed parent past the blob", "simply trimmed surface", 0, kHuge},
        {"simply trimmed side of a million segments", "simply trimmed surface", 1, kHuge},
        {"simply trimmed parent inside its region", "simply trimmed surface", 0, 10},
        {"parametric bicubic cut short", "parametric bicubic", 1, 60, true},
        {"Coons side past the blob", "Coons surface", 2, kHuge},
        {"Coons corners past the blob", "Coons surface", 4, kHuge},
        {"offset surface's base past the blob", "offset surface", 1, kHuge},
        {"torus cut short", "torus", 1, 30, true},
        {"fillet's second curve past the blob", "fillet", 27 + 1, kHuge},
        {"cylindrical spline in grid form", "cylindrical spline", 0, 5},
        {"cylindrical spline of a million breaks", "cylindrical spline", 2, kHuge},
        {"CATIA patch of 26 coefficients", "CATIA surface", 4, 26},
        {"CATIA patch slot past the blob", "CATIA surface", 2, kHuge},
        {"piecewise rational surface of a million breaks", "piecewise rational surface", 2, kHuge},
        {"piecewise rational surface flag 2", "piecewise rational surface", 4, 2},
        {"fence of kind 9", "fence", 0, 9},
        {"surface on solid of kind 7", "surface on solid", 0, 7},
        {"surface on solid's solid past the blob", "surface on solid", 2, kHuge},
        {"surface on solid's solid cut", "surface on solid", 3 + 1, 29},
        {"interpolation of 101 curves", "curve-interpolating surface", 0, 101},
        {"interpolation's second curve past the blob", "curve-interpolating surface", 3 + 2 + 27 + 2 + 1, kHuge},
        {"extruded curve past the blob", "extruded surface", 8 + 1, kHuge},
        {"glide surface of kind 9", "glide surface", 0, 9},
        {"sweep normal curve cut", "sweep normal surface", 2 + 1, 22},
        {"composite trim of a million members", "composite trimmed surface", 4, kHuge},
        {"composite trim table past the blob", "composite trimmed surface", 5, kHuge},
        {"composite trim projection past the blob", "composite trimmed surface", 2, kHuge},
        {"composite trim reference past the blob", "composite trimmed surface", 48 + 3, kHuge},
        {"mesh of a million triangles", "tessellated surface", 0, kHuge},
        {"mesh triangles past the blob", "tessellated surface", 2, kHuge},
        {"mesh vertex past its array", "tessellated surface V2", -1, kHuge},
        {"tricubic cut short", "tricubic", 1, 200, true},
        {"trilinear solid cut short", "trilinear solid", 1, 29, true},
        {"body without its centre", "body", 1, 30, true},
        {"solid of a million surfaces", "surface-interpolating solid", 0, kHuge},
        {"solid of one surface", "surface-interpolating solid", 0, 1},
        {"interpolated surface past the blob", "surface-interpolating solid", 3 + 27 + 1, kHuge},
        {"revolved profile past the blob", "solid of revolution", 8 + 1, kHuge},
        {"fifth face past the blob", "six-face solid", 4 * 27 + 1, kHuge},
        {"six-face corners cut", "six-face solid", -2, 0},
        {"extruded profile cut", "extruded solid", 8 + 1, 20},
        {"glide solid of mode 7", "glide solid", 0, 7},
        {"glide path past the blob", "glide solid", 5 + 27 + 1, kHuge},
        {"sweep normal profile past the blob", "sweep normal solid", 4 + 1, kHuge},
        {"tricubic net of a million breaks", "tricubic net", 0, kHuge},
        {"tricubic net of one break", "tricubic net", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Stored& s = named(c.blob);
        int64_t word = c.absolute ? c.word : tailOf(s.words) + c.word;
        int32_t value = c.value;
        // Word 2 of a mesh is a byte offset, so it is divided by 4 to give words; the vertex is
        // six words further on. It is worked out here because it depends on the size of the mesh.
        if (c.word == -1) {
            // The first vertex of the first triangle of a mesh.
            word = tailOf(s.words) + s.words[tailOf(s.words) + 2] / 4 + 6;
        } else if (c.word == -2) {
            // The blob ends inside its corner points.
            word = 1;
            // One word less is enough, because the corner points are the last thing in the blob.
            value = s.words[1] - 1;
        }
        openWith(s, word, value);
        // Capturing starts after the file is open, so the text holds what the reads themselves
        // print.
        testing::internal::CaptureStderr();
        const Reads r = reads(s);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.status, std::vector<int32_t>(r.status.size(), kDbDamaged));
        // The evaluators report plain failure, 1, where the database calls return kDbDamaged.
        EXPECT_EQ(r.evaluated, 1);
        const char* kind = s.kind == 2 ? "curve" : s.kind == 3 ? "surface" : "solid";
        // The words after the id keep solid 1 from matching a message about solid 12.
        EXPECT_NE(said.find("The database is damaged: the blob of " + std::string(kind) + " " + std::to_string(s.id) +
                            " holds "),
                  std::string::npos)
            << said;
    }
}

// References that come back to themselves are damaged, not followed for
// ever.
TEST_F(DamagedBlobTypes, AReferenceNamingItselfIsRefused)
{
    const Stored& s = named("body");
    // SetUp left the good file on disk, so reopening is enough and no page has to be restored.
    file_->close();
    ASSERT_EQ(file_->reopen(), 0);
    // The body's words are replaced by a reference to its own id. The evaluation below starts from
    // s.reference, reaches this blob and is sent back to it, so it ends only if the evaluator
    // limits how far it follows references.
    const Words self = solidBlob(2012, ints({0, s.id}));
    setBlob(4, s.id, self);
    const float half = 0.5f;
    const int32_t level = 0;
    float result[33] = {};
    // Starts at 0, so the expected 1 must come from the evaluator.
    int32_t st = 0;
    SgmEvalSolidFloat(s.reference.data(), &half, &half, &half, &level, result, &st);
    EXPECT_EQ(st, 1);
}

} // namespace
