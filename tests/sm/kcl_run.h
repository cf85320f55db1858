#pragma once
// Runs an installed KCL function from outside the interpreter, as a caller
// of the outermost run does, and checks reports by their code.
#include "sm/execute/sm_exec.h"
#include "sm/misc/sm_report.h"
#include "sm/sm_state.h"
#include "sm_fixture.h"
#include "support/kcl_assembler.h"

#include <string>
#include <vector>

inline SmValue smtestint(int32_t v)
{
    SmValue a = smtestvalue(SmClassLiteral, SmTypeInteger);
    a.data.integer = v;
    return a;
}

inline SmValue smtestreal(float v)
{
    SmValue a = smtestvalue(SmClassLiteral, SmTypeReal);
    a.data.real = v;
    return a;
}

// A reference to a variable, as the stack passes one.
inline SmValue smtestref(SmValue* variable)
{
    SmValue a = *variable;
    a.storageClass = SmClassReference;
    a.data.value = variable;
    return a;
}

class KclRunTest : public SmTest {
protected:
    // Calls the function by name with the arguments; the result as the run left it.
    SmValue run(const char* name, std::vector<SmValue> args = {})
    {
        SmValue result{};
        SmFunction* f = nullptr;
        smexefunction(name, static_cast<int32_t>(args.size()), args.data(), &result, &f);
        if (f) {
            const SmCallFrame& level = state().exec.levels[state().exec.currentLevel];
            smfuncexecute(f, level.argumentCount, level.arguments, &result);
        }
        return result;
    }
    int32_t runInt(const char* name, std::vector<SmValue> args = {})
    {
        SmValue r = run(name, std::move(args));
        EXPECT_EQ(r.dataType, SmTypeInteger);
        return r.data.integer;
    }
    // Whether an error line with the code's text was written.
    bool reported(int32_t code) const
    {
        char text[SmErrorTextBytes];
        smgtxterror(code, text);
        std::string wanted = text;
        if (!wanted.empty() && wanted.back() == ':')
            wanted.pop_back();
        EXPECT_GT(wanted.size(), 6u) << "no text for " << code;
        for (const std::string& e : errors())
            if (e.compare(0, wanted.size(), wanted) == 0)
                return true;
        return false;
    }
    int32_t recordsNamed(const char* name) const
    {
        int32_t n = 0;
        for (const SmFunction& f : smstate().functions.records)
            if (f.code && std::strcmp(f.name, name) == 0)
                ++n;
        return n;
    }
};
