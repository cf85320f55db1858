#pragma once
// Coordinate frames: labelled local systems with their axes and origin in a
// transform row. None of these catches the engine's exception.
#include <cstdint>

#include "platform/schema/tables.h"

constexpr int32_t kDbNoSuchFrame = 13000056;
constexpr int32_t kDbFrameScanNotLoaded = 13000085;
constexpr int32_t kDbFrameScanEnd = 13000117;
constexpr int32_t kDbFrameHasNoTransform = 7;  // the engine's null-reference result

// label: 0 asks for the next free one (written back). origin: x, y, z; axes:
// axis 1, 2, 3 with x, y, z each. nextFreeLabel: the label to use next.
int32_t DbFCreateCoordinateFrame(int32_t* label, int32_t type, const float* origin, const float* axes,
                                 int32_t* nextFreeLabel);
// workingPlane may be null; frame is bound to the row on success.
int32_t DbFGetCoordinateFrame(int32_t label, int32_t* id, int32_t* type, int32_t* workingPlane,
                              KdbRef<CoordinateFrame>* frame);
// label is left as it was when there is no frame.
int32_t DbGetMaxCoordFrameLabel(int32_t* label);
int32_t DbGetCoordFrameLabel(int32_t id, int32_t* label);
// 7 for a frame without a transform (origin and axes untouched).
int32_t DbGetCoordFrameAxes(int32_t label, int32_t* id, int32_t* type, float* origin, float* axes);
int32_t DbGetCoordFrameAxesDouble(int32_t label, int32_t* id, int32_t* type, double* origin, double* axes);
// By reference: the frame of a label (frames are named by their labels),
// its type, origin and orientation (axes as columns).
extern "C" int32_t DB_GET_COORD(const int32_t* frameId, int32_t* label, int32_t* type, float* origin,
                                float* matrix);
// The 16-word frame record: 0 id (out), 1 label (in), 2 type, 3 to 5 origin
// and 6 to 14 axes (floats), 15 working plane.
int32_t DbGetCoordFrame(int32_t* record);

// A walk of all frames in id order: a start loads it, each next call gives
// one id; 13000117 after the last (the walk is dropped), 13000085 without one.
int32_t DbScanCoordFrames(int32_t* id, int32_t startFlag);
int32_t DbInitCoordFrameScan();
int32_t DbNextCoordFrame(int32_t* id);
