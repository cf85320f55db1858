#pragma once
#include <cstddef>
#include <cstdint>

// The records every part of the command-language interpreter shares. Their
// layouts are fixed: a value record and a function record are written to
// object and library files as they stand.

// Storage classes of a value record.
enum SmStorageClass : uint8_t {
    SmClassNone = 0,
    SmClassConstant = 1,
    SmClassGlobal = 2,       // a function's GLOBAL; data -> the global table's record
    SmClassClasswide = 3,    // data -> its record in the class block
    SmClassStatic = 4,       // data -> its record in the static block
    SmClassLocal = 5,
    SmClassFunctionName = 6,
    SmClassArgument = 8,     // assignable formal argument; data = argument slot
    SmClassLiteral = 10,     // string literal pushed by the code
    SmClassSection = 11,     // array section
    SmClassElement = 12,     // one array element; data -> the element
    SmClassUnbound = 13,     // global that could not be bound
    SmClassInput = 14,       // formal argument that may not be assigned
    SmClassStaticRecord = 15,
    SmClassClasswideRecord = 16,
    SmClassGlobalRecord = 17,
    SmClassReference = 18,   // data -> another value record
};

// Data types; bit 7 marks a STRING held unevaluated.
enum SmDataType : uint8_t {
    SmTypeNone = 0,
    SmTypeInteger = 1,
    SmTypeReal = 2,
    SmTypeLogical = 3,
    SmTypeString = 4,
    SmTypeWidget = 5,
};
constexpr uint8_t SmTypeUnevaluated = 0x80;
constexpr uint8_t SmTypeMask = 0x7F;

// Value record flags.
constexpr int16_t SmFlagPickets = 0x1;
constexpr int16_t SmFlagVirtualString = 0x2;
constexpr int16_t SmFlagTempOwned = 0x4;
constexpr int16_t SmFlagJournaled = 0x8;
constexpr int16_t SmFlagReferenced = 0x10;

// Bounds descriptors: {int32 dimensions, then {low, high} per dimension}. A
// virtual array carries this offset plus its current dimension count and is
// always 36 bytes long.
constexpr int32_t SmVirtualDims = 100000;
constexpr int32_t SmVirtualBoundsBytes = 36;
constexpr int32_t SmPicketBytes = 16;
constexpr unsigned char SmPicketBefore = 0xAB;
constexpr unsigned char SmPicketAfter = 0xCD;

// The host's opaque user-interface handle: stored, compared, printed.
using SmWidget = uint64_t;

union SmData {
    int32_t integer;
    float real;
    int32_t logical;
    int32_t argumentSlot;
    SmWidget widget;
    void* pointer;
    char* text;
    struct SmValue* value;
};

struct SmValue {
    int16_t slot;          // -1 when in no table
    uint8_t storageClass;  // SmStorageClass
    uint8_t dataType;      // SmDataType, maybe with SmTypeUnevaluated
    char* name;
    int16_t flags;
    int32_t stringMax;
    int32_t* bounds;
    SmData data;
};

// Function record flags.
constexpr int32_t SmFuncResolved = 0x1;
constexpr int32_t SmFuncRunning = 0x2;
constexpr int32_t SmFuncSaved = 0x4;   // a copy exists in a file
constexpr int32_t SmFuncGlobal = 0x8;  // compiled against the global table

constexpr int32_t SmRevision = 113;
constexpr int32_t SmFunctionNameBytes = 64;

struct SmFunction {
    char name[SmFunctionNameBytes]; // lower case; "*temp*" for immediate code
    char stamp[16];                 // YYYYMMDDhhmmss
    int32_t revision;
    int32_t varCount;
    int32_t codeSize;
    int32_t staticSize;
    int32_t dynamicSize;
    SmValue** variables;
    int32_t extraSize;
    uint8_t* code;
    void* dynamicStorage;
    void* reserved;
    char* extraArea;
    int32_t flags;
    int32_t lineWord;     // source line of the statement being run
    int32_t codeOffset;
    int32_t controlBlocks;
    int32_t classwideSize;
    void* reserved2;
};

// A temporary registered with a call level or the process-wide list.
enum SmTempKind : int32_t {
    SmTempValue = 1,   // value record made by reading an unevaluated string
    SmTempBounds = 3,
    SmTempData = 5,
    SmTempData2 = 6,   // freed like SmTempData
};

struct SmTempNode {
    int32_t kind;
    SmTempNode* next;
    void* block;
};

// One call level.
struct SmCallFrame {
    int32_t stackBase;
    int32_t argumentCount;
    SmValue* arguments; // class-18 references to the caller's actuals
    SmFunction* function;
    SmTempNode* temps;
};
constexpr int32_t SmMaxCallLevel = 200;

// One entry of the expression stack.
enum SmStackKind : int32_t {
    SmStackInteger = 1,    // value inline in the data word
    SmStackReal = 2,
    SmStackLogical = 3,
    SmStackWidget = 5,
    SmStackReference = 101, // copy of a variable's record, class 18, data -> the variable
    SmStackCopy = 102,      // a value as the push made it
};

struct SmStackEntry {
    int32_t kind;
    SmValue value;
};
constexpr int32_t SmStackSize = 100;

// A growable text: length without the terminator, buffer size, 0 or 7000065
// once an allocation failed (later appends are ignored), the text (null
// while empty).
struct SmDynString {
    int32_t length;
    int32_t capacity;
    int32_t failure;
    char* buffer;
};

// The lexer's current token.
enum SmTokenType : int32_t {
    SmTokKeyword = 0,
    SmTokOperator = 1,
    SmTokName = 2,
    SmTokInteger = 3,
    SmTokReal = 5,
    SmTokString = 6,
    SmTokEnd = 7,
    SmTokChar = 8,
};

struct SmToken {
    int32_t type;
    union {
        char* text;
        int32_t integer;
        float real;
        char character;
    } value;
    int32_t keyword;   // 999 when not a keyword
    char character;
    char* position;    // scan position in the current line; null = read a line
};

// One level of the input stack.
enum SmInputMode : int32_t {
    SmInputText = 0,
    SmInputFile = 2,
    SmInputHost = 3,
};

struct SmInputLevel {
    int32_t mode;
    char* line;
    int32_t bufferSize;
    void* file;
    int32_t lineCount;
    char fileName[256];
    int32_t flags;
    int32_t lineSoFar; // a file line longer than one read: the characters read of it before
};
constexpr int32_t SmInputLevels = 10;

static_assert(sizeof(SmValue) == 40, "value records are 40 bytes on file");
static_assert(sizeof(SmFunction) == 184, "function records are 184 bytes on file");
static_assert(offsetof(SmValue, name) == 8 && offsetof(SmValue, flags) == 16 &&
              offsetof(SmValue, stringMax) == 20 && offsetof(SmValue, bounds) == 24 &&
              offsetof(SmValue, data) == 32);
static_assert(offsetof(SmFunction, revision) == 80 && offsetof(SmFunction, variables) == 104 &&
              offsetof(SmFunction, extraSize) == 112 && offsetof(SmFunction, code) == 120 &&
              offsetof(SmFunction, extraArea) == 144 && offsetof(SmFunction, flags) == 152 &&
              offsetof(SmFunction, classwideSize) == 168 && offsetof(SmFunction, reserved2) == 176);

// A built-in function: (argument count, argument records, result).
using SmBuiltin = void (*)(int32_t count, SmValue* arguments, SmValue* result);
