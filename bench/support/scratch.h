#pragma once
// What the database benchmarks share: wall seconds since a time point, a
// check that stops the run, and a temporary directory that goes with its
// scope.
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

inline double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// A benchmark that goes wrong measures nothing: it stops.
inline void check(bool ok)
{
    if (!ok) std::abort();
}

class ScratchDir {
public:
    explicit ScratchDir(const std::string& stem)
        : path_((std::filesystem::temp_directory_path() / (stem + ".XXXXXX")).string())
    {
        check(mkdtemp(path_.data()) != nullptr);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace bench
