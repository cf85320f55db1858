#pragma once
// Storing points: a point is written anew or, within a tolerance, an
// existing one is handed back so that curves and surfaces that meet share
// their vertices. Also the change of a stored point, the entry of a new
// entity into the current group and the write-time placement.
#include <cstdint>

inline constexpr int32_t kSgmHostCompany = 52054;
// Label codes: the next free label, with the report-merge or the
// refuse-unlabelled flag.
inline constexpr int32_t kSgmLabelReportMerge = -53;
inline constexpr int32_t kSgmLabelRefuseUnlabelled = -511;

// reuse: 2 when a stored point was handed back, 0 when a new one was stored.
void AsmDbWriteGrid(const float xyz[3], float tolerance, int32_t vertexMode, int32_t* label,
                    int32_t* existsCreateAll, int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll,
                    int32_t company, int32_t* reuse, int32_t* id, int32_t* status);

// The first stored point within tolerance of the point record's coordinates,
// in "xyz" index order.
int32_t SgmDbFindCoincidentPoint(const void* record, double tolerance, int32_t* found, const void** foundRecord);

// reference: {entity kind, id, flag}.
int32_t SgmDbAddEntityToGroup(const int32_t reference[3], int32_t groupId);

// Mask bits: 1 label, 2 implicit flag, 4 company of origin, 8 type word,
// 16 coordinates.
int32_t SgmDbModifyPoint(int32_t mask, int32_t id, int32_t label, int32_t implicit, int32_t company, int32_t type,
                         const float xyz[3]);
// Writes a changed 40-byte image over the stored point, its indexes in step.
int32_t mDbModifyPointRecord(int32_t id, const void* image);

// Kind 1 a point (three floats), 2 to 4 a curve, surface or solid blob.
// Nothing happens while the write transform is off, and nothing turns it on.
void SgmDbApplyWriteTransform(int32_t kind, void* pointOrBlob);
