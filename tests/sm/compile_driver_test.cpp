#include "kcl_script.h"

#include "sm/parser/sm_parse.h"
#include "sm/symfunc/sm_symtab.h"

#include <string>
#include <vector>

// KCL source compiled and run item by item from a file, as a script runs.

namespace {

class CompileDriverTest : public KclScriptTest {
protected:
    std::vector<std::string> ui() const { return capture_.texts(f7test::Hook::UserInterface); }
};

TEST_F(CompileDriverTest, FunctionsCompileAndImmediateLinesRunAtOnce)
{
    EXPECT_EQ(script({"FUNCTION twice(a)", "  INTEGER a", "  RETURN 2 * a", "END FUNCTION", "INTEGER r",
                      "r = twice(21)", "!show `twice(r)`"}),
              0);
    const std::vector<std::string> said = messages();
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ((std::vector<std::string>{said.begin(), said.begin() + 2}),
              (std::vector<std::string>{"Compiling: twice", "  Compiled: twice"}));
    EXPECT_EQ(recordsNamed("twice"), 1);
    EXPECT_EQ(smstabfindglobal("r")->data.integer, 42);
    EXPECT_EQ(ui(), std::vector<std::string>{"show 84"});
}

TEST_F(CompileDriverTest, AnArgumentWithoutTypeKeepsTheFunctionOut)
{
    EXPECT_GT(script({"FUNCTION f(a, b)", "  INTEGER a", "  RETURN a", "END FUNCTION"}), 0);
    EXPECT_TRUE(reported(7000119));
    EXPECT_EQ(recordsNamed("f"), 0);
    EXPECT_FALSE(said("  Compiled: f"));
}

TEST_F(CompileDriverTest, AFailedFunctionBodyIsNotRunAsImmediateStatements)
{
    EXPECT_GT(script({"INTEGER hits = 0", "FUNCTION g()", "  INTEGER x", "  x = (", "  hits = 99", "END FUNCTION",
                      "hits = hits + 1"}),
              0);
    EXPECT_EQ(recordsNamed("g"), 0);
    EXPECT_EQ(smstabfindglobal("hits")->data.integer, 0);
}

TEST_F(CompileDriverTest, ClassMembersAreNamedWithTheClass)
{
    EXPECT_EQ(script({"CLASS c", "  CLASSWIDE INTEGER n", "  FUNCTION m()", "    RETURN 5", "  END FUNCTION",
                      "END CLASS"}),
              0);
    EXPECT_EQ(recordsNamed("c.m"), 1);
    EXPECT_TRUE(said("Compiling: c.m"));
}

TEST_F(CompileDriverTest, AClasswideLineAfterAFunctionEndsTheClassBody)
{
    EXPECT_GT(script({"CLASS c", "  FUNCTION m()", "    RETURN 5", "  END FUNCTION", "  CLASSWIDE INTEGER n",
                      "END CLASS"}),
              0);
    EXPECT_TRUE(reported(7000084));
    EXPECT_EQ(recordsNamed("c.m"), 1);
}

TEST_F(CompileDriverTest, RedeclaringAGlobalWithAnotherTypeReplacesIt)
{
    EXPECT_EQ(script({"INTEGER g", "g = 3", "INTEGER g", "REAL g"}), 0);
    EXPECT_TRUE(said("Overwriting global definition G"));
    EXPECT_EQ(smstabfindglobal("g")->dataType, SmTypeReal);
}

TEST_F(CompileDriverTest, NamesTooLongForTheStoresAreRefused)
{
    const std::string name(32, 'f');
    EXPECT_GT(script({"FUNCTION " + name + "()", "  RETURN 1", "END FUNCTION"}), 0);
    EXPECT_TRUE(reported(7000064));
    EXPECT_EQ(recordsNamed(name.substr(0, 31).c_str()), 0);
}

TEST_F(CompileDriverTest, AClassNameTooLongForItsStoreDefinesNothing)
{
    const std::string name(32, 'c');
    EXPECT_GT(script({"CLASS " + name, "  CLASSWIDE INTEGER n", "  FUNCTION m()", "    RETURN 5",
                      "  END FUNCTION", "END CLASS", "INTEGER after = 1"}),
              0);
    EXPECT_TRUE(reported(7000064));
    for (const SmFunction& f : state().functions.records)
        EXPECT_TRUE(!f.code || std::strstr(f.name, "m") == nullptr) << f.name;
    EXPECT_EQ(state().compile.className[0], '\0');
    // As after a failed FUNCTION, the rest is not run as immediate statements.
    EXPECT_EQ(smstabfindglobal("after"), nullptr);
}

TEST_F(CompileDriverTest, RedefiningAFunctionClearsTheOldOne)
{
    EXPECT_EQ(script({"FUNCTION k()", "  RETURN 1", "END FUNCTION", "FUNCTION k()", "  RETURN 2", "END FUNCTION"}),
              0);
    EXPECT_TRUE(said("Cleared memory function k"));
    EXPECT_EQ(recordsNamed("k"), 1);
    EXPECT_EQ(runInt("k"), 2);
}

} // namespace
