/*
 * Exercises the check that turns a list of property entries (word, field, value) into a completed
 * material record, then the scalar-word test and the writing of a record back to the database.
 * check() unpacks entries into parallel arrays and returns the result, the two flags and the
 * values, which go in by entry order and come out by word number. The write tests use a work array
 * that they push and the write releases, so a new one is needed before another write. Messages are
 * read through codes() and shownCount(), after clearing the prompts between cases.
 */
#include "materials/util/comp/prop_word_checks.h"

#include "material_db_fixture.h"
#include "material_record_fixture.h"
#include "materials/util/bad_constant_report.h"
#include "materials/util/comp/pool_arrays.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Checked {
    // The flags start at -7, a value the check does not return in these tests, so a flag that was
    // left untouched can be recognised.
    int32_t result = -1, stiffness = -7, reference = -7;
    std::vector<float> values;
};

class PropWordChecks : public MaterialChecksTest {
protected:
    // MAT_CHECK_PROP_WORDS on the entries of a plain material.
    Checked check(int32_t directionality, const std::vector<PropValue>& entries, int32_t group1 = 1,
                  int32_t report = 1, int32_t kind = 0)
    {
        std::vector<int32_t> words, fields;
        Checked c;
        for (const PropValue& v : entries) {
            words.push_back(v.word);
            fields.push_back(v.field);
            c.values.push_back(v.value);
        }
        // The same array is input and output: it enters with one value per entry and leaves as a
        // full record, so it needs room for the larger of the two. The 12345 padding marks the
        // places behind the entries that the check did not write.
        c.values.resize(std::max<size_t>(entries.size(), kMatRecordWords), 12345.0f);
        const std::string name = padded("STEEL");
        const int32_t length = 32, n = static_cast<int32_t>(entries.size());
        c.result = MAT_CHECK_PROP_WORDS(name.c_str(), &length, &directionality, words.data(), fields.data(), &n,
                                        &report, &group1, c.values.data(), &kind, &c.stiffness, &c.reference);
        return c;
    }
};

} // namespace

