// Whether the running evaluation is inside a stored blob that a reference
// resolved to: such a blob is the record store's read address.
#include "sgm/eval/geometry_eval.h"

namespace {
struct EvalState {
    int32_t storedDepth = 0;
};
EvalState& state()
{
    static EvalState s;
    return s;
}
} // namespace

int32_t SgmEvalInStoredBlob()
{
    return state().storedDepth > 0 ? 1 : 0;
}

void SgmStoredBlobScope::enter()
{
    ++state().storedDepth;
}

void SgmStoredBlobScope::leave()
{
    --state().storedDepth;
}
