#pragma once
#include "sm/sm_types.h"

// The executor: the run loop over byte code, the call protocol between
// functions, and the storage a function binds when it starts.

constexpr int32_t SmMaxCallArguments = 64;
constexpr int32_t SmNoJournalLevel = 9999999;
// The kind the interpreter passes to the host's notify hook with its two counters.
constexpr int32_t SmNotifyKind = 16;

enum SmBlockKind : int32_t { SmBlockFree = 0, SmBlockFor = 1, SmBlockList = 2, SmBlockSwitch = 3 };
constexpr int32_t SmBlockEndUnknown = 999999999;

struct SmDecodedCode;
struct SmDecodedOp;

struct SmControlBlock {
    int32_t kind;
    int32_t start; // offset right after the instruction that opened it
    int32_t end;
    int16_t slot;   // FOR and LIST variable
    SmData limit;   // FOR, by the loop variable's type
    SmData step;
    int32_t counter; // LIST item
    int32_t matched; // SWITCH
    SmData value;    // SWITCH value; a string is an owned copy
    uint8_t valueType;
};

// A pending SmOprClsFunc text and the stack depth its call's name sits under.
struct SmPendingClass {
    int32_t depth;
    char text[32];
};
constexpr int32_t SmPendingClasses = 8;

struct SmExecFrame {
    SmExecFrame* previous;
    SmFunction* function;
    SmValue scratch1, scratch2, scratch3;
    const uint8_t* position;
    const uint8_t* start;
    const uint8_t* end;
    int32_t lineWord;
    int32_t runOwner; // 1 for the first frame of a run
    int32_t pendingCount;
    SmPendingClass pending[SmPendingClasses];
    int32_t rangeCount;
    int32_t rangeFlags[16];
    SmValue arguments[SmMaxCallArguments];
    int32_t blockCapacity;
    SmControlBlock* blocks; // blockCapacity of them, in the same allocation
    // The last blocks found by offset and kind, dropped whenever a block
    // opens or its extent moves.
    int32_t foundAt[2];
    int32_t foundKind[2];
    SmControlBlock* found[2];
    int32_t foundNext;
    int32_t blocksOpened; // 0 while every block is free
    // The function's decoded code, found while the table's version was decodedVersion.
    SmDecodedCode* decoded;
    uint32_t decodedVersion;
    // The decoded FOR step that last found its block and its test's in the
    // found blocks, with that block and its loop variable; dropped with the
    // found blocks and whenever the decoded code is found again.
    const SmDecodedOp* loopStep;
    SmControlBlock* loopBlock;
    SmValue* loopVariable;
    // The user-interface command being built: a function called from one of
    // its backquotes builds and sends commands of its own.
    SmDynString uiCommand;
};

extern "C" {

// Runs the function to its return at the current call level; its return
// value (data type 0 for none) is copied into result.
void smfuncexecute(SmFunction* function, int32_t count, SmValue* arguments, SmValue* result);
// The call protocol: *function is the KCL function to run at the new level
// (made already), or null when a built-in ran or the call failed.
void smexefunction(const char* name, int32_t count, SmValue* arguments, SmValue* result, SmFunction** function);
// smexefunction for a call instruction, which keeps what its name was found
// to be in site and skips the searches while that stands.
void smexefunctionat(struct SmCallSite* site, const char* name, int32_t count, SmValue* arguments, SmValue* result,
                     SmFunction** function);
void smexefuncspecial(const char* name, int32_t count, SmValue* arguments, SmValue* result, SmFunction** function,
                      int32_t journalLevel);
// Marks an argument position (1 to 64) of the next special call: the old mark, or -1.
int32_t smsetsfarg(int32_t position);
// The journal name of an argument's variable (out holds 32 bytes).
void smsymworkname(SmValue* value, int32_t mark, char* out);
SmValue* smsymderefname(SmValue* value);
// The class part of the name of the function one level below (at most size - 1 characters).
void smgetclass(int32_t size, char* out);
void smexeseton(SmValue* value, int32_t operand);
int32_t smexefindforblock(SmExecFrame* frame, int32_t open, SmControlBlock** block);
int32_t smexefindlistblock(SmExecFrame* frame, int32_t open, SmControlBlock** block);
int32_t smexefindswitchblock(SmExecFrame* frame, int32_t open, SmControlBlock** block);

// Function storage and global binding.
void smfuncdynamic(SmFunction* function);
void smfuncdynamicfree(SmFunction* function);
void smfuncresolve(SmFunction* function);
void smcheckpicket(SmValue* value);
void smfreeglobal(const char* name, int32_t quiet);
void smfreestatic(const char* name, int32_t quiet);

// Owned by the calls into the interpreter: 0 when a built-in of that name ran, 1 when none.
int32_t smbltcall(const char* name, int32_t count, SmValue* arguments, SmValue* result);
// The built-in's callback, or null (names of 32 characters or more are never found).
SmBuiltin smbltfind(const char* name);
// Enters a built-in (replacing one of that name): 0, or 7000064 for a name of 32 characters or more.
int32_t smbltregister(const char* name, SmBuiltin callback);
// Loads a function from the libraries: its table slot, or -1.
int32_t smfuncload(const char* name);
}

// Frees the static and class blocks (state reset).
void smstoragefreeall();
// Drops the decoded form of a function-table record whose code goes.
void smexedropdecoded(const SmFunction* function);
// Frees the executor's kept frames and argument records (state reset).
void smexecfreeall();
