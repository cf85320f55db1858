#pragma once
// The pages that hold stored blobs, copied from the committed file, so that
// a test can set one word of one blob in a copy of the good file and store
// its page again with a checksum the engine accepts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/util/persistent_segment.h"
#include "support/page_edit.h"

namespace f7test {

class StoredBlobPages {
public:
    // Where the blob field of a record read from the open file sits, the
    // record's words, and a copy of the page that holds the blob.
    void keep(const void* record, int32_t field, DbPersistentPtr* at, int32_t* recordWords)
    {
        *at = geomrec::pointerAt(record, field);
        void* header = nullptr;
        ASSERT_EQ(dbAddressFor(at->segment, at->offset - 8, 0, &header), 0);
        *recordWords = *static_cast<const int32_t*>(header) / 4;
        const DbSegment& segment = dbSegmentTable().entries[at->segment];
        void* bytes = nullptr;
        ASSERT_EQ(dbSegmentAddressForRead(at->segment, &bytes), 0);
        pages_[segment.page].assign(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + segment.capacity);
        pageOf_[at->segment] = segment.page;
    }

    // A copy of the closed file, as written.
    void saveGood(const std::string& file)
    {
        good_ = file + ".good";
        std::filesystem::copy_file(file, good_);
    }

    // The good file copied over file with word w of the blob at `at` set to
    // value (none for w < 0), its page stored again with its checksum.
    void restore(const std::string& file, DbPersistentPtr at, int64_t w, int32_t value)
    {
        std::filesystem::copy_file(good_, file, std::filesystem::copy_options::overwrite_existing);
        const int32_t page = pageOf_[at.segment];
        std::vector<char> bytes = pages_[page];
        if (w >= 0) {
            std::memcpy(bytes.data() + at.offset + 4 * w, &value, 4);
        }
        RewriteStoredPage(file, page, bytes);
    }

private:
    std::map<int32_t, std::vector<char>> pages_;
    std::map<int32_t, int32_t> pageOf_;
    std::string good_;
};

} // namespace f7test
