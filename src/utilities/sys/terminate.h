#pragma once
// The one place where the library ends the process. Nothing here commits:
// whatever the database engine holds uncommitted is rolled back by the engine
// when the process goes away.

[[noreturn]] void utlterminate(int exitCode);
[[noreturn]] void utlabort();