TEST_F(PropWordChecks, EntriesOutsideTheRecordActAsAbsentAndLaterEntriesWin)
{
    const Checked plain = check(1, steelValues());
    ASSERT_EQ(plain.result, 0);
    struct Case {
        const char* what;
        std::vector<PropValue> extra;
    };
    // The first three words lie outside 1 to 120 and must change nothing. In the last two cases
    // the same word comes twice, and the later entry has to win: 1.0 is replaced by 200000, and a
    // field by a plain value.
    const Case cases[] = {
        {"word 121", {{121, 5.0f}}},
        {"word 0", {{0, 5.0f}}},
        {"word -4", {{-4, 5.0f}}},
        {"word 2 again, then its own value", {{2, 1.0f}, {2, 200000.0f}}},
        {"word 16 as a field, then a value", {{16, 0.0f, kField}, {16, 7.8e-9f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PropValue> entries = steelValues();
        entries.insert(entries.end(), c.extra.begin(), c.extra.end());
        const Checked got = check(1, entries);
        ASSERT_EQ(got.result, 0);
        // Comparing the whole record, not just the word concerned, also catches an out-of-range
        // entry that was written to a neighbouring place.
        for (int32_t w = 1; w <= kMatRecordWords; ++w)
            EXPECT_EQ(got.values[w - 1], plain.values[w - 1]) << w;
    }
    // The completed isotropic record.
    expectNear(plain.values[8 - 1], 200000.0 / 2.6);
    // The entries give the modulus once, in word 2; the completed record repeats it in word 3. The
    // shear modulus above follows from E / (2 (1 + nu)) = 200000 / 2.6, about 76923.
    EXPECT_EQ(plain.values[3 - 1], 200000.0f);
    EXPECT_EQ(plain.stiffness, 0);
    EXPECT_EQ(plain.reference, 0);
}

TEST_F(PropWordChecks, AnUnknownDirectionalityStopsWithTheValuesUntouched)
{
    // 0 and 6 are the nearest values on either side of the accepted range 1 to 5.
    for (int32_t directionality : {0, 6}) {
        SCOPED_TRACE(directionality);
        prompts().clear();
        const Checked got = check(directionality, steelValues());
        EXPECT_EQ(got.result, 1);
        EXPECT_EQ(codes(), std::vector<int32_t>{kMsgBadDirectionality});
        // The values are still in entry order here: 200000 and 0.3 side by side. In a completed
        // record index 1 would be word 2, the modulus, and index 3 would no longer hold the
        // padding.
        EXPECT_EQ(got.values[0], 200000.0f);
        EXPECT_EQ(got.values[1], 0.3f);
        EXPECT_EQ(got.values[3], 12345.0f);
        EXPECT_EQ(got.stiffness, -7);
        EXPECT_EQ(got.reference, -7);
    }
}

TEST_F(PropWordChecks, StiffnessGivenOnlyByFieldsIsNeverReportedMissingOrUnusable)
{
    std::vector<PropValue> fields;
    // The list covers stiffness words of the different directionalities, so the one set of entries
    // can serve all five passes of the loop.
    for (int32_t w : {2, 3, 4, 5, 6, 7, 8, 9, 10, 54, 55, 75, 76})
        fields.push_back({w, 0.0f, kField});
    for (int32_t directionality = 1; directionality <= 5; ++directionality) {
        SCOPED_TRACE(directionality);
        prompts().clear();
        const Checked got = check(directionality, fields);
        EXPECT_EQ(got.result, 0);
        // One message covers all thirteen fields; it is not repeated for each word.
        EXPECT_EQ(shownCount(kMsgFieldGivenWords), 1);
        EXPECT_EQ(shownCount(kMsgNoStiffness), 0);
        EXPECT_EQ(shownCount(kMsgUnusableStiffness), 0);
        EXPECT_EQ(got.stiffness, 1);
        EXPECT_EQ(got.reference, 1);
        // Field-given words end as 0, like every undefined word.
        for (int32_t w = 1; w <= kMatRecordWords; ++w)
            EXPECT_EQ(MAT_IS_UNSET(&got.values[w - 1]), 0) << w;
        EXPECT_EQ(got.values[2 - 1], 0.0f);
    }
}

TEST_F(PropWordChecks, MissingAndUnusableStiffnessIsReportedOnlyWhenAsked)
{
    struct Case {
        const char* what;
        std::vector<PropValue> entries;
        int32_t group1, report;
        std::vector<int32_t> shown;
        int32_t reference;
    };
    const std::vector<PropValue> density = {{16, 7.8e-9f}};
    // 3 K = lambda gives no valid isotropic stiffness.
    const std::vector<PropValue> unusable = {{14, 100.0f}, {15, 300.0f}};
    // The field on word 8 may supply the stiffness at run time, so the unusable pair is not
    // reported and the field message takes its place.
    const std::vector<PropValue> unusableWithField = {{14, 100.0f}, {15, 300.0f}, {8, 0.0f, kField}};
    // Missing stiffness is reported only when both group1 and report are 1, as the first three
    // cases show by switching one off at a time. A modulus without its Poisson ratio counts as a
    // bad constant instead, and none of these cases makes the check itself fail.
    const Case cases[] = {
        {"no stiffness, no group-1 model", density, 0, 1, {}, 0},
        {"no stiffness, a group-1 model", density, 1, 1, {kMsgNoStiffness}, 0},
        {"no stiffness, reports off", density, 1, 0, {}, 0},
        {"unusable stiffness", unusable, 0, 1, {kMsgUnusableStiffness}, 0},
        {"unusable, a stiffness field", unusableWithField, 0, 1, {kMsgFieldGivenWords}, 1},
        {"E without nu", {{2, 1.0f}}, 1, 1, {kMsgBadConstant}, 0},
        {"a scalar field", {{2, 1.0f}, {5, 0.3f}, {23, 0.0f, kField}}, 1, 1, {kMsgFieldGivenWords}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        const Checked got = check(1, c.entries, c.group1, c.report);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(codes(), c.shown);
        EXPECT_EQ(got.reference, c.reference);
    }
}

TEST_F(PropWordChecks, AnySetLooksOnlyAtTheScalarWords)
{
    struct Case {
        int32_t word;
        int32_t flag;
    };
    // Words 1, 16, 23 and 30 raise the flag, whereas word 2, a stiffness word, does not. Word 0
    // stands for a record with nothing set.
    for (const Case& c : {Case{23, 1}, Case{1, 1}, Case{30, 1}, Case{16, 1}, Case{2, 0}, Case{0, 0}}) {
        TestRecord r;
        // The value written is 0, which must count as set: a word is absent only while it holds
        // the unset marker.
        if (c.word > 0)
            r[c.word] = 0.0f;
        int32_t flag = -1;
        MAT_ANY_SET(r.data(), &flag);
        EXPECT_EQ(flag, c.flag) << c.word;
    }
}

TEST_F(PropWordChecks, DefinedWordsAreWrittenInWordOrder)
{
    const int32_t id = make("plate", 1, {}, {});
    // The words are given out of order on purpose; the stored list must come back as 2, 5, 54 with
    // the values moved along with them.
    TestRecord r{{54, 270000.0f}, {2, 200000.0f}, {5, 0.3f}};
    int32_t count = 3, number = 0;
    int64_t index = 0;
    // One block of 3 * count words holds three lists in a row. With count 3, places 0 to 2 are the
    // words, 3 to 5 the fields and 6 to 8 the values, the last read as floats.
    ASSERT_TRUE(matpool::pushWords(3 * count, &number, &index));
    int32_t* words = matpool::ints(index);
    int32_t* fields = words + count;
    float* values = matpool::reals(index) + 2 * count;
    const std::string create = padded("Create");
    const int32_t length = 32;
    ASSERT_EQ(MAT_WRITE_PROP_VALUES(&id, r.data(), &count, &number, words, fields, values, create.c_str(), &length), 0);
    // The write has released the block, so words, fields and values are dangling from here on and
    // must not be used again.
    EXPECT_EQ(workArrayStackDepth(), 0);

    std::vector<int32_t> storedWords(3), storedFields(3);
    std::vector<float> storedValues(3);
    ASSERT_EQ(DbGetMaterialPropValues(id, storedWords.data(), storedFields.data(), storedValues.data()), 0);
    EXPECT_EQ(storedWords, (std::vector<int32_t>{2, 5, 54}));
    EXPECT_EQ(storedFields, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(storedValues, (std::vector<float>{200000.0f, 0.3f, 270000.0f}));

    // Modify replaces the values.
    r[2] = 100000.0f;
    // A fresh block is pushed because the first write gave its own back; number and index are
    // overwritten with those of the new one.
    ASSERT_TRUE(matpool::pushWords(3 * count, &number, &index));
    words = matpool::ints(index);
    const std::string modify = padded("Modify");
    ASSERT_EQ(MAT_WRITE_PROP_VALUES(&id, r.data(), &count, &number, words, words + count,
                                    matpool::reals(index) + 2 * count, modify.c_str(), &length),
              0);
    float e = 0.0f;
    ASSERT_EQ(DbGetMatlPropValByPropWordOpt(id, 2, &e), 0);
    EXPECT_EQ(e, 100000.0f);
    EXPECT_TRUE(codes().empty());
}

TEST_F(PropWordChecks, AFailedWriteIsShownAndReleasesTheWorkArray)
{
    const int32_t id = make("plate", 1, {}, {});
    TestRecord r{{2, 200000.0f}};
    const int32_t length = 32;
    struct Case {
        int32_t material;
        const char* action;
        int32_t code;
    };
    // Two different failures: an action the write does not know, on a material that exists, and a
    // known action on an id that was not created here. Both must show one message and still
    // release the array, or the depth would grow with every failed write.
    for (const Case& c : {Case{id, "Update", kMsgBadAction}, Case{999, "Create", 13000120}}) {
        SCOPED_TRACE(c.action);
        prompts().clear();
        int32_t count = 1, number = 0;
        int64_t index = 0;
        ASSERT_TRUE(matpool::pushWords(3, &number, &index));
        int32_t* words = matpool::ints(index);
        const std::string action = padded(c.action);
        // With count 1 the three lists are one word long, which puts the field at offset 1 and the
        // value at offset 2.
        EXPECT_EQ(MAT_WRITE_PROP_VALUES(&c.material, r.data(), &count, &number, words, words + 1,
                                        matpool::reals(index) + 2, action.c_str(), &length),
                  1);
        EXPECT_EQ(codes(), std::vector<int32_t>{c.code});
        EXPECT_EQ(workArrayStackDepth(), 0);
    }
    int32_t n = -1;
    // The "Update" attempt must not have stored part of its data: the material still has no
    // property values.
    EXPECT_EQ(DbCountMaterialPropValues(id, &n), kDbNoPropValues);
}
