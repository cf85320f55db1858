/*
 * Replaces the content of one page row in an SQLite file together with a matching checksum.
 * RewriteStoredPage first reads the page's capacity, because EnginePageChecksum covers it along
 * with the id, size and bytes, then updates the affected columns in one statement. Its ASSERT
 * checks return from the function early, so a caller learns of a failure only through GoogleTest.
 */
#include "support/page_edit.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>

namespace f7test {

namespace {

uint64_t mix(uint64_t h)
{
    h ^= h >> 31;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

}  // namespace

int64_t EnginePageChecksum(int32_t id, int32_t capacity, int32_t size, const char* data)
{
    uint64_t h = mix(mix(0x243F6A8885A308D3ull ^ (uint64_t(uint32_t(id)) << 32 | uint32_t(capacity))) ^ uint32_t(size));
    // Full 8-byte words come first: for size 13 whole is 8, and the 5 bytes left go into tail.
    const int32_t whole = size & ~7;
    for (int32_t i = 0; i < whole; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    if (size > whole) std::memcpy(&tail, data + whole, size_t(size - whole));
    // The shift binds before ^, so the count of tail bytes, 0 to 7, lands in the top byte; it
    // tells a tail of 01 from one of 01 00.
    const uint64_t sum = mix(h ^ tail ^ uint64_t(size - whole) << 56);
    int64_t stored;
    std::memcpy(&stored, &sum, 8);
    return stored;
}

void RewriteStoredPage(const std::string& file, int32_t id, const std::vector<char>& bytes)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT capacity FROM kdb_page WHERE id = ?", -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_int(st, 1, id);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << "no page " << id;
    const int32_t capacity = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    ASSERT_LE(bytes.size(), size_t(capacity));
    const auto size = static_cast<int32_t>(bytes.size());
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE kdb_page SET cur_size = ?, data = ?, checksum = ?, packed = 0 WHERE id = ?",
                                 -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_int(st, 1, size);
    sqlite3_bind_blob(st, 2, bytes.data(), size, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, EnginePageChecksum(id, capacity, size, bytes.data()));
    sqlite3_bind_int(st, 4, id);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace f7test
