#pragma once
// The current viewport of the control row, its current view, and a view
// read into the caller's record.
#include <cstdint>

inline constexpr int32_t kDbNoSuchView = 13000013;
inline constexpr int32_t kDbNoCurrentViewport = 13000014;

// The caller's view record: 36 words.
struct DbViewRecord {
  int32_t id;           // in
  char name[32];        // up to 31 characters and the terminator
  int32_t clippingFlag;
  int32_t cappingFlag;
  float projRefPoint[3];
  float refPoint[3];
  float planeNormal[3];
  float upVector[3];
  float center[2];
  float zoom;
  int32_t projectionType;
  float modelScale[3];
  float screenScale[2];
  float planeDistance;
  float backPlaneDistance;
  float frontPlaneDistance;
  int32_t userFlag;
};
static_assert(sizeof(DbViewRecord) == 36 * 4);

// id 0 when there is none.
int32_t DbGetCurrentViewportId(int32_t* viewportId);
int32_t DbGetCurrentViewId(int32_t* viewId);
int32_t DbGetView(DbViewRecord* view);
