/*
 * Reads the page rows of an SQLite file into strings, one per row with its six columns each
 * followed by a bar, such as 3|2|64|17|0|0A1B|, sorted by id so that two results compare directly.
 */
#include "support/page_rows.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

std::vector<std::string> storedPageRows(const std::string& file, const std::string& where)
{
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::string sql = "SELECT id, cur_size, capacity, checksum, packed, hex(data) FROM kdb_page" +
                            (where.empty() ? std::string() : " WHERE " + where) + " ORDER BY id";
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    // The EXPECT checks do not stop the function, so st is still null here after a failed prepare.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < 6; ++c) {
            const unsigned char* text = sqlite3_column_text(st, c);
            row += (text ? reinterpret_cast<const char*>(text) : "NULL") + std::string("|");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}
