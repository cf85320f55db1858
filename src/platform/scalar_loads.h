#pragma once
// F7_SCALAR_LOADS before a function (or after a lambda's parameters) keeps
// GCC from pairing scalar loads and stores of neighbouring doubles in it: a
// paired load of two doubles that were just stored one at a time waits for
// the stores to drain. Each use says what it is worth. Other compilers,
// which have no such switch per function, get nothing.
#if defined(__GNUC__) && !defined(__clang__)
#define F7_SCALAR_LOADS __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define F7_SCALAR_LOADS
#endif
