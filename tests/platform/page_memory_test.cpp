// The page cache's memory: zeroed pages carved out of shared mappings, the
// next mapping made ahead on a helper once a store grows.
#include "platform/kdb/page_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr size_t kSmallBlock = size_t(64) << 10;

bool allZero(const char* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

using Pages = std::vector<std::pair<char*, int32_t>>;

// Takes count more pages of the sizes in turn; each must be zero, and each
// is then filled with the byte of its place in pages.
void takeFilled(PageMemory& m, const std::vector<int32_t>& sizes, size_t count, Pages& pages) {
  for (size_t k = 0; k < count; ++k) {
    const size_t i = pages.size();
    const int32_t n = sizes[k % sizes.size()];
    char* p = m.take(n);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(allZero(p, n)) << "page " << i << " of " << n << " bytes";
    std::memset(p, int(1 + i % 251), size_t(n));
    pages.emplace_back(p, n);
  }
}

void expectKept(const Pages& pages) {
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto [p, n] = pages[i];
    for (int32_t k = 0; k < n; ++k)
      if (p[k] != char(1 + i % 251)) {
        ADD_FAILURE() << "page " << i << " of " << n << " bytes changed at " << k;
        break;
      }
  }
}

TEST(PageMemoryTest, PagesOfEverySizeComeZeroedAndApartInEveryMapping) {
  struct Case {
    const char* name;
    std::vector<int32_t> sizes;
    size_t count;
  };
  const Case cases[] = {
      {"one byte", {1}, 5000},
      {"index nodes", {4096}, 200},
      {"odd sizes", {100, 4000, 7, 12345}, 300},
      {"a quarter of a mapping", {int32_t(kSmallBlock / 4)}, 40},
      {"own mappings among shared ones", {4096, int32_t(kSmallBlock / 4 + 1), 16384}, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageMemory m(kSmallBlock);
    Pages pages;
    takeFilled(m, c.sizes, c.count, pages);
    expectKept(pages);
  }
}

TEST(PageMemoryTest, MappingsAfterTheFirstAreMadeAheadAndHandedOver) {
  PageMemory m(kSmallBlock);
  const int32_t page = int32_t(kSmallBlock / 8);
  // Less than a quarter of the first mapping: no helper.
  Pages pages;
  takeFilled(m, {page}, 1, pages);
  EXPECT_FALSE(m.preparingAhead());
  // A quarter: the helper faults in the rest and makes the second.
  takeFilled(m, {page}, 1, pages);
  EXPECT_TRUE(m.preparingAhead());
  takeFilled(m, {page}, 6, pages);
  EXPECT_EQ(m.blocksMadeAhead(), 0u);
  // Each later mapping comes from the helper, which starts on the next.
  for (size_t k = 2; k <= 8; ++k) {
    takeFilled(m, {page}, 8, pages);
    EXPECT_EQ(m.blocksMadeAhead(), k - 1);
    EXPECT_TRUE(m.preparingAhead());
  }
  expectKept(pages);
}

TEST(PageMemoryTest, PagesGivenBackComeBackZeroed) {
  PageMemory m(kSmallBlock);
  Pages pages;
  takeFilled(m, {4096, 512}, 100, pages);
  std::vector<char*> given;
  for (size_t i = 0; i < pages.size(); i += 2) {
    m.give(pages[i].first, pages[i].second);
    given.push_back(pages[i].first);
  }
  for (size_t i = 0; i < pages.size(); i += 2) {
    char* p = m.take(pages[i].second);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(std::find(given.begin(), given.end(), p), given.end());
    EXPECT_TRUE(allZero(p, pages[i].second));
    std::memset(p, int(1 + i % 251), size_t(pages[i].second));
    pages[i].first = p;
  }
  expectKept(pages);
}

TEST(PageMemoryTest, AStoreEndsWhileTheNextMappingIsBeingMade) {
  for (int round = 0; round < 20; ++round) {
    PageMemory m(kSmallBlock);
    Pages pages;
    takeFilled(m, {int32_t(kSmallBlock / 4)}, 5 + size_t(round % 4) * 4, pages);
    EXPECT_TRUE(m.preparingAhead());
  }
}

}  // namespace
