#pragma once
#include <cstdint>

// Child processes started from a command line. The line is split into a
// program and its arguments here, with the redirections "<", ">>", ">" and
// "2>" taken out of it; it never goes through a shell.

// Drops a leading shell invocation ("/bin/sh -c", "/bin/sh", "/bin/csh -c",
// "/bin/csh") and the quotes around the rest; changes the text in place and
// returns the start of the normalised line within it.
char* utlshellstrip(char* line);

// Starts the command line. With wait set, returns the child's result as
// utlprocesswait gives it; otherwise the child's process handle, or an error:
// the system error number when the child cannot be started, 16000501 when the
// line cannot be copied.
int32_t utlprocess(const char* commandLine, int32_t wait);

// Starts argv[0] with the arguments of argv (ended by a null entry) exactly
// as given: no word is split, unquoted or taken as a redirection. Results as
// utlprocess.
int32_t utlprocessv(const char* const* argv, int32_t wait);

// Waits for the child and returns its exit code mapped by utlprocessexitresult,
// or the system error number when the wait fails.
int32_t utlprocesswait(int32_t process);

// 40960 for a child ended by an interrupt (0xC000013A), 8113001 for an exit
// code above 259, else the code itself.
int32_t utlprocessexitresult(uint32_t exitCode);
