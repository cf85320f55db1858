#pragma once
// The few geometry-store services the record store calls: walking a
// geometry blob, building a surface reference, and the reference lists of
// points, curves, surfaces and solids.
#include <cstdint>

#include "sgm/db/blob_queries.h"
#include "sgm/db/body_topology.h"
#include "sgm/db/cad_model_deletion.h"
#include "sgm/db/topology_lists.h"

// Called for a blob and then, depth first, for every blob embedded in it;
// the first non-zero result ends the walk and is returned.
using SgmWalkCallback = int32_t (*)(int32_t* blob);
int32_t SgmDbWalkGeometry(int32_t* blob, SgmWalkCallback callback);
// The nesting depth of the running walk: 1 for the blob given, more for members.
int32_t& SgmDbWalkDepth();

int32_t DbDeleteFromSurfaceBody(int32_t surfaceId, int32_t solidId);
