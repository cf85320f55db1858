// Weak stand-ins for the evaluators and services the dispatchers reach that
// are not built yet; each owner's definition replaces its stand-in at link
// time. Every one reports failure and writes no result.
#include "sgm/eval/type_evaluators.h"

