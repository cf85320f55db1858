#pragma once
// Compiles pushed source lines with the statement compiler, lists the code
// through the disassembler and runs it on the executor: against the global
// table as immediate statements do, or as a function of its own.
#include "sm/execute/sm_exec.h"
#include "sm/execute/sm_stack.h"
#include "sm/parser/sm_emit.h"
#include "sm/parser/sm_input.h"
#include "sm/parser/sm_parse.h"
#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_symtab.h"

#include "kcl_run.h"
#include "support/kcl_disassembler.h"
#include "support/temp_dir.h"

#include <cstring>
#include <string>
#include <vector>

using f7test::kop;
using f7test::kreal;
using f7test::kstr;
using f7test::ktext;
using f7test::KclIns;

class KclCompileTest : public KclRunTest {
protected:
    void SetUp() override
    {
        KclRunTest::SetUp();
        state().lex.endOfInput = false;
    }

    // Starts a compile against the global table (flags as immediate code has them).
    void beginGlobal()
    {
        smstabbeginglobal();
        begin(SmFuncGlobal);
    }
    // Starts a function body: its own table, line numbers counted from the header.
    void beginFunction(const char* name, std::vector<const char*> arguments = {})
    {
        smstabbeginfunc();
        begin(0);
        std::snprintf(state().compile.functionName, sizeof state().compile.functionName, "%s", name);
        state().compile.functionBody = true;
        int32_t position = 0;
        for (const char* a : arguments) {
            SmValue* v = smstabaddfunc(a, SmTypeNone, SmClassArgument);
            ASSERT_NE(v, nullptr);
            v->data.argumentSlot = position++;
        }
    }

    // Compiles every statement of the lines (first line first) into the
    // code buffer, stopping at the first stop of the compile.
    void compile(std::vector<std::string> lines)
    {
        // Up to eight lines are pushed; longer sources are read from a file.
        if (lines.size() > 8) {
            std::string text;
            for (const std::string& l : lines)
                text += l + "\n";
            const std::string path = dir_.write("source" + std::to_string(++files_) + ".kcl", text);
            ASSERT_EQ(sminputfile(path.c_str(), 0), 1);
        } else {
            for (auto l = lines.rbegin(); l != lines.rend(); ++l)
                ASSERT_EQ(smgetnextlinepush(static_cast<int32_t>(l->size()), l->c_str()), 0);
        }
        SmLexState& lex = state().lex;
        lex.endOfInput = false;
        lex.nextTokenNeeded = true;
        for (int guard = 0; guard < 1000; ++guard) {
            if (lex.nextTokenNeeded)
                smtokenget();
            if (lex.endOfInput)
                break;
            smprsstmt();
            if (state().report.compileStop)
                break;
        }
        // Drop what a stopped compile left unread.
        lex.stopReading = true;
        while (lex.level > 0 && smgetnextline() == 0) {
        }
        lex.stopReading = false;
        lex.token.position = nullptr;
    }
    std::vector<KclIns> code() const
    {
        const SmCodeState& c = smstate().code;
        return f7test::kcldisassemble(c.base, c.position);
    }
    // The code of lines compiled against the global table.
    std::vector<KclIns> codeOf(std::vector<std::string> lines)
    {
        beginGlobal();
        compile(std::move(lines));
        return code();
    }
    // The code without its statement numbers.
    std::vector<KclIns> bodyOf(std::vector<std::string> lines)
    {
        std::vector<KclIns> out;
        for (const KclIns& i : codeOf(std::move(lines)))
            if (i.op != SmOprStmtNumber)
                out.push_back(i);
        return out;
    }

    // Compiles declarations (or other set-up) against the global table without running them.
    void declare(std::vector<std::string> lines)
    {
        beginGlobal();
        compile(std::move(lines));
        ASSERT_TRUE(errors().empty()) << reportText();
    }

    // Runs the code compiled against the global table, as an immediate statement runs.
    SmValue runGlobal()
    {
        SmFunction rec = state().symbols.compileRecord;
        std::snprintf(rec.name, sizeof rec.name, "%s", "*temp*");
        rec.codeSize = smprscodeoffset();
        rec.code = state().code.base;
        rec.revision = SmRevision;
        SmFunction* f = smfunccopy(0, &rec);
        SmValue result{};
        if (!f)
            return result;
        f->flags &= ~(SmFuncResolved | SmFuncSaved);
        ++state().exec.currentLevel;
        smexestacksave();
        smfuncexecute(f, 0, nullptr, &result);
        return result;
    }
    // Compiles and runs immediate lines, failing the test on any report.
    SmValue exec(std::vector<std::string> lines)
    {
        beginGlobal();
        compile(std::move(lines));
        EXPECT_TRUE(errors().empty()) << reportText();
        return runGlobal();
    }
    // Enters the function compiled since beginFunction into the function table.
    void install()
    {
        SmFunction rec = state().symbols.compileRecord;
        const char* compiled = state().compile.functionName;
        const size_t n = strnlen(compiled, sizeof rec.name - 1);
        std::memcpy(rec.name, compiled, n);
        rec.name[n] = '\0';
        rec.codeSize = smprscodeoffset();
        rec.code = state().code.base;
        rec.revision = SmRevision;
        rec.flags = 0;
        ASSERT_NE(smfunccopy(1, &rec), nullptr);
        STabFinitFunc(1);
        state().compile.functionBody = false;
        state().compile.functionName[0] = '\0';
    }

    // The reports so far, for failure messages.
    std::string reportText() const
    {
        std::string out;
        for (const f7test::HookCall& c : capture_.calls())
            if (c.hook == f7test::Hook::Error || c.hook == f7test::Hook::ErrorContinuation)
                out += c.text + "\n";
        return out;
    }
    SmValue* global(const char* name) { return smstabfindglobal(name); }
    int32_t globalInt(const char* name)
    {
        SmValue* g = global(name);
        EXPECT_NE(g, nullptr) << name;
        return g ? g->data.integer : 0;
    }

private:
    TempDir dir_;
    int32_t files_ = 0;

    void begin(int32_t flags)
    {
        SmState& s = state();
        smprsinitcode(4096);
        s.symbols.compileRecord.controlBlocks = 0;
        s.symbols.compileRecord.flags = flags;
        s.report.compileErrors = 0;
        s.report.compileStop = false;
        s.compile.loops.depth = 0;
    }
};
