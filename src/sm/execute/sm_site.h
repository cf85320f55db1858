#pragma once
#include "sm/sm_state.h"

#include <vector>

// A call instruction's site while it stands: inline for the decoded call,
// which then calls the records straight away.

// Whether the site still says what the name is: no built-in, and these
// function-table records.
inline bool smexesitestands(const SmCallSite& site, const char* name)
{
    const SmState& s = smstate();
    return name && site.name == name && site.builtinsVersion == s.host.version &&
           site.tableVersion == s.functions.version && s.exec.indexVersion == s.functions.version;
}

// The call of a function-table function once no built-in took the name;
// records are the name's when known. *function is set only when the new
// level was entered.
void smexecallrecords(const char* name, int32_t count, SmValue* arguments, SmFunction** function,
                      const std::vector<int32_t>* records);

