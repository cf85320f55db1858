#pragma once
// The id lists by which geometry records refer to each other: a point lists
// the curves that use it, a curve the surfaces. Each change makes a new block
// one entry longer or shorter and frees the old one, so lists stay exact.
#include <cstdint>

int32_t mDbAddPointRef(int32_t pointId, int32_t curveId);
int32_t mDbAddCurveRef(int32_t curveId, int32_t surfaceId);
// Removes the first occurrence; nothing when the id is not listed.
int32_t mDbRemovePointRef(int32_t pointId, int32_t curveId);
int32_t mDbRemoveListValue(int32_t curveId, int32_t value);
// A surface's list of solids loses the first occurrence of the solid.
int32_t dbRemoveSurfaceSolid(int32_t surfaceId, int32_t solidId);
// A surface's list of solids gains the solid at its end.
int32_t dbAddSurfaceSolid(int32_t surfaceId, int32_t solidId);
