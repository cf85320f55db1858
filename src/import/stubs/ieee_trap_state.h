#pragma once
// The handler that IeeeErrorInit keeps (read by tests only).

#include "feak7/exported_stubs.h"

IeeeErrorHandler IeeeStoredErrorHandler();
