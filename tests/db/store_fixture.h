#pragma once
// A model database in a temporary directory with the record store rolled in.
#include <gtest/gtest.h>

#include <string>

#include "platform/schema/db.h"

class StoreFile {
public:
    StoreFile();   // creates the file and rolls the store in
    ~StoreFile();  // closes without committing, removes the directory

    // Roll-out and engine commit, as a checkpoint does.
    int32_t commit();
    // Engine rollback, then the root information of the last commit read back.
    int32_t rollback();
    // Close and open again, rolling the store in.
    int32_t reopen();
    void close();

    Database& db() { return *db_; }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
    std::unique_ptr<Db> db_;
};

class StoreTest : public testing::Test {
protected:
    void SetUp() override { file_ = std::make_unique<StoreFile>(); }
    void TearDown() override { file_.reset(); }
    std::unique_ptr<StoreFile> file_;
};
