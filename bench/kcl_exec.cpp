// The executor against Lua 5.4 in the same run: a recursive INTEGER fib(24)
// and a loop adding i * 0.5 to a REAL for i = 1 to 1000000. Each KCL case is
// one function compiled from source once and run through smexefunction and
// smfuncexecute; each Lua case is one lua_pcall of a function of a chunk
// loaded once.
#include "sm/execute/sm_exec.h"
#include "feak7/kcl.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_functions.h"

#include <cstring>

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}


namespace {

// Runs the same two small programs in the interpreter and in Lua. The Kcl and Lua objects set up
// their engine ahead of the timed loop, so start-up and compilation stay out of the measured time.
// On the KCL side everything lives in the one state behind smstate(): runKcl calls a function in
// it by name, and the destructor resets it for the next benchmark. The Lua side keeps its own
// lua_State, closed with the object.
constexpr int32_t kFibArgument = 24;
constexpr int32_t kFibResult = 46368;
// The limit is written out again in the text of both halfsum functions, so all three have to
// change together; the items-processed figures are computed from this one.
constexpr int32_t kLoopSteps = 1000000;

const char* const kKclSource[] = {
    "FUNCTION fib(n); INTEGER n; IF (n < 2) THEN; RETURN n; END IF; RETURN fib(n - 1) + fib(n - 2); END FUNCTION",
    "FUNCTION halfsum(); REAL s; INTEGER i; s = 0; FOR (i = 1 TO 1000000); s = s + i * 0.5; END FOR; RETURN s; "
    "END FUNCTION",
};

bool compiled(const char* name)
{
    // A record counts only if it carries code, so a matching name without a compiled body does not
    // pass.
    for (const SmFunction& f : smstate().functions.records)
        if (f.code && std::strcmp(f.name, name) == 0)
            return true;
    return false;
}

SmValue integerArgument(int32_t v)
{
    SmValue a{};
    a.slot = -1;
    a.storageClass = SmClassLiteral;
    a.dataType = SmTypeInteger;
    a.data.integer = v;
    return a;
}

// One outermost run, as a native caller of the interpreter makes it.
SmValue runKcl(const char* name, int32_t count, SmValue* arguments)
{
    SmValue result{};
    // f stays null unless smexefunction hands back a function to run. In that case the run takes
    // its arguments from the current call level, not from the caller's array; otherwise result is
    // returned as smexefunction left it.
    SmFunction* f = nullptr;
    smexefunction(name, count, arguments, &result, &f);
    if (f) {
        const SmCallFrame& level = smstate().exec.levels[smstate().exec.currentLevel];
        smfuncexecute(f, level.argumentCount, level.arguments, &result);
    }
    return result;
}

class Kcl {
public:
    Kcl()
    {
        // The state is shared by the process, so whatever was in it is dropped before start-up.
        smstatereset();
        ok_ = smstartup() == 0;
        for (const char* text : kKclSource)
            if (ok_)
                smsyseval(text, nullptr);
        // The result of smsyseval is not looked at, so success is judged by finding both functions
        // afterwards.
        ok_ = ok_ && compiled("fib") && compiled("halfsum");
    }
    ~Kcl() { smstatereset(); }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

const char* const kLuaChunk = R"(
function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
function halfsum()
  local s = 0.0
  for i = 1, 1000000 do
    s = s + i * 0.5
  end
  return s
end
)";

class Lua {
public:
    Lua() : L_(luaL_newstate())
    {
        luaL_openlibs(L_);
        // Loading only compiles the chunk and pushes it as a function; the lua_pcall then runs it,
        // which defines the globals fib and halfsum. It is skipped when loading fails.
        ok_ = luaL_loadstring(L_, kLuaChunk) == LUA_OK && lua_pcall(L_, 0, 0, 0) == LUA_OK;
    }
    ~Lua() { lua_close(L_); }
    Lua(const Lua&) = delete;
    Lua& operator=(const Lua&) = delete;
    bool ok() const { return ok_; }
    // Calls a global function with an optional integer argument; its number result.
    double call(const char* name, const int64_t* argument)
    {
        lua_getglobal(L_, name);
        if (argument)
            lua_pushinteger(L_, *argument);
        // lua_pcall takes the function and its argument off the stack and leaves one value, the
        // result or an error message. Both paths pop it, so the stack does not grow over the
        // iterations.
        if (lua_pcall(L_, argument ? 1 : 0, 1, 0) != LUA_OK) {
            lua_pop(L_, 1);
            return -1.0;
        }
        const double r = lua_tonumber(L_, -1);
        lua_pop(L_, 1);
        return r;
    }

private:
    lua_State* L_;
    bool ok_ = false;
};

void KclFib(benchmark::State& state)
{
    Kcl kcl;
    if (!kcl.ok()) {
        state.SkipWithError("interpreter start-up or compile failed");
        return;
    }
    for (auto _ : state) {
        SmValue n = integerArgument(kFibArgument);
        const SmValue r = runKcl("fib", 1, &n);
        if (r.dataType != SmTypeInteger || r.data.integer != kFibResult) {
            state.SkipWithError("fib(24) gave a wrong result");
            return;
        }
    }
    state.counters["calls"] = 75025;
}

void LuaFib(benchmark::State& state)
{
    Lua lua;
    if (!lua.ok()) {
        state.SkipWithError("Lua chunk failed to load");
        return;
    }
    const int64_t n = kFibArgument;
    for (auto _ : state) {
        // A failed call returns -1.0, which differs from 46368 and so ends here as well.
        if (lua.call("fib", &n) != kFibResult) {
            state.SkipWithError("fib(24) gave a wrong result");
            return;
        }
    }
    state.counters["calls"] = 75025;
}

void KclRealLoop(benchmark::State& state)
{
    Kcl kcl;
    if (!kcl.ok()) {
        state.SkipWithError("interpreter start-up or compile failed");
        return;
    }
    for (auto _ : state) {
        const SmValue r = runKcl("halfsum", 0, nullptr);
        if (r.dataType != SmTypeReal) {
            state.SkipWithError("the loop gave no REAL");
            return;
        }
        benchmark::DoNotOptimize(r.data.real);
    }
    state.SetItemsProcessed(state.iterations() * kLoopSteps);
}

void LuaRealLoop(benchmark::State& state)
{
    Lua lua;
    if (!lua.ok()) {
        state.SkipWithError("Lua chunk failed to load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.call("halfsum", nullptr));
    state.SetItemsProcessed(state.iterations() * kLoopSteps);
}

} // namespace

BENCHMARK(KclFib)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaFib)->Unit(benchmark::kMillisecond);
BENCHMARK(KclRealLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaRealLoop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
