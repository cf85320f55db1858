#pragma once
#include "sm/sm_types.h"
#include "sm/symfunc/sm_library.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

// All process-wide state of the command-language interpreter, in one object
// so that tests can put it back to its load state. Each part of the
// interpreter keeps its share in its own member.

struct HashTable;

constexpr int32_t SmFunctionTableSize = 100;
constexpr int32_t SmScratchStringBytes = 256;

// What the next report carries besides its code.
enum class SmDetail { None, Token, Name, Text, TextStatus, Integer, Integer2 };

struct SmReportState {
    bool warningInProgress = false;
    int32_t compileErrors = 0;
    bool compileStop = false;
    int32_t runErrors = 0;
    bool runStop = false;
    SmDetail detail = SmDetail::None;
    const char* detailText = nullptr;
    int32_t detailStatus = 0;
    int32_t detailA = 0;
    int32_t detailB = 0;
    bool outputBusy = false; // an output hook is running
    int32_t errorsReported = 0; // every error report since the load, never cleared
};

// The trace word: what is traced, and where trace lines go.
using SmTraceWord = int32_t;
constexpr SmTraceWord SmTraceCalls = 0x1;
constexpr SmTraceWord SmTraceBuiltinCalls = 0x2;
constexpr SmTraceWord SmTraceLines = 0x4;
constexpr SmTraceWord SmTraceExits = 0x8;
constexpr SmTraceWord SmTraceBuiltinExits = 0x10;
constexpr SmTraceWord SmTraceStdout = 0x20;
constexpr SmTraceWord SmTraceTimestamp = 0x40;
constexpr SmTraceWord SmTraceStderr = 0x80;

// When all tracked memory is verified (low four bits: 0 never, 1 each call,
// 2 each line, 3 each opcode) and how (0x40 picket form, 0x20 allocation form).
using SmMemVerifyWord = int32_t;

struct SmOptions {
    bool warnings = false;       // warnings are shown
    SmTraceWord traceWord = 0;
    bool debugMemory = false;    // traces of temporaries
    bool debugFtable = false;    // messages of the function table
    bool debugPicketgen = false; // guard bytes around value data
    bool lineDebug = false;      // line debugging: each source line goes into the code
    // The executor's debug switches, set by the "idebug" directive.
    SmMemVerifyWord memVerifyWord = 0;
    bool opcodeTrace = false;   // show each instruction before it runs
    bool picketCheck = false;   // check argument pickets on returns
    bool functionDump = false;  // dump each function once compiled
    bool memoryFile = false;    // accepted and kept; nothing reads it
};

struct SmSymbolState {
    int32_t mode = 0;     // 0 function table, 1 global table
    int32_t modeCopy = 0; // the compiler's copy
    SmFunction compileRecord{}; // its variable table is the function table
    SmFunction globalRecord{};
    int32_t functionCapacity = 0;
    SmValue** named = nullptr; // global slots 0 to 29999
    int32_t namedCount = 0;
    int32_t namedCapacity = 0;
    SmValue** nameless = nullptr; // global slots from 30000
    int32_t namelessCount = 0;
    int32_t namelessCapacity = 0;
    HashTable* functionHash = nullptr;
    HashTable* globalHash = nullptr;
    SmValue* lastSymbol = nullptr;
    int32_t currentSlot = -1;
    int32_t declarationClass = 0; // the parser's state word
    int32_t classwideSize = 0;
    int32_t functionMark = 0;
    int32_t classwideMark = 0;
    int32_t globalMark = 0;
    int32_t classMark = 0;
    bool deletionsPending = false;
};

struct SmFunctionTable {
    SmFunction records[SmFunctionTableSize]{};
    int32_t evictCounter = 0;
    uint32_t version = 0; // moves whenever a record gains or loses its code
};

struct SmExecFrame;
struct SmStaticBlock;
struct SmClassBlock;

// One instruction of a function's code as the run loop decodes it once:
// operands read and variables resolved.
struct SmDecodedOp {
    uint8_t kind;
    uint8_t op;
    int16_t slot;      // a pushed variable's slot; a call's argument count; 1 for a FOR step forBody runs
    // A push that starts an expression of pushes and operators: its ops and
    // the most entries it holds at once; 0 for none.
    uint8_t expressionOps;
    uint8_t expressionHeight;
    uint8_t base; // the kind of the instruction alone, where kind joins it with what follows
    uint8_t node; // what it does in an expression
    // What it does in an expression whose operand types were fixed when
    // decoded, and whether it starts one (see markTyped).
    uint8_t typed;
    uint8_t typedStart;
    int32_t at;        // where the instruction lies in the code
    int32_t word;      // its 32-bit operand; a typed argument formal's class and type as decoded
    int32_t jump;      // the op its jump reaches, or -1 where none starts
    int32_t integer;   // a pushed number; a typed assignment's first step past its checks
    float real;
    SmValue* variable; // a pushed variable, or null to look it up when pushed
};

