#pragma once
// The one place where the library ends the process. Nothing here commits:
// whatever the database engine holds uncommitted is rolled back by the engine
// when the process goes away.

// Called by utlterminate before the process ends, with its exit code and the
// data given with the hook. A host may end the process itself or leave by
// its own means (longjmp to its recovery point); when the hook returns, the
// process ends with the exit code.
using UtlTerminateHook = void (*)(int exitCode, void* data);

// Installs the hook (null removes it); it is called at most once.
void utlsetterminatehook(UtlTerminateHook hook, void* data);

[[noreturn]] void utlterminate(int exitCode);
[[noreturn]] void utlabort();
