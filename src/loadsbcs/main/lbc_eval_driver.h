#pragma once
// Evaluation of Load/BCs onto the mesh: one Load/BC, a list of them and the
// Load/BCs of a load case become FEM region rows with their data rows, and
// the Load/BC is marked evaluated.
#include <cstdint>

struct LbcRecord;

// mode 3 leaves the nodes' analysis frames alone; evalDynamic not 0 adds
// the dynamic-field pass at *dynValue. 0 also when there is nothing to do.
int32_t LbcEvalFemLbc(int32_t lbcId, int32_t mode, int32_t evalDynamic, const float* dynValue);
// Total length, area or volume of n entities of one region (124 elements,
// 153 faces, 154 edges); the code of the failure after its message.
int32_t LbcRegionMeasure(int32_t n, const int32_t* types, const int32_t* ids, const int32_t* subIds,
                         float* measure);
// flag 1 when a variable of the Load/BC has normalDirFlag 3 or 4; the
// record is read when null.
int32_t LbcUsesEdgeNormals(int32_t lbcId, const LbcRecord* record, int32_t* flag);
// The geometry frames and directions of L locations before they are mapped
// onto the region's geometry: where a list of the region holds FEM entities
// (geometryOnly 0) the element frames and directions, so that entities
// without geometry keep them; otherwise left as they are.
void LbcSeedGeometryFrames(int32_t geometryOnly, int32_t L, const float* elemFrames, const float* elemDirs,
                           float* geoFrames, float* geoDirs);

extern "C" {

int32_t LBC_EVAL_FEM_LBC(const int32_t* lbcId);
// 0, or -1 at the first failure other than 13000119.
int32_t LBC_EVAL_FEM_LBCS(const int32_t* n, const int32_t* ids);
// 0, -1, or 3001301 for a load case without Load/BCs; the name blank-padded.
int32_t LBC_EVAL_FEM_BY_LC(const char* name, int32_t nameLength);
// Sets the analysis frame of the n nodes to frameId unless all have it
// already, posting 26002223 with the frame and the Load/BC's name; 0 or -1.
int32_t LBC_UPDATE_NODE_ACID(const int32_t* n, const int32_t* nodeIds, const int32_t* frameId, const char* name,
                             int32_t nameLength);
// The same, posting only while *post is not 0, which it then clears.
int32_t LBC_UPDATE_NODE_ACID_ONCE(const int32_t* n, const int32_t* nodeIds, const int32_t* frameId, const char* name,
                                  int32_t* post, int32_t nameLength);

} // extern "C"
