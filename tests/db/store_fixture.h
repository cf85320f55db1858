#pragma once
// A model database in a temporary directory with the record store rolled in.
#include <gtest/gtest.h>

#include <string>

#include "platform/kdb/database.h"

class StoreFile {
public:
    // Creates the file (with the model schema unless another is given) and rolls the store in.
    explicit StoreFile(const KdbSchema* schema = nullptr);
    ~StoreFile();  // closes without committing, removes the directory

    // Node-to-element links released, roll-out and engine commit, as a checkpoint does.
    int32_t commit();
    // Links released, engine rollback, then the root information of the last commit read back.
    int32_t rollback();
    // Close and open again, rolling the store in.
    int32_t reopen();
    void close();

    Database& db() { return *db_; }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
    const KdbSchema* schema_;
    std::unique_ptr<Database> db_;
};

class StoreTest : public testing::Test {
protected:
    void SetUp() override { file_ = std::make_unique<StoreFile>(); }
    void TearDown() override { file_.reset(); }
    std::unique_ptr<StoreFile> file_;
};