// One step of an assignment whose operand types were fixed when decoded:
// a check that a local still holds its type, r = a op b on the data of
// locals, numbers and partial results (the last one marked).
struct SmTypedStep {
    uint8_t code;
    uint16_t classAndType; // a check's: the local's class and type, as they lie in its record
    union {
        const SmValue* variable; // a check's local
        const SmData* a;
    };
    const SmData* b;
    SmData* r;
};

// What a call instruction's name was found to be: no built-in while the
// registry's version stands, and these function-table records while the
// table's version stands.
struct SmCallSite {
    const char* name = nullptr;
    uint32_t builtinsVersion = ~0u;
    uint32_t tableVersion = ~0u;
    const std::vector<int32_t>* records = nullptr;
};

// The decoded code of a function-table record, kept while the record holds
// the code it was decoded from.
struct SmDecodedCode {
    uint32_t version = ~0u; // the table's version when decoded
    const uint8_t* code = nullptr;
    // The record's variable count and code size, as they lie in it: one word.
    uint64_t counts = 0;
    SmValue** variables = nullptr;
    bool global = false; // compiled against the global table: variables looked up when pushed
    bool locals = true;  // some variable is a local, cleared at each return
    std::vector<SmDecodedOp> ops;  // one more at the end: the code's end
    std::vector<int32_t> indexAt;  // an offset's op, or -1 inside an instruction
    std::vector<SmCallSite> sites; // by a call op's word
    std::vector<SmTypedStep> steps; // typed assignments, from the op's word
    std::deque<SmData> slots;       // the steps' numbers and partial results, which stay put
};

struct SmExecState {
    int32_t currentLevel = -1; // -1 when nothing runs
    SmCallFrame levels[SmMaxCallLevel + 1]{};
    SmTempNode* globalTemps = nullptr;
    // Argument records of each level, kept for the next call at that level.
    SmValue* argumentStore[SmMaxCallLevel + 1]{};
    int32_t argumentCapacity[SmMaxCallLevel + 1]{};
    SmExecFrame* frame = nullptr;     // the running frame
    SmExecFrame* freeFrames = nullptr; // frames kept for reuse
    int32_t runNesting = 0;
    int32_t traceIndent = 0;
    int32_t journalLevel = 9999999;
    int32_t argumentMarks[64]{};
    int32_t statementCounters[2]{};
    SmTempNode* resultTemps = nullptr; // the last outermost result's storage
    char debugLine[200]{};
    // Lower-case name to the function-table records holding it, rebuilt when
    // the table's version moves.
    std::unordered_map<std::string, std::vector<int32_t>> index;
    uint32_t indexVersion = ~0u;
    std::string nameBuffer; // a called name with its class text
    std::string lookupKey;
    // The last name looked up as called, and its records while the index stands.
    std::string lastCalled;
    const std::vector<int32_t>* lastRecords = nullptr;
    uint32_t lastVersion = ~0u;
    // Records of idleRecords before idleFrom all run; the search for an idle
    // one starts there while the index stands.
    const std::vector<int32_t>* idleRecords = nullptr;
    uint32_t idleVersion = ~0u;
    size_t idleFrom = 0;
    // The record each level was entered with and where it sits in its list.
    struct LevelRecord {
        const std::vector<int32_t>* records;
        uint32_t version;
        size_t position;
        const SmFunction* function;
    };
    LevelRecord levelRecords[SmMaxCallLevel + 1]{};
    // By function-table slot.
    SmDecodedCode decoded[SmFunctionTableSize];
};

struct SmStorageState {
    SmStaticBlock* statics = nullptr;
    SmClassBlock* classes = nullptr;
};

// Handed back by accessors after an error so that execution can go on.
struct SmScratch {
    int32_t integer = 0;
    float real = 0.0f;
    SmWidget widget = 0;
    char string[SmScratchStringBytes]{};
};

