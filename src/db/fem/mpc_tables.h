/*
 * Lays down the records of an MPC and the calls that create, find and walk them. The records are
 * tied together by ids, not by pointers: a node names its term, sub-MPC and MPC, and a term its
 * sub-MPC and MPC. A walk needs its init call first and ends when the next call gives null.
 */
#pragma once
// MPCs of the record store: the MPC (class 29), its sub-MPCs (34), their
// terms (30) and the nodes of each term (32).
#include <cstddef>
#include <cstdint>

#include "db/util/persistent_segment.h"

constexpr int32_t kDbMpcClass = 29;
constexpr int32_t kDbMpcTermClass = 30;
constexpr int32_t kDbMpcTermNodeClass = 32;
constexpr int32_t kDbSubMpcClass = 34;

struct DbMpcRecord {
    int32_t id;
    int32_t typeId;
    double value8;
    int16_t value16;
    uint8_t visible;
    // Fills bytes 19 to 27, so that value28 starts at 28.
    uint8_t reserved19[9];
    int32_t value28;
};
// These checks stop the build when a changed field would shift the layout of the stored records.
static_assert(sizeof(DbMpcRecord) == 32);
static_assert(offsetof(DbMpcRecord, visible) == 18);
static_assert(offsetof(DbMpcRecord, value28) == 28);

struct DbMpcTermRecord {
    int32_t mpcId;
    int32_t subId;
    int32_t termId;
    int16_t value12;
    uint8_t reserved14[2];
    double coefficient;
    // As DbCreateMpcTerm leaves it, the number of distinct codes, which can be below the number
    // passed in.
    int16_t dofCount;
    uint8_t reserved26[2];
    int32_t reserved28;
    DbPersistentPtr dofs;     // heap block of dofCount one-byte codes
};
static_assert(sizeof(DbMpcTermRecord) == 40);
static_assert(offsetof(DbMpcTermRecord, dofs) == 32);

struct DbMpcTermNodeRecord {
    int32_t mpcId;
    int32_t subId;
    int32_t termId;
    // Place in the term, from 1; walks go by node id, so the order has to be read from here.
    int32_t position;
    int32_t reserved16;
    int32_t nodeId;
    int32_t reserved24;
};
static_assert(sizeof(DbMpcTermNodeRecord) == 28);

struct DbSubMpcRecord {
    int32_t mpcId;
    int32_t subId;
};

int32_t mDbCreateMpc(int32_t id, DbMpcRecord** record);
int32_t mDbCreateMpcTerm(int32_t mpcId, int32_t subId, int32_t termId, DbMpcTermRecord** record);
int32_t mDbCreateMpcTermNode(int32_t mpcId, int32_t subId, int32_t termId, int32_t nodeId,
                             DbMpcTermNodeRecord** record);
int32_t mDbCreateSubMpc(int32_t mpcId, int32_t subId, DbSubMpcRecord** record);
int32_t mDbAddMpcToGroup(DbPersistentPtr pointer, int32_t groupId);

int32_t mDbLookupMpcKeyId(int32_t id, DbPersistentPtr* pointer);
int32_t mDbGetMpc(int32_t id, DbMpcRecord** address, int32_t forWrite);
int32_t mDbGetMaxMpcId();
// The largest term id of the sub-MPC, 0 when it has none.
int32_t mDbGetMaxTermId(int32_t mpcId, int32_t subId);
// Takes the sub-MPC id first, unlike mDbCreateSubMpc.
int32_t mDbGetSubMpc(int32_t subId, int32_t mpcId, DbSubMpcRecord** address, int32_t forWrite);

// One iteration of each kind at a time.
int32_t mDbInitMpcs(int32_t forWrite);
DbMpcRecord* mDbNextMpc();
int32_t mDbInitTermsByMpc(int32_t mpcId, int32_t forWrite);
DbMpcTermRecord* mDbNextTermByMpc();
int32_t mDbInitTermsBySubMpc(int32_t mpcId, int32_t subId, int32_t forWrite);
DbMpcTermRecord* mDbNextTermBySubMpc();
int32_t mDbInitTermNodes(int32_t mpcId, int32_t forWrite);
DbMpcTermNodeRecord* mDbNextTermNode();
int32_t mDbInitSubMpcsByMpc(int32_t mpcId, int32_t forWrite);
DbSubMpcRecord* mDbNextSubMpcByMpc();
