// Services of other modules that the fitting kernel calls, weak until their
// owners land; each fails plainly or does exactly what its rule says.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/db/cubic_measures.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "sgm/kernel/fit/fit_seams.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"

// Owner: the evaluators' vector library.
extern "C" [[gnu::weak]] double DisPtPt(const double* a, const double* b)
{
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}
