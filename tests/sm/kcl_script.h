#pragma once
// KCL source run as a script file, item by item, as k7kcl runs one.
#include "kcl_run.h"

#include "feak7/kcl.h"
#include "sm/parser/sm_input.h"
#include "support/temp_dir.h"

#include <string>
#include <vector>

class KclScriptTest : public KclRunTest {
protected:
    // Runs the lines as a script file: the number of errors reported.
    int32_t script(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines)
            text += l + "\n";
        const std::string path = dir_.write("script" + std::to_string(++files_) + ".kcl", text);
        EXPECT_EQ(sminputfile(path.c_str(), 0), 1);
        return smrunall();
    }
    bool said(const std::string& text) const
    {
        for (const std::string& m : messages())
            if (m == text)
                return true;
        return false;
    }
    // The table record holding the function, or null.
    SmFunction* record(const char* name)
    {
        for (SmFunction& f : smstate().functions.records)
            if (f.code && std::strcmp(f.name, name) == 0)
                return &f;
        return nullptr;
    }

    TempDir dir_;
    int32_t files_ = 0;
};
