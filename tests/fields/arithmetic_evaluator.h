#pragma once
// The command language's real evaluation, replaced in this test program by
// a small arithmetic evaluator (numbers, + - * / ^, parentheses, MAX(a, b))
// that keeps every text it was handed.
#include <string>
#include <vector>

namespace fieldtest {

std::vector<std::string>& evaluatedTexts();

} // namespace fieldtest
