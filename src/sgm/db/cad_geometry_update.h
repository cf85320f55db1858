#pragma once
// Refresh of the CAD models' geometry definitions from their transmit files.
// No CAD reader is built yet, so the refresh has nothing to do; tests can
// hook it to see the calls and to return a failure.
#include <cstdint>

int32_t SgmDbCadUpdateGeometryDefs(int32_t sourceCode);
// The update state shared with the native CAD blob update; the store's
// roll-in clears it.
int32_t& SgmDbCadUpdateState();

// Called in place of the refresh while set (null restores it).
using SgmCadUpdateHook = int32_t (*)(int32_t sourceCode);
void SgmDbCadUpdateSetHook(SgmCadUpdateHook hook);
