#pragma once
// Kernel attributes that tie kernel entities to the database across
// sessions: model-tag ids on entities, CAD model names on parts, the name of
// the part owning an entity, and the handle text naming an entity in its part.
#include <cstdint>

inline constexpr const char* kSgmNoPartName = "NO_PART";

// Adds a model-tag id to the entity's CORVALA_TAG_V10 integers (once each).
int32_t SgmPsSetTagAttrib(int32_t entity, int32_t tagId);
// Sets the CORVALA_XMT_NAME string of a part, or of its assembly.
int32_t SgmPsSetXmtName(int32_t part, const char* name);
// The owning part, or the assembly of its first referencing instance.
int32_t SgmPsOwnerAssembly(int32_t entity, int32_t* owner);
// The part owning a kernel entity and its name: 0, or -1 with "NO_PART"
// and part 0; a kernel-interface failure code as it came.
int32_t SgmPsPartInfo(int32_t entity, char name[512], int32_t* part);
// The part's name, or the marker model's name when it has none; -1 for a
// part tag below 1.
int32_t SgmDbGetCadPartName(int32_t part, char name[512]);
// The handle text of an entity (its part name, padding, its entity handle)
// and its link value; 0.
int32_t SgmPsPartLinkInfo(int32_t entity, int32_t length, char* text, int32_t* link);
// The entity handle alone, cut to length - 1 characters.
void SgmPsEntityHandle(int32_t entity, int32_t length, char* text);
// Empties both part-name caches (session start and undo).
void SgmPsPartNameCachesReset();
