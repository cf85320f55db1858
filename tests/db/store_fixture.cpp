/*
 * Keeps one database file in a temporary directory and ties the record store to it. The engine is
 * opened first, then the store is given the database and reads its root information; closing runs
 * the other way round. Commit, rollback and close first free the node-to-element links.
 */
#include "store_fixture.h"

#include <stdlib.h>

#include <filesystem>

#include "db/fem/node_element_links.h"
#include "db/util/persistent_segment.h"
#include "db/util/record_heap.h"
#include "platform/schema/db.h"
#include "platform/schema/tables.h"

StoreFile::StoreFile(const KdbSchema* schema) : schema_(schema), db_(std::make_unique<Database>())
{
    if (schema_ == nullptr) {
        Db::SchemaInit();
        schema_ = Db::schema;
    } else {
        // The table classes name this schema's tables while the file lives.
        schema_tables::bind(schema_);
        rebound_ = true;
    }
    std::string tmpl = testing::TempDir() + "storetest.XXXXXX";
    // mkdtemp writes the real name over the X characters. On failure dir_ stays empty and the
    // database closed, which the destructor allows for.
    if (mkdtemp(tmpl.data()) == nullptr) {
        ADD_FAILURE() << "no temporary directory";
        return;
    }
    dir_ = tmpl;
    path_ = dir_ + "/model.db";
    EXPECT_EQ(KdbSession::openDb(db_.get(), path_.c_str(), KdfOpenCreate, schema_), KdbResult::Success);
    dbStoreSetDatabase(db_.get());
    EXPECT_EQ(DbRollInRootInfo(), 0);
}

StoreFile::~StoreFile()
{
    close();
    if (rebound_) {
        schema_tables::bind(Db::schema);
    }
    if (!dir_.empty()) {
        std::filesystem::remove_all(dir_);
    }
}

int32_t StoreFile::commit()
{
    mDbFreeNodeElementLinks();
    return dbStoreCheckpoint();
}

int32_t StoreFile::rollback()
{
    mDbFreeNodeElementLinks();
    db_->getCacheFile()->unlockAllPagesInMemory(108, 999);
    db_->rollback();
    // The rollback restores only the file's contents; the root information in memory would still
    // describe the undone state.
    return dbRootInfoReadBack();
}

void StoreFile::close()
{
    // Makes a second close harmless, as when the destructor follows an explicit one.
    if (db_->isOpen()) {
        mDbFreeNodeElementLinks();
        DbStoreClose();
        dbStoreSetDatabase(nullptr);
        KdbSession::close(db_.get());
    }
}

int32_t StoreFile::reopen()
{
    close();
    const KdbResult r = KdbSession::openDb(db_.get(), path_.c_str(), KdfOpenUpdate, schema_);
    if (r != KdbResult::Success) {
        return r.value();
    }
    dbStoreSetDatabase(db_.get());
    return DbRollInRootInfo();
}