struct SmStackState {
    SmStackEntry entries[SmStackSize]{};
    int32_t depth = 0;
    bool needsReset = true; // set at load
};

// What the current source line is.
enum SmLineKind : int32_t { SmLineKcl = 0, SmLineCommand = 1, SmLineDirective = 2, SmLinePreprocessor = 3 };

struct SmLexState {
    SmToken token{};
    int32_t level = 0;
    SmInputLevel levels[SmInputLevels]{};
    const char* currentLine = nullptr; // the source line being compiled
    std::string keptLine;              // its text once its level's buffer is freed
    int32_t lineLength = 0;
    int32_t lineStatements = 0; // statements compiled from the current line
    int32_t lineKind = SmLineKcl;
    char* tokenBuffer = nullptr;
    int32_t tokenCapacity = 0;
    bool inComment = false;
    bool endOfInput = false;
    bool nextTokenNeeded = false;
    bool stopReading = false;     // the compile driver's: file levels end unread
    int32_t compileIntoLevel = -1; // the input level of a "compile" directive's source
    int32_t interrupts[2]{};       // raised by the host through the notify hook
};

// The code buffer every compile writes into, and the offsets of the last
// constant pushes (newest at count - 1).
constexpr int32_t SmCodeRingSize = 20;
struct SmCodeRing {
    int32_t offsets[SmCodeRingSize];
    int32_t count;
};

struct SmCodeState {
    uint8_t* base = nullptr;
    int32_t capacity = 0;
    int32_t position = 0;    // offset of the next instruction
    int32_t sizeSetting = 0; // the capacity a compile starts with
    SmCodeRing ring{};
};

// The open loop and switch blocks of the statement compiler: each entry
// heads the jump chain of its BREAK, CONTINUE and END CASE jumps.
constexpr int32_t SmLoopDepth = 20;
constexpr int32_t SmLabelBytes = 32;
struct SmLoopEntry {
    int32_t chain;
    char label[SmLabelBytes]; // empty without a label
};
struct SmLoopStack {
    SmLoopEntry entries[SmLoopDepth];
    int32_t depth;
};

constexpr int32_t SmCompileNameBytes = 32;

struct SmCompileState {
    bool functionBody = false; // a FUNCTION body is being compiled
    int32_t functionStartLine = 0; // line counter at the FUNCTION header
    char functionName[SmCompileNameBytes]{}; // lower case, empty outside FUNCTION
    char className[SmCompileNameBytes]{};    // lower case, empty outside CLASS
    // 1 KCL statement, 2 user-interface command line, 3 directive, 4 preprocessor line.
    int32_t stateWord = 0;
    bool specialCall = false; // the statement began with ">"
    bool readOnly = false;    // READONLY given for the declaration
    int32_t statementNesting = 0;
    SmLoopStack loops{};
    bool compileInto = false; // a file is compiled into a library ("compile" directive)
    bool objectFile = false;  // ... into an object file
    int32_t immediateDepth = 0; // immediate statements running
};

struct SmHostState {
    bool available = false; // the interpreter takes calls from the system
    std::unordered_map<std::string, SmBuiltin> builtins; // lower-case names
    std::string lastUnknown; // the name, as called, last found to be no built-in
    uint32_t version = 0;    // moves whenever a built-in is entered
    SmFunction builtinRecord{}; // what a traceback shows for a running built-in
};

struct SmTokenizerState {
    const char* text = nullptr;      // text of the last stringtok call
    const char* lastStart = nullptr; // where the token found last begins
    int32_t lastNumber = 0;
};

struct SmState {
    SmReportState report;
    SmOptions options;
    SmSymbolState symbols;
    SmFunctionTable functions;
    SmExecState exec;
    SmStorageState storage;
    SmStackState stack;
    SmDynString expansion{}; // results of the backquote expansion under way
    SmScratch scratch;
    SmLexState lex;
    SmCodeState code;
    SmCompileState compile;
    SmTokenizerState tokenizer;
    SmHostState host;
    SmLibraryState libraries;
};

// The one interpreter state; read inline, since the run loop asks for it at
// nearly every opcode.
extern SmState smstateInstance;
inline SmState& smstate()
{
    return smstateInstance;
}
// Frees what the state owns and puts it back to its load state; the symbol
// hash tables are gone until smstartup runs again.
void smstatereset();

extern "C" {
// The interpreter's start-up: the two symbol hash tables (names compared
// without regard to case). 0, or 7000065 when a table cannot be made.
int32_t smstartup(void);
}
