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

