// Builds the binary message database from the text catalogue:
//   msgcompile <catalogue.txt> <messages.database>
// The database: int32 N; N entries (int32 number, int32 offset) sorted by
// number; then each text as int16 length and its bytes. All little-endian.
#include "utilities/message/text_message_file.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

void put32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: msgcompile <catalogue.txt> <messages.database>\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::map<int32_t, std::string> messages;
    bool ok = true;
    msgscantextfile(in, -1, [&](int32_t number, const std::string& text) {
        if (text.size() > 32767) {
            std::fprintf(stderr, "%s: message %d is longer than 32767 characters\n", argv[1], number);
            ok = false;
        } else if (!messages.emplace(number, text).second) {
            std::fprintf(stderr, "%s: message %d appears twice\n", argv[1], number);
            ok = false;
        }
        return true;
    });
    std::fclose(in);
    if (!ok)
        return 1;

    std::vector<unsigned char> out(4 + 8 * messages.size());
    put32(out, 0, static_cast<uint32_t>(messages.size()));
    size_t entry = 4;
    for (const auto& [number, text] : messages) {
        put32(out, entry, static_cast<uint32_t>(number));
        put32(out, entry + 4, static_cast<uint32_t>(out.size()));
        entry += 8;
        out.push_back(static_cast<unsigned char>(text.size() & 0xff));
        out.push_back(static_cast<unsigned char>(text.size() >> 8));
        out.insert(out.end(), text.begin(), text.end());
    }
    if (out.size() > 0x7fffffff) {
        std::fprintf(stderr, "%s: database too large\n", argv[2]);
        return 1;
    }
    // Written beside the target and renamed, so a failed build leaves no
    // half-written database behind.
    const std::string partial = std::string(argv[2]) + ".part";
    std::FILE* f = std::fopen(partial.c_str(), "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0 ||
        std::rename(partial.c_str(), argv[2]) != 0) {
        std::perror(argv[2]);
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
