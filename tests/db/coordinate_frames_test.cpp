// Coordinate frames: labels handed out, axes and origin written and read
// back in single and double precision, and the walk in id order.
#include <cstring>
#include <vector>

#include "db/geometry/coord/coordinate_frames.h"
#include "model_db_fixture.h"

namespace {

// Three different values, so a swapped component would show.
const float kOrigin[3] = {1, 2, 3};
// Three axes of three values each, a quarter turn about the third axis. The matrix is not
// symmetric, so reading it back transposed would fail the comparisons.
const float kAxes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

// Offers three ways to make a frame: through the public call, as a bare row, and with a transform
// overwritten by one value.
class CoordinateFrameTest : public ModelDbTest {
 protected:
  // Creates a frame with the given label; the label and next free label it gave.
  std::pair<int32_t, int32_t> create(int32_t label, int32_t type = 1) {
    // The call may replace label, which is a local copy here, so the caller gets the label
    // actually given.
    int32_t next = -1;
    EXPECT_EQ(DbFCreateCoordinateFrame(&label, type, kOrigin, kAxes, &next), 0);
    return {label, next};
  }
  // A frame row without a transform.
  void bareFrame(int32_t id) {
    KdbRef<CoordinateFrame> f;
    // Inserts the row directly with the same number as id and label, because the public call would
    // also write a transform.
    ASSERT_EQ(CoordinateFrame::insert(f, id, id, 0, Db::m_current), KdbResult::Success);
  }
  // A frame whose transform holds value in every place.
  void frameOf(int32_t label, double value) {
    create(label);
    KdbRef<CoordinateFrame> f;
    int32_t id = 0, type = 0;
    ASSERT_EQ(DbFGetCoordinateFrame(label, &id, &type, nullptr, &f), 0);
    // Written straight into the stored matrix, since the creating call takes only floats and could
    // not pass 1e-40 or -1e39 as they are.
    auto m = f.transform().matrix();
    for (int32_t i = 0; i < 4; ++i)
      for (int32_t k = 0; k < 4; ++k) m.at(i).set(k, value);
  }
};

TEST_F(CoordinateFrameTest, LabelsAndNextFreeLabels) {
  create(7);
  struct Case {
    int32_t given, label, next;
  } cases[] = {{3, 3, 8}, {0, 8, 9}, {20, 20, 21}, {0, 21, 22}, {-4, -4, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(create(c.given), std::make_pair(c.label, c.next));
  }
  int32_t highest = 0;
  ASSERT_EQ(DbGetMaxCoordFrameLabel(&highest), 0);
  EXPECT_EQ(highest, 21);
  // Label 3 was taken by the first case. The refused call leaves next at -1.
  int32_t label = 3, next = -1;
  EXPECT_EQ(DbFCreateCoordinateFrame(&label, 1, kOrigin, kAxes, &next), kDbStatusDuplicateKey);
  EXPECT_EQ(next, -1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(CoordinateFrameTest, AxesAndOriginReadBackInBothPrecisions) {
  create(4, 2);
  int32_t id = 0, type = 0;
  float origin[3], axes[9];
  ASSERT_EQ(DbGetCoordFrameAxes(4, &id, &type, origin, axes), 0);
  EXPECT_EQ(id, 4);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(std::vector<float>(origin, origin + 3), std::vector<float>(kOrigin, kOrigin + 3));
  EXPECT_EQ(std::vector<float>(axes, axes + 9), std::vector<float>(kAxes, kAxes + 9));
  double originD[3], axesD[9];
  ASSERT_EQ(DbGetCoordFrameAxesDouble(4, &id, &type, originD, axesD), 0);
  EXPECT_EQ(originD[2], 3.0);
  EXPECT_EQ(axesD[3], -1.0);

  // One block of 16 words: id, label, type, three origin values, nine axis values and the working
  // plane. Only the label in word 1 is input.
  int32_t record[16] = {};
  record[1] = 4;
  ASSERT_EQ(DbGetCoordFrame(record), 0);
  EXPECT_EQ(record[0], 4);
  EXPECT_EQ(record[2], 2);
  EXPECT_EQ(record[15], 3);  // working plane of a new frame
  float f = 0;
  // The floats lie bit for bit in integer words, so they are copied out and not converted. Word 4
  // is the second origin value, 2, and word 7 the second axis value, 1.
  std::memcpy(&f, &record[3 + 1], sizeof f);
  EXPECT_EQ(f, 2.0f);
  std::memcpy(&f, &record[6 + 1], sizeof f);
  EXPECT_EQ(f, 1.0f);

  int32_t label = 0;
  ASSERT_EQ(DbGetCoordFrameLabel(4, &label), 0);
  EXPECT_EQ(label, 4);
}

TEST_F(CoordinateFrameTest, ByReferenceReadGivesLabelTypeOriginAndAxes) {
  create(6, 3);
  const int32_t frame = 6, missing = 9;
  int32_t label = 0, type = 0;
  float origin[3] = {}, axes[9] = {};
  ASSERT_EQ(DB_GET_COORD(&frame, &label, &type, origin, axes), 0);
  EXPECT_EQ(label, 6);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(std::vector<float>(origin, origin + 3), std::vector<float>(kOrigin, kOrigin + 3));
  EXPECT_EQ(std::vector<float>(axes, axes + 9), std::vector<float>(kAxes, kAxes + 9));
  // Reset so that the check after the failed read shows the label was left alone.
  label = -1;
  EXPECT_EQ(DB_GET_COORD(&missing, &label, &type, origin, axes), kDbNoSuchFrame);
  EXPECT_EQ(label, -1);
}

TEST_F(CoordinateFrameTest, AFrameWithoutATransformGivesTheBareSeven) {
  bareFrame(5);
  int32_t id = 0, type = 0;
  // The nines mark the buffers: the read returns 7 and fills in the id, but must not touch origin
  // or axes. Only axes[0] is 9, as the initialiser sets the rest to zero.
  float origin[3] = {9, 9, 9}, axes[9] = {9};
  EXPECT_EQ(DbGetCoordFrameAxes(5, &id, &type, origin, axes), 7);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(origin[0], 9.0f);
  EXPECT_EQ(axes[0], 9.0f);
  double originD[3] = {9, 9, 9}, axesD[9] = {9};
  EXPECT_EQ(DbGetCoordFrameAxesDouble(5, &id, &type, originD, axesD), 7);
  EXPECT_EQ(originD[1], 9.0);
  int32_t record[16] = {0, 5};
  EXPECT_EQ(DbGetCoordFrame(record), 7);
}

TEST_F(CoordinateFrameTest, FloatReadsNarrowTinyAndHugeValues) {
  // 1e-40 lies below the smallest normal float, about 1.18e-38. A plain cast would keep a tiny
  // nonzero value, but the read gives exactly zero.
  frameOf(1, 1e-40);
  // Beyond the float range of about 3.4e38, so the float read stops at the largest negative float
  // and not at infinity. The double read keeps -1e39.
  frameOf(2, -1e39);
  int32_t id = 0, type = 0;
  float origin[3], axes[9];
  ASSERT_EQ(DbGetCoordFrameAxes(1, &id, &type, origin, axes), 0);
  EXPECT_EQ(origin[0], 0.0f);
  EXPECT_EQ(axes[8], 0.0f);
  ASSERT_EQ(DbGetCoordFrameAxes(2, &id, &type, origin, axes), 0);
  EXPECT_EQ(origin[1], -3.4028235e38f);
  EXPECT_EQ(axes[4], -3.4028235e38f);
  double originD[3], axesD[9];
  ASSERT_EQ(DbGetCoordFrameAxesDouble(2, &id, &type, originD, axesD), 0);
  EXPECT_EQ(originD[0], -1e39);
}

TEST_F(CoordinateFrameTest, MissingFramesGive13000056Silently) {
  int32_t id = -1, type = -1, label = -1;
  float origin[3], axes[9];
  EXPECT_EQ(DbGetCoordFrameAxes(3, &id, &type, origin, axes), kDbNoSuchFrame);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(DbGetCoordFrameLabel(3, &label), kDbNoSuchFrame);
  EXPECT_EQ(label, -1);
  int32_t highest = -1;
  // With no frames the call succeeds but leaves the output as it was, so callers must set a
  // starting value themselves.
  EXPECT_EQ(DbGetMaxCoordFrameLabel(&highest), 0);
  EXPECT_EQ(highest, -1);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
}

TEST_F(CoordinateFrameTest, TheWalkGivesEveryFrameInIdOrderThenEnds) {
  ASSERT_EQ(DbInitCoordFrameScan(), 0);
  int32_t id = 0;
  // The end is reported once and unloads the walk; a further step then says that no walk is
  // loaded.
  EXPECT_EQ(DbNextCoordFrame(&id), kDbFrameScanEnd);
  EXPECT_EQ(DbNextCoordFrame(&id), kDbFrameScanNotLoaded);

  for (int32_t label : {5, 2, 9}) bareFrame(label);
  ASSERT_EQ(DbInitCoordFrameScan(), 0);
  std::vector<int32_t> seen;
  int32_t st = 0;
  while ((st = DbNextCoordFrame(&id)) == 0) seen.push_back(id);
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 5, 9}));
  EXPECT_EQ(st, kDbFrameScanEnd);
  EXPECT_EQ(DbNextCoordFrame(&id), kDbFrameScanNotLoaded);

  // A new start replaces a running walk.
  ASSERT_EQ(DbInitCoordFrameScan(), 0);
  // Moves past frame 2, so getting 2 again after the restart shows that the walk began anew.
  ASSERT_EQ(DbNextCoordFrame(&id), 0);
  ASSERT_EQ(DbInitCoordFrameScan(), 0);
  ASSERT_EQ(DbNextCoordFrame(&id), 0);
  EXPECT_EQ(id, 2);
  EXPECT_TRUE(messages().empty());
}

}  // namespace
