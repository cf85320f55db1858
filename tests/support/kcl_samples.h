#pragma once
// Functions that several tests and the benchmark run, laid out with the
// assembler as the compiler emits them.
#include "support/kcl_assembler.h"

namespace f7test {

// FUNCTION fib(n) INTEGER n
//   IF n < 2 THEN RETURN n END IF
//   RETURN fib(n - 1) + fib(n - 2)
inline SmFunction* installFib()
{
    KclAssembler a("fib");
    const int16_t n = a.formal("n", SmTypeInteger, 0);
    const int16_t self = a.function("fib");
    a.stmt(2).ifThen([&] { a.pushId(n).pushInt(2).op(SmOprLessThan); },
                     [&] { a.stmt(2, 2).pushId(n).op(SmOprReturnExpr); });
    a.stmt(3)
        .pushId(self).pushId(n).pushInt(1).op(SmOprMinus).op(SmOprFuncCall).i16(1)
        .pushId(self).pushId(n).pushInt(2).op(SmOprMinus).op(SmOprFuncCall).i16(1)
        .op(SmOprPlus).op(SmOprReturnExpr);
    a.op(SmOprEndFunction);
    return a.install();
}

// rec(n): IF n > 1 THEN RETURN rec(n - 1) + 1; RETURN 1
inline SmFunction* installRec()
{
    KclAssembler a("rec");
    const int16_t n = a.formal("n", SmTypeInteger, 0);
    const int16_t self = a.function("rec");
    a.stmt(1).ifThen([&] { a.pushId(n).pushInt(1).op(SmOprGreaterThan); },
                     [&] {
                         a.stmt(2).pushId(self).pushId(n).pushInt(1).op(SmOprMinus).op(SmOprFuncCall).i16(1)
                             .pushInt(1).op(SmOprPlus).op(SmOprReturnExpr);
                     });
    a.stmt(3).pushInt(1).op(SmOprReturnExpr);
    return a.install();
}

} // namespace f7test
