#include "sm/parser/sm_input.h"

#include "sm/sm_state.h"

// Owned by the directives: until they are built a directive line is read and dropped.

namespace {

void dropDirective()
{
    while (smstate().lex.token.position != nullptr)
        smtokenget();
}

} // namespace

extern "C" {
[[gnu::weak]] void smdirclear(void) { dropDirective(); }
[[gnu::weak]] void smdirsize(void) { dropDirective(); }
[[gnu::weak]] void smdiroptions(void) { dropDirective(); }
[[gnu::weak]] void smdirtrace(void) { dropDirective(); }
[[gnu::weak]] void smdirdebug(void) { dropDirective(); }
[[gnu::weak]] void smdiridebug(void) { dropDirective(); }
[[gnu::weak]] void smdirlibrary(void) { dropDirective(); }
[[gnu::weak]] void smdirpath(void) { dropDirective(); }
[[gnu::weak]] void smdirinput(void) { dropDirective(); }
[[gnu::weak]] void smdircompile(void) { dropDirective(); }
}
