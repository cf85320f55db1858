// The intersection kernel's tracing words, with their reset for tests.
#include "sgm/kernel/intersect/tracing_words.h"

namespace {
SgmTracingWords gWords;
}

SgmTracingWords& SgmTracingWordsGet() { return gWords; }

void SgmTracingWordsReset() { gWords = SgmTracingWords{}; }
