#pragma once
// What every harness shares: a scratch working directory for the files a
// run writes, quiet output hooks, and a budget of statements and input lines
// after which the interpreter's run is stopped, so that a script that loops
// is no finding.
#include <cstddef>
#include <cstdint>
#include <string>

namespace f7fuzz {

// Makes a fresh scratch directory the working directory (once per process).
void enterScratchDirectory();
// Output hooks that drop every line; the notify hook counts statements and
// lines and stops the run once the budget is spent.
void quietHooks(int64_t budget);
// Starts a new budget for the next input.
void resetBudget();
// Writes bytes to the file name in the working directory.
void writeFile(const std::string& name, const uint8_t* data, size_t size);

} // namespace f7fuzz
