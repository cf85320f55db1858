#pragma once
// A model database in a temporary directory with the record store rolled in.
#include <gtest/gtest.h>

#include <string>

#include "platform/schema/db.h"

class StoreFile {
public:
    // Creates the file (with the model schema unless another is given: one
    // built from the model schema's description, to which the table classes
    // are bound while the file lives) and rolls the store in.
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
    bool rebound_ = false;
    std::unique_ptr<Database> db_;
};

class StoreTest : public testing::Test {
protected:
    void SetUp() override { file_ = std::make_unique<StoreFile>(); }
    void TearDown() override { file_.reset(); }
    std::unique_ptr<StoreFile> file_;
};
