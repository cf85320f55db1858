/*
 * Holds the one interpreter state object and returns it to its load state, part by part.
 */
#include "sm/sm_state.h"

#include "sm/execute/sm_exec.h"
#include "sm/execute/sm_temps.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/parser/sm_emit.h"
#include "sm/parser/sm_input.h"
#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_library.h"
#include "sm/symfunc/sm_symtab.h"

SmState smstateInstance;

namespace {

SmState& g_state = smstateInstance;

} // namespace

void smstatereset()
{
    // Put back first, so the freeing below runs under the default options.
    g_state.options = SmOptions{};
    for (SmFunction& f : g_state.functions.records)
        f.flags &= ~SmFuncRunning;
    smlibfreeall();
    smexecfreeall();
    smstoragefreeall();
    for (SmFunction& f : g_state.functions.records)
        smfuncfree(&f);
    for (SmCallFrame& level : g_state.exec.levels)
        smexetempfree(&level.temps);
    smexetempfree(&g_state.exec.globalTemps);
    smdynstrreset(&g_state.expansion);
    smstabfreeall();
    smlexfreeall();
    smprsfreecode();
    // Must come last: it overwrites the pointers that the calls above need to find their storage.
    g_state = SmState{};
}
