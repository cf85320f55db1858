#pragma once
// The property records of a laminate's ply materials, fetched and checked
// one material at a time, and the judgement of the set: all 3D or not, the
// same kinds of constitutive models, any stiffness given by a field.
// Names are blank-padded texts of 32 characters. By-reference routines.
#include <cstdint>

inline constexpr int32_t kMsgPlyMaterialMissing = 28004417;
inline constexpr int32_t kMsgSome2DPlies = 28003023;
inline constexpr int32_t kMsgNoPropValues = 28003086;
inline constexpr int32_t kMsgNoModels = 28003084;
inline constexpr int32_t kMsgNoUsableModel = 28003085;
inline constexpr int32_t kMsgMixedGroup1 = 28003097;
inline constexpr int32_t kMsgMixedCode10 = 28003098;

// The constitutive-model flags of a set of constituents, all 1 before the
// first is fetched.
struct ConstituentModelFlags {
    int32_t allGroup1 = 1, noGroup1 = 1, allCode10 = 1, noCode10 = 1;
};

// Material id's header read and its checked record; anyFieldStiffness is set
// when its stiffness is field-given. 1 with the failure posted (severity 4):
// missingCode with missingName (32 characters, null for blank) when the id
// names no material, another status as its own message, and reject2DCode
// (unless 0) with the material's name for a 2D material.
int32_t matConstituentRecordById(int32_t id, int32_t missingCode, const char* missingName, int32_t reject2DCode,
                                 ConstituentModelFlags* flags, int32_t* modelsOK, int32_t* anyFieldStiffness,
                                 float* record, bool* is2D);

extern "C" {

// Records 1..m (120 words each) of the m distinct ply materials, and for
// each of the P plies the number of its record. Status 0 or 1.
int32_t MAT_LAM_GET_PLY_PROPS(const char* names, const int32_t* m, const char* plyNames, const int32_t* p,
                              float* records, int32_t* plyIndex, int32_t* all3D, int32_t* anyGroup1,
                              int32_t* modelsOK, int32_t* anyFieldStiffness);
// The same with material ids.
int32_t MAT_LAM_GET_PLY_PROPS_BY_ID(const int32_t* ids, const int32_t* m, const int32_t* plyIds, const int32_t* p,
                                    float* records, int32_t* plyIndex, int32_t* all3D, int32_t* anyGroup1,
                                    int32_t* modelsOK, int32_t* anyFieldStiffness);
// One material's checked record; a material without property values or
// without a usable constitutive model switches modelsOK off and gets a zero
// record. Status 0 or 1.
int32_t MAT_GET_CONSTITUENT_PROPS(const int32_t* materialId, const char* name, const int32_t* nameLength,
                                  const int32_t* directionality, const int32_t* materialType,
                                  const int32_t* hasValues, int32_t* allGroup1, int32_t* noGroup1,
                                  int32_t* allCode10, int32_t* noCode10, int32_t* modelsOK, int32_t* fieldStiffness,
                                  float* record);
// anyGroup1 from the flags, and the questions when the materials mix
// constitutive-model kinds; 1 when the user declines.
int32_t MAT_CHECK_CONSTITUENT_MODELS(const int32_t* allGroup1, const int32_t* noGroup1, const int32_t* allCode10,
                                     const int32_t* noCode10, const int32_t* modelsOK, int32_t* anyGroup1);

} // extern "C"
