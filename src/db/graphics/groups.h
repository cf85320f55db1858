#pragma once
// Groups: creation, reading into the caller's record through a one-record
// cache, lookup by name, the walk and count of all groups, the current
// selections of several groups, the current group, and membership of
// nodes, elements and MPCs (kept by the record store's group indexes).
#include <cstdint>

inline constexpr int32_t kDbNoSuchGroup = 13000008;
inline constexpr int32_t kDbGroupWalkNotStarted = 13000085;
inline constexpr int32_t kDbGroupWalkEnded = 13000117;
inline constexpr int32_t kDbNoSuchMpc = 13000142;
inline constexpr int32_t kDbNoSuchMarker = 13000253;
inline constexpr int32_t kDbGroupNameEmpty = 11000050;
inline constexpr int32_t kDbGroupNameExists = 11000049;

// The caller's group record: 44 words. Words 27, 30, 31 and 43 are the
// caller's own.
struct DbGroupRecord {
  int32_t id;
  char name[32];  // up to 31 characters and the terminator
  float matrix[16];  // row by row
  int32_t displayProperty;  // 0: none
  int32_t visibility;
  int32_t word27;
  int32_t iconicRepresentation;
  int32_t word29;  // 0 after every read and creation
  int32_t word30;
  int32_t word31;
  int32_t crntScalar;
  int32_t crntResultVector;
  int32_t crntMarker;  // 0: none
  int32_t crntNodeDeform;
  int32_t color;
  int32_t style;
  int32_t precision;
  int32_t vectorResultFlag;
  int32_t vectorLoadFlag;
  int32_t deformFlag;
  int32_t groupLabelFlag;
  int32_t word43;
};
static_assert(sizeof(DbGroupRecord) == 44 * 4);

// An id of 0 or less asks for a new one, written back.
int32_t DbCreateGroup(DbGroupRecord* group);
int32_t DbCreateGroupNewId(DbGroupRecord* group);
// Display settings of the current group, or the defaults when there is none.
int32_t DbCreateGroupByName(const char* name);
// Null: empties the group caches (the reset of the session's close and undo)
// and gives 13000008.
int32_t DbGetGroupInfo(DbGroupRecord* group);
int32_t DbFGetGroupIdFromName(const char* name, int32_t* id);  // id may be null
int32_t DbGetCurrentGroupId(int32_t* id);

// One walk at a time.
int32_t DbInitAllGroups();
int32_t DbGetNextGroupId(int32_t* id);
int32_t DbCountAllGroups(int32_t* count);

// Negative selections leave that selection; a marker of 0 clears it. Missing
// groups are skipped and give 13000008 at the end.
int32_t DbUpdateGroupCurrents(const int32_t* groupIds, int32_t count, int32_t nodeDeform, int32_t scalar,
                              int32_t marker, int32_t resultVector);
int32_t DbSetGroupsMarker(int32_t count, const int32_t* groupIds, int32_t marker);

// entity: a kind and id pair, word 1 the id.
int32_t DbAddElemToGroup(const int32_t* entity, int32_t groupId);
int32_t DbAddNodeToGroup(const int32_t* entity, int32_t groupId);
int32_t DbAddMpcToGroup(int32_t mpcId, int32_t groupId);
// DbAddElemToGroup and DbAddNodeToGroup of count ids in turn: status[i] what
// the call for ids[i] answers.
void DbAddElemsToGroup(int32_t count, const int32_t* ids, int32_t groupId, int32_t* status);
void DbAddNodesToGroup(int32_t count, const int32_t* ids, int32_t groupId, int32_t* status);
