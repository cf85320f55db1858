// Creating, rewriting and printing fasteners belongs to the fastener card
// module; until it is built these answer 13000245, a kind not served.
#include "connectors/fastener_connectors.h"

namespace {
constexpr int32_t kNotServed = 13000245;
}

[[gnu::weak]] int32_t TarvexCFAST::Create() { return kNotServed; }
[[gnu::weak]] int32_t TarvexCFAST::Rewrite() { return kNotServed; }
[[gnu::weak]] int32_t TarvexCFAST::Print(std::ostream&) { return kNotServed; }
[[gnu::weak]] int32_t TarvexCFAST_ELEM::Create() { return kNotServed; }
[[gnu::weak]] int32_t TarvexCFAST_ELEM::PrintKind(std::ostream&) { return kNotServed; }
[[gnu::weak]] int32_t TarvexCFAST_ELEM::WriteEntities() { return kNotServed; }
[[gnu::weak]] int32_t TarvexCFAST_PROP::Create() { return kNotServed; }
[[gnu::weak]] int32_t TarvexCFAST_PROP::PrintKind(std::ostream&) { return kNotServed; }
[[gnu::weak]] int32_t TarvexCFAST_PROP::WriteEntities() { return kNotServed; }
