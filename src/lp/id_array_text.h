#pragma once
// Pick-list texts of id arrays (a string variable, a geometry kind's keyword),
// over the plain builder in utilities/strings/id_list_text.h.
#include "feak7/picklist.h"
