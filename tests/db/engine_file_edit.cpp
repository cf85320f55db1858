/*
 * Applies one SQL text to an existing SQLite file through its own short-lived connection.
 */
#include "engine_file_edit.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

void editEngineFile(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    // Without the create flag, a wrong path fails here instead of leaving a new empty file.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}
