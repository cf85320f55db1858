#include "store_fixture.h"

#include <stdlib.h>

#include <filesystem>

#include "db/util/persistent_segment.h"
#include "db/util/record_heap.h"
#include "platform/schema/db.h"

StoreFile::StoreFile() : db_(std::make_unique<Db>())
{
    std::string tmpl = testing::TempDir() + "storetest.XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
        ADD_FAILURE() << "no temporary directory";
        return;
    }
    dir_ = tmpl;
    path_ = dir_ + "/model.db";
    EXPECT_EQ(db_->open(path_.c_str(), KdfOpenCreate), KdbResult::Success);
    dbStoreSetDatabase(db_.get());
    EXPECT_EQ(DbRollInRootInfo(), 0);
}

StoreFile::~StoreFile()
{
    close();
    if (!dir_.empty()) {
        std::filesystem::remove_all(dir_);
    }
}

int32_t StoreFile::commit()
{
    return dbStoreCheckpoint();
}

int32_t StoreFile::rollback()
{
    db_->getCacheFile()->unlockAllPagesInMemory(108, 999);
    db_->rollback();
    return dbRootInfoReadBack();
}

void StoreFile::close()
{
    if (db_->isOpen()) {
        DbStoreClose();
        dbStoreSetDatabase(nullptr);
        db_->close();
    }
}

int32_t StoreFile::reopen()
{
    close();
    const KdbResult r = db_->open(path_.c_str(), KdfOpenUpdate);
    if (r != KdbResult::Success) {
        return r.value();
    }
    dbStoreSetDatabase(db_.get());
    return DbRollInRootInfo();
}
