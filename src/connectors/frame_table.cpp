// The process-wide frame table of the connector routines, its lookup by
// frame id, and the binary search over strided integer rows it rests on.
#include <algorithm>
#include <vector>

#include "connectors/connector_routines.h"

namespace {

constexpr int32_t kRowWidth = 4;
constexpr int32_t kBlockWidth = 12;

struct FrameTable {
  int32_t count = 0;
  std::vector<int32_t> rows;    // id, type, unused, block number from 1
  std::vector<double> blocks;  // origin, then the axes matrix
};

FrameTable& table() {
  static FrameTable t;
  return t;
}

}  // namespace

int32_t ConnFrameTableFill(int32_t count, const int32_t* rows, const double* blocks) {
  if (count < 0) return 1;
  // Every row is checked before the table is touched. Ids must rise strictly, so 5 after 5 is
  // refused; the binary search depends on this order.
  for (int32_t r = 0; r < count; ++r) {
    const int32_t* row = rows + kRowWidth * r;
    const bool increasing = r == 0 ? row[0] > 0 : row[0] > row[-kRowWidth];
    if (!increasing || row[3] < 1 || row[3] > count) return 1;
  }
  FrameTable& t = table();
  t.count = count;
  t.rows.assign(rows, rows + kRowWidth * count);
  t.blocks.assign(blocks, blocks + kBlockWidth * count);
  return 0;
}

// With the count back at 0, a lookup of any frame but 0 gives status 1.
void ConnFrameTableClear() { table() = FrameTable(); }

extern "C" {

// With STRIDE 4 and ids 2, 5, 9, KEY 5 gives 0 and POS 5, where the second row starts; KEY 7 gives
// 1 and POS 9, the start of the row it would go before.
int32_t BSEARCH_STRIDED_I4(const int32_t* KEY, const int32_t* TABLE, const int32_t* STRIDE, const int32_t* COUNT,
                           int32_t* POS) {
  if (*COUNT <= 0) return 1;
  auto key = [&](int32_t row) { return TABLE[*STRIDE * (row - 1)]; };
  int32_t low = 1, high = *COUNT;
  while (low <= high) {
    const int32_t middle = low + (high - low + 1) / 2;
    if (key(middle) == *KEY) {
      *POS = *STRIDE * (middle - 1) + 1;
      return 0;
    }
    // Both branches drop the middle row itself, so the range shrinks on each pass and the loop
    // ends.
    if (key(middle) < *KEY) low = middle + 1;
    else high = middle - 1;
  }
  *POS = *STRIDE * (low - 1) + 1;
  return 1;
}

void FRAME_TABLE_LOOKUP(int32_t* STATUS, const int32_t* ID, int32_t* TYPE, double* ORIGIN, double* MATRIX) {
  // Answered before the count is looked at, so the global frame needs no filled table.
  if (*ID == 0) {
    *TYPE = 1;
    std::fill_n(ORIGIN, 3, 0.0);
    std::fill_n(MATRIX, 9, 0.0);
    MATRIX[0] = MATRIX[4] = MATRIX[8] = 1;
    *STATUS = 0;
    return;
  }
  const FrameTable& t = table();
  if (t.count <= 0) {
    *STATUS = 1;
    return;
  }
  if (*ID < 0) {
    *STATUS = 2;
    return;
  }
  const int32_t stride = kRowWidth;
  int32_t pos = 0;
  if (BSEARCH_STRIDED_I4(ID, t.rows.data(), &stride, &t.count, &pos) != 0) {
    *STATUS = 3;
    return;
  }
  const int32_t* row = &t.rows[pos - 1];
  *TYPE = row[1];
  // The fill does not check types, so it is done here, while ORIGIN and MATRIX are still
  // unwritten.
  if (*TYPE < 1 || *TYPE > 3) {
    *STATUS = 4;
    return;
  }
  // Block number 2 starts at blocks[12]: origin at 12 to 14, axes at 15 to 23.
  const double* block = &t.blocks[kBlockWidth * (row[3] - 1)];
  std::copy_n(block, 3, ORIGIN);
  std::copy_n(block + 3, 9, MATRIX);
  *STATUS = 0;
}

}  // extern "C"
