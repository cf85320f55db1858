#pragma once
// Field expressions in this test program are evaluated by the command
// language itself, with the host built-in MAX(a, b); every text handed to it
// is kept.
#include <string>
#include <vector>

namespace fieldtest {

std::vector<std::string>& evaluatedTexts();

} // namespace fieldtest
