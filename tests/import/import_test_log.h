/*
 * Gives a test an open import log in a temporary directory of its own, and reads the file back as
 * text or lines while the log stays open.
 */
#pragma once
// A log file in a test's temporary directory, and its lines.

#include "feak7/import_log.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

#include <sstream>
#include <string>
#include <vector>

class TestLog
{
public:
    TestLog() : path_(dir_.file("import.log")) { log.open(path_, std::ios::out | std::ios::app); }

    std::string text() const { return readFileText(path_); }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::istringstream in(text());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    bool has(const std::string& line) const
    {
        for (const std::string& l : lines())
            if (l == line)
                return true;
        return false;
    }
    const std::string& path() const { return path_; }

    CMessage log;

private:
    // Declared before path_, because members are initialised in declaration order and path_ is
    // made from dir_.
    TempDir dir_;
    std::string path_;
};
