#pragma once
// The example callers find the message database they were built with: when
// K7_MESSAGES_DATABASE_NAME is unset, the messages.database beside the
// program (an installed layout) or in the build's data directory is named
// there, so that messages show their texts without a variable set.
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tools {

inline void UseMessagesBesideProgram()
{
    const char* given = std::getenv("K7_MESSAGES_DATABASE_NAME");
    if (given && *given)
        return;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return;
    const std::filesystem::path dir = program.parent_path();
    for (const std::filesystem::path& candidate :
         {dir / "messages.database", dir.parent_path() / "data" / "messages.database"})
        if (std::filesystem::is_regular_file(candidate, error))
        {
            setenv("K7_MESSAGES_DATABASE_NAME", candidate.c_str(), 1);
            return;
        }
}

} // namespace tools
