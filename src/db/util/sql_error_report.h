#pragma once
// The one report line of a failed engine call, and the serious-error flag
// that makes the next commit or close undo the operation instead.
#include <cstdint>

// Shows "Sql error : code = <code> vector = []; <text>. Occurred in file
// <file> at line <line>" through the message hook, with file the part of
// source after its last '/'. A negative code (an engine failure) also raises
// the serious-error flag.
void DbSqlErrorReport(const char* source, int32_t line, const char* text, int32_t sqlCode);

// Raises the serious-error flag while a database is open; otherwise nothing.
void DbSetErrorFlag();

// The flag, for the commit, the undo and the close that consume it.
int32_t DbErrorFlagIsSet();
void DbClearErrorFlag();
