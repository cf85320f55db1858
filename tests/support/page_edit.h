#pragma once
// Pages of a closed database file rewritten behind the engine's back with a
// checksum the engine accepts: the engine's page format (unpacked bytes,
// current size, the checksum of page number, sizes and bytes), so that a
// test can store what a buggy or hostile writer would.
#include <cstdint>
#include <string>
#include <vector>

namespace f7test {

// The checksum the engine keeps with size bytes of page id of that capacity.
int64_t EnginePageChecksum(int32_t id, int32_t capacity, int32_t size, const char* data);
// Stores bytes (at most the page's capacity) as the page's content, as is.
void RewriteStoredPage(const std::string& file, int32_t id, const std::vector<char>& bytes);

}  // namespace f7test
