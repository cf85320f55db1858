/*
 * Runs a built tool as a child process, waits for it to end, and returns its exit code and the
 * text of both output streams. The public functions all go through runTool and differ only in the
 * working directory and in one variable left out of the environment. Output goes to files named
 * after the tool in the test's directory, so a second run there overwrites the first's.
 */
#include "support/k7import_run.h"

#include "support/file_text.h"

#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

K7importRun RunK7import(const TempDir& dir, const std::vector<std::string>& args)
{
    return RunBuiltTool("k7import", dir, args);
}

namespace {

K7importRun runTool(const std::string& name, const TempDir& dir, const std::vector<std::string>& args, bool inDir,
                    const std::string& unset = "")
{
    std::vector<char*> environment;
    // The "=" is compared too, so unsetting HOME drops "HOME=/x" but keeps "HOMEPAGE=y".
    for (char** entry = environ; *entry; ++entry)
        if (unset.empty() || std::strncmp(*entry, (unset + "=").c_str(), unset.size() + 1) != 0)
            environment.push_back(*entry);
    environment.push_back(nullptr);
    std::string tool = std::string(F7_BUILD_DIR) + "/tools/" + name;
    // argv needs writable strings. It points into these copies, so they must not change before the
    // spawn.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    argv.push_back(tool.data());
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string errPath = dir.file(name + ".err");
    std::string outPath = dir.file(name + ".out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in order, so the output files are opened before the directory changes.
    if (inDir)
        posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    pid_t pid = 0;
    K7importRun run;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environment.data()) == 0)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        // A tool killed by a signal, or never started, leaves exitCode at its initial value.
        if (WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.err = readFileText(errPath);
    run.out = readFileText(outPath);
    return run;
}

} // namespace

K7importRun RunBuiltTool(const std::string& name, const TempDir& dir, const std::vector<std::string>& args)
{
    return runTool(name, dir, args, false);
}

K7importRun RunBuiltToolIn(const std::string& name, const TempDir& dir, const std::vector<std::string>& args)
{
    return runTool(name, dir, args, true);
}

K7importRun RunBuiltToolWithout(const std::string& name, const std::string& variable, const TempDir& dir,
                                const std::vector<std::string>& args)
{
    return runTool(name, dir, args, false, variable);
}
