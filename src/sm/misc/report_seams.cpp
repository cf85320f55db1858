#include "sm/misc/sm_report.h"

#include "sm/sm_state.h"

// Owned by the lexer: until it is built there is no source, so the current
// line is always used up.
[[gnu::weak]] void smtokenget(void)
{
    SmToken& t = smstate().lex.token;
    t.type = SmTokEnd;
    t.keyword = 999;
    t.character = 0;
    t.position = nullptr;
}
