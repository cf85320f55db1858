#pragma once
// Changes a closed database file behind the engine's back, to make files of
// other platforms, versions and shapes.
#include <string>

// Runs sql on the file; fails the test when it does not run.
void editEngineFile(const std::string& path, const std::string& sql);
