#pragma once
// The walk through a composite's constituent tree that tells whether any
// material below it gives data, or its stiffness, by a field. Names are
// blank-padded texts of 32 characters with their lengths; scratch arrays
// come from the numbered work-array stacks. Any failure of the walk empties
// both stacks. By-reference routines.
#include <cstdint>

inline constexpr int32_t kMsgCompositeUnreadable = 28004426;
inline constexpr int32_t kMsgCompositeBadKind = 28004425;
inline constexpr int32_t kWorklistStep = 100;

extern "C" {

// 0 without a walk for a material that is not a composite (kind 1 to 4);
// record gives the ply or component count (word 40). 1 when the walk failed.
int32_t MAT_COMP_CHECK(const char* name, const int32_t* nameLength, const int32_t* directionality,
                       const int32_t* kind, const float* record, int32_t* fieldStiffness,
                       int32_t* fieldReference);
// Breadth first from the composite; each composite is walked once.
int32_t MAT_COMP_CHECK_TREE(const char* name, const int32_t* nameLength, const int32_t* kind, const int32_t* count,
                            int32_t* fieldReference, int32_t* fieldStiffness);
// The composite's constituent names, sorted without duplicates, in a
// character array taken here (number, index). 0; 1 a blank name, no
// constituents or a failed read; 2 an array operation failed; 3 not a
// composite kind.
int32_t MAT_COMP_CONSTITUENT_NAMES(const char* name, const int32_t* nameLength, const int32_t* kind,
                                   const int32_t* count, int32_t* nameCount, int32_t* number, int64_t* index);
// Reads and checks one constituent. 0; 1 a blank name, no such material, a
// failed header read or no property values; 2 an array or the check failed.
int32_t MAT_COMP_CHECK_CONSTITUENTS(const char* name, const int32_t* nameLength, char* description,
                                    const int32_t* descriptionLength, int32_t* materialId, int32_t* linearity,
                                    int32_t* directionality, int32_t* category, int32_t* kind, int32_t* hasValues,
                                    int32_t* code, int32_t* count, int32_t* fieldStiffness,
                                    int32_t* fieldReference);
// Reads count property values into the arrays of the caller's work array,
// checks them without reports into record (120 words) and releases the work
// array. 0 or 1.
int32_t MAT_COMP_CHECK_CONSTITUENT(const int32_t* materialId, const char* name, const int32_t* nameLength,
                                   const int32_t* directionality, int32_t* workNumber, const int32_t* count,
                                   int32_t* wordIds, int32_t* fieldIds, float* values, float* record,
                                   int32_t* stiffnessField, int32_t* field);
// Appends (name, count, kind) to the worklist of *size entries, taking
// arrays 100 entries larger when it is full (their numbers and indexes
// replace the old ones). 0 or 1.
int32_t MAT_COMP_GROW_WORKLIST(int32_t* capacity, int32_t* size, int32_t* nameNumber, int64_t* nameIndex,
                               int32_t* countNumber, int64_t* countIndex, int32_t* kindNumber, int64_t* kindIndex,
                               const char* name, const int32_t* count, const int32_t* kind);

// Sorts count names of 32 characters (compared as bytes up to a zero byte)
// and keeps the first of each run of equal ones; count becomes the number kept.
void sortanddelduplnames(char* names, int32_t* count);
void SORTANDDELDUPLNAMES(char* names, int32_t* count);

} // extern "C"
