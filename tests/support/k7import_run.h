#pragma once
// Runs the example caller k7import as a separate process.
#include "support/temp_dir.h"

#include <string>
#include <vector>

struct K7importRun
{
    int exitCode = -1;   // -1 when it did not end normally
    std::string err;     // its standard error
    std::string out;     // its standard output
};

// Runs build/tools/k7import with args; its output goes to files in dir.
K7importRun RunK7import(const TempDir& dir, const std::vector<std::string>& args);
// The same for another example caller of build/tools.
K7importRun RunBuiltTool(const std::string& name, const TempDir& dir, const std::vector<std::string>& args);
// The same with dir as the tool's working directory.
K7importRun RunBuiltToolIn(const std::string& name, const TempDir& dir, const std::vector<std::string>& args);
// The same with the environment variable unset for the tool.
K7importRun RunBuiltToolWithout(const std::string& name, const std::string& variable, const TempDir& dir,
                                const std::vector<std::string>& args);
