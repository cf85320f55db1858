#pragma once
// Message files made on the spot: a binary database from a table of texts and
// a user message file, with the environment pointed at them.
#include "support/temp_dir.h"
#include "utilities/message/message_files.h"
#include "utilities/message/message_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>

inline std::string messageDatabaseBytes(const std::map<int32_t, std::string>& texts)
{
    auto le32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>(v >> (8 * i));
    };
    std::string head, body;
    le32(head, static_cast<uint32_t>(texts.size()));
    const size_t start = 4 + 8 * texts.size();
    for (const auto& [number, text] : texts) {
        le32(head, static_cast<uint32_t>(number));
        le32(head, static_cast<uint32_t>(start + body.size()));
        body += static_cast<char>(text.size() & 0xff);
        body += static_cast<char>(text.size() >> 8);
        body += text;
    }
    return head + body;
}

class MessageFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        msgresetfiles();
        msgsetlast(0, 0, nullptr);
    }
    void TearDown() override
    {
        msgresetfiles();
        msgsetlast(0, 0, nullptr);
    }

    // Points the lookup at a database holding texts (and a user file when
    // user is given).
    void useFiles(const std::map<int32_t, std::string>& texts, const char* user = nullptr)
    {
        userEnv_.reset();
        dbEnv_.reset();
        database_ = dir_.write("messages.database", messageDatabaseBytes(texts));
        dbEnv_ = std::make_unique<ScopedEnv>("K7_MESSAGES_DATABASE_NAME", database_.c_str());
        const std::string userFile = user != nullptr ? dir_.write("user.txt", user) : std::string();
        userEnv_ = std::make_unique<ScopedEnv>("K7_USER_MESSAGES", user != nullptr ? userFile.c_str() : nullptr);
        msgresetfiles();
    }

    // The text of number as a string of length characters, and its result.
    std::string lookup(int32_t number, int32_t length, int32_t* result)
    {
        std::string buffer(static_cast<size_t>(length), '\x7f');
        *result = msggetstringf(number, length, buffer.data());
        return buffer;
    }

    TempDir dir_;
    std::string database_;
    std::unique_ptr<ScopedEnv> dbEnv_, userEnv_;
};
