#pragma once
/* The pick-list processor: list nodes and their evaluation contexts, the
 * keyword tables, operator expressions with their dispatch, the evaluation
 * entry with its sublist access and handles, and pick-list text creation.
 *
 * Every status is 0 for success or a message number of application 14. All
 * memory is tracked under memory application 11 and lives in one context's
 * heap until LpEvalCleanup releases the context as a whole. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- List nodes ------------------------------------------------------- */

enum { LP_TAG_ATOM = 1, LP_TAG_CELL = 2 };
enum { LP_NIL = 1, LP_INTEGER = 2, LP_FLOAT = 3, LP_STRING = 4, LP_BLOB = 5, LP_PAIR = 9 };

/* An atom or a cell of 32 bytes. A cell holds its first element in value
 * and the rest of the list in next; a list ends in a nil atom, never in a
 * null pointer. An atom's value addresses its int32, float32, text or blob
 * block (an int32 byte count followed by that many bytes of 4-byte words). */
typedef struct LpNode {
    int32_t tag;
    int32_t type;
    void* value;
    int32_t aux;
    struct LpNode* next;
} LpNode;

/* One block of a context's heap; the chain ends in LP_CHUNK_END. */
typedef struct LpHeapChunk {
    int32_t size;
    struct LpHeapChunk* nextChunk;
    void* data;
    int32_t used;
} LpHeapChunk;

#define LP_CHUNK_END ((LpHeapChunk*)~(uintptr_t)0)

/* One evaluation's context. cursor has two roles: while an evaluation
 * builds its result it is the tail slot (the link where the next piece
 * goes); afterwards it is the current cell of root. */
typedef struct LpContext {
    int32_t chunkSize;
    LpHeapChunk* chunks;
    LpNode* root;
    union {
        LpNode* cell;
        LpNode** tail;
    } cursor;
    /* The heap's own book: bytes of all its chunks, held against the limit,
     * and bytes handed out of them. */
    uint64_t heapHeld;
    uint64_t heapUsed;
} LpContext;

/* ---- Contexts and heap ------------------------------------------------ */

/* A context with one 32768-byte chunk, made current; null (and no current
 * context) when memory runs out. */
LpContext* LpEvalContextNew(void);
/* The context in which the makers without a context argument allocate. */
LpContext* LpCurrentContext(void);
void LpSetCurrentContext(LpContext* context);
/* bytes brought up to a multiple of 8 (0 takes 8), from the first chunk
 * with room among the newest few or a new chunk at the head of the chain;
 * 14000001 when memory runs out or the context's heap would pass its limit. */
int32_t LpGetHeapSpace(LpContext* context, int32_t bytes, void** address);
/* Frees nothing: -1 when the context's chunkSize is not positive, else 0. */
int32_t LpaReturnHeapSpace(LpContext* context, void* address);
/* Frees every chunk and the context (null accepted); clears the current
 * context when it was this one. 0. */
int32_t LpEvalCleanup(LpContext* context);

/* ---- Node makers (0 or 14000001) -------------------------------------- */

int32_t LpaGetNewAtom(LpContext* context, LpNode** node);
int32_t LpaGetNewNode(LpContext* context, LpNode** node);
int32_t LpMakeNil(LpNode** node);
int32_t LpMakeString(const char* text, LpNode** node);
/* 14000200 and no node for a pair without keyword text. */
int32_t LpMakeKeyword(int32_t value, int32_t column, LpNode** node);
int32_t LpCons(LpNode* first, LpNode* rest, LpNode** cell);
/* Puts a string atom (a keyword atom) in front of *list. */
int32_t LpConsString(const char* text, LpNode** list);
int32_t LpConsKeyword(int32_t value, int32_t column, LpNode** list);
/* Frees nothing: 0 when the node's value is set, else -1. */
int32_t LpaReturnNode(LpNode* node);
/* Decimal text of value, terminated (12 bytes always suffice). */
void LpIntToText(int32_t value, char* buffer);

/* ---- Accessors -------------------------------------------------------- */

void* LpCAR(const LpNode* node);
LpNode* LpCDR(const LpNode* node);
int LpATOM(const LpNode* node);
int LpNULL(const LpNode* node);
/* Cells before the first atom of the chain. */
int32_t LpCOUNT(const LpNode* list);
const char* LpSTRING(const LpNode* node);

/* ---- List operations -------------------------------------------------- */

/* Appends q to p in place: 14000016 when p is an atom other than nil,
 * 14000017 when p does not end in nil. */
int32_t LpaAPPEND(LpContext* context, LpNode* p, LpNode* q);
/* Links a chain of cells at the context's tail slot; an atom adds nothing. */
int32_t LpaEXTEND(LpContext* context, LpNode* chain);
/* Look among the elements after the first for a sublist whose first
 * element is an atom with exactly this text. */
int32_t LpaSearchForTag(LpContext* context, const char* text, LpNode* list, LpNode** atom);
int32_t LpaSearchForAttribute(LpContext* context, const char* text, LpNode* list, LpNode** values);
int32_t LpaSearchForTagAndAttribute(LpContext* context, const char* text, LpNode* list, LpNode** found);
/* The context's current element as text in size bytes (terminator
 * included): 0 or 14000146 to 14000149; length gets the characters written. */
int32_t LpaPrintSublist(LpContext* context, int32_t size, char* text, int32_t* length);

/* ---- Keyword tables --------------------------------------------------- */

/* Canonical text of (value, column), static; null when there is none. */
const char* appkeywordtext(int32_t value, int32_t column);
/* Value of a keyword or synonym in a column, letters a to z of either case
 * alike; 0 when the text is no keyword of the column. */
int32_t appkeywordvalue(const char* text, int32_t column);
/* The canonical text into buffer: 0, or 14000200 with the buffer as it was. */
int32_t LpKEYWORD_TEXT(int32_t value, int32_t column, char* buffer);
/* The by-reference entry: text is a blank-padded buffer of textLength
 * characters; the canonical text is cut at that length. */
int32_t LP_KEYWORD_TEXT(const int32_t* value, const int32_t* column, char* text, int32_t textLength);

/* ---- Operator expressions --------------------------------------------- */

/* ("Evaluate" attribute subject) or ("Construct" method argument...),
 * dispatched to its evaluator or constructor; *result gets its list. */
int32_t LpaEvaluateExpression(LpContext* context, LpNode* expression, LpNode** result);
/* One token from text: its start and length, and where the next begins.
 * "," and "/" read as "~". Always 0. */
int32_t LpParseToken(const char* text, const char** start, int32_t* length, const char** next);
/* Reads a list, or a single string atom, from text: 14000049 when a list
 * is not closed (what was read is kept, closed), 14000050 for ")". */
int32_t LpaParseExpression(LpContext* context, const char* text, LpNode** result);
/* Expands backquoted command-language expressions, again while backquotes
 * remain (up to 100 passes). *expanded is text itself, or a text to free
 * with smdynstrfree. 14000281 (with *expanded = text) when it fails. */
int32_t LpExpandBackquotes(const char* text, char** expanded);
/* One (Type (Value text)) item per string atom of list. */
int32_t LpaEvalToken(LpContext* context, LpNode* list, LpNode** result);
/* Adds (Error (text code)) to the item list; returns code. */
int32_t LpaEvalError(LpContext* context, const char* text, int32_t code, LpNode* list);

/* ---- Value coercion and numeric text ---------------------------------- */

enum { LP_WANT_INTEGER = 1, LP_WANT_FLOAT = 2, LP_WANT_TEXT = 3, LP_WANT_INTEGER_ARRAY = 4, LP_WANT_FLOAT_ARRAY = 5 };

/* One atom as the wanted type into capacity bytes at destination; length
 * gets 4 for a number, the characters of a text, 4 per array element. An
 * unsupported pair prints a notice and returns 0 with nothing written. */
int32_t LpCOERCE(const LpNode* atom, int32_t wantType, int32_t capacity, void* destination, int32_t* length);
/* An atom or a list of atoms as 4-byte values: strings read as floats,
 * blobs copied word for word, integer and float atoms stored as floats. */
int32_t LpCOERCE_TO_ARRAY(const LpNode* node, int32_t capacity, void* destination, int32_t* count);
/* Leading blanks, a sign and digits; the rest is ignored. 14000304 (and 0)
 * past a magnitude of 2147483646. */
int32_t LpAtoi(const char* text, int32_t* value);
/* A real, or a coordinate reference such as "YP3" (the y of point label 3)
 * or "ZN10" (the z of node 10); kind gets 0 or the reference's column-13
 * value. 14000314 otherwise. */
int32_t LpStringToFloat(const char* text, float* value, int32_t* kind);

/* ---- Pick-list text ----------------------------------------------------- */

/* Reads a pick list (backquotes already expanded) into a list in the
 * current context, one item per picked entity, number or word. */
int32_t LpParsePicklist(const char* text, LpNode** result);

/* ---- Evaluation entry and sublist access ------------------------------ */

/* Type flags of LpaSublistType: the kinds of an item as one bit each. */
enum {
    LP_TYPE_POINT_IMMEDIATE = 0x1, LP_TYPE_VECTOR_IMMEDIATE = 0x2, LP_TYPE_POINT = 0x4, LP_TYPE_CURVE = 0x8,
    LP_TYPE_SURFACE = 0x10, LP_TYPE_SOLID = 0x20, LP_TYPE_COORD = 0x40, LP_TYPE_VECTOR = 0x80,
    LP_TYPE_AXIS = 0x100, LP_TYPE_NODE = 0x200, LP_TYPE_ELEMENT = 0x400, LP_TYPE_MPC = 0x800,
    LP_TYPE_NULL = 0x1000, LP_TYPE_INTEGER = 0x2000, LP_TYPE_FLOAT = 0x4000, LP_TYPE_STRING = 0x8000,
    LP_TYPE_FIELD = 0x10000, LP_TYPE_MATERIAL = 0x20000, LP_TYPE_PLANE = 0x40000,
    LP_TYPE_AXIS_IMMEDIATE = 0x80000, LP_TYPE_CONNECTOR = 0x200000
};

/* Evaluates a pick-list text in mode 1 (read as a list), 2 (parse only), 3
 * (tokens), 4 (ids), 5 (labels), 6 (geometry), 7 (locations) or 8 to 11
 * (enumerate, normalize, add, delete). Backquoted expressions are expanded
 * first. On success *context is a new context whose cursor is the first
 * item; the caller ends it with LpEvalCleanup. On failure nothing is handed
 * out: 4 when the expansion gives no text, 14000002 for another mode, or the
 * status of the expansion, the parse or the evaluation. */
int32_t LpEval(const char* text, int32_t mode, LpContext** context);

/* Moves the cursor on: 14000015 when that reaches the end, 14000014 when it
 * was there already. */
int32_t LpaSublistNext(LpContext* context);
/* The current item's type flag; 0 when it is among flags, else 14000010. */
int32_t LpaSublistType(LpContext* context, int32_t flags, int32_t* typeFlag);
/* Items of the whole list whose flag is among flags; the cursor stays. */
int32_t LpaSublistCount(LpContext* context, int32_t flags, int32_t* count);
/* Attribute id (1 to 44) of the current item as wantType in size bytes;
 * length gets the bytes (text: characters) delivered. */
int32_t LpSublistAttributeGet(LpContext* context, int32_t attribute, int32_t wantType, int32_t size,
                              void* destination, int32_t* length);
int32_t LpaSublistAttributeGetFloat(LpContext* context, int32_t attribute, float* value);
int32_t LpaSublistAttributeGetString(LpContext* context, int32_t attribute, int32_t size, char* text,
                                     int32_t* length);

/* ---- List handles ------------------------------------------------------- */

/* LpEval behind an integer handle: 100 without text, 101 without a handle
 * destination; *handle is 0 unless the evaluation succeeds. The host's own
 * command text goes through LpBltEval; text from outside (a file, a deck,
 * the database) goes through LpBltEvalPlain, which expands nothing, so that
 * a backquote there is an ordinary character and runs no command. */
int32_t LpBltEval(const char* text, int32_t mode, int32_t* handle);
int32_t LpBltEvalPlain(const char* text, int32_t mode, int32_t* handle);
/* The rest do nothing and give 0 for an unknown or released handle. */
int32_t LpBltEvalCleanup(int32_t handle);
int32_t LpBltSublistNext(int32_t handle);
int32_t LpBltSublistAttributeGet(int32_t handle, int32_t attribute, int32_t wantType, int32_t size,
                                 void* destination, int32_t* length);
int32_t LpBltSublistAttributeGetFloat(int32_t handle, int32_t attribute, float* value);
int32_t LpBltSublistAttributeGetString(int32_t handle, int32_t attribute, int32_t size, char* text,
                                       int32_t* length);
int32_t LpBltSublistType(int32_t handle, int32_t flags, int32_t* typeFlag);
int32_t LpBltSublistCount(int32_t handle, int32_t flags, int32_t* count);

/* By-reference entries: every argument by address, texts blank-padded with
 * their length after the other arguments. */
int32_t LP_EVAL(const char* text, const int32_t* mode, int32_t* handle, int32_t textLength);
int32_t LP_EVAL_CLEANUP(const int32_t* handle);
int32_t LP_SUBLIST_NEXT(const int32_t* handle);
int32_t LP_SUBLIST_ATTRIBUTE_GET(const int32_t* handle, const int32_t* attribute, const int32_t* wantType,
                                 const int32_t* size, void* destination, int32_t* length);
int32_t LP_SUBLIST_ATTRIBUTE_GET_FLOAT(const int32_t* handle, const int32_t* attribute, float* value);
int32_t LP_SUBLIST_ATTRIBUTE_GET_STRING(const int32_t* handle, const int32_t* attribute, const int32_t* size,
                                        char* text, int32_t* length, int32_t textLength);
int32_t LP_SUBLIST_TYPE(const int32_t* handle, const int32_t* flags, int32_t* typeFlag);
int32_t LP_SUBLIST_COUNT(const int32_t* handle, const int32_t* flags, int32_t* count);
/* LP_EVAL with its failure reported (callee "LP_EVAL"). */
int32_t APP_GET_HANDLE(const char* text, const int32_t* mode, const int32_t* reportFlag, int32_t* handle,
                       int32_t textLength);
/* The Value of the current item as a label (a negative one is reported and
 * read as 0), then the move to the next; *endFlag is set at the end, and
 * with it set on entry the label is 0 and nothing is read. */
void ASM_U_LP_GET_ENTITY_LABEL(const int32_t* handle, const char* text, int32_t* endFlag,
                               const int32_t* reportFlag, int32_t* label, int32_t* status, int32_t textLength);
/* Reports a failed call of the pick-list interface: with the report flag
 * the status's own text (database statuses) or the pick-list text, and
 * outside production code the status with both routine names. */
void LP_REPORT_CALL_FAILURE(const int32_t* reportFlag, const char* text, const char* calleeName,
                            const char* ownName, const int32_t* status, int32_t textLength, int32_t calleeLength,
                            int32_t ownLength);

/* ---- Pick-list text creation -------------------------------------------- */

/* One picked entity: its keyword column (3 geometric, 4 finite-element), its
 * kind in that column, its id or label (in column 3 -g names geometry g by
 * its geometry id) and up to three sub-entity numbers (0 none). */
typedef struct LpPickEntity {
    int32_t column;
    int32_t kind;
    int32_t id;
    int32_t sub1;
    int32_t sub2;
    int32_t sub3;
} LpPickEntity;

/* The pick-list text of count records in text (size bytes), runs folded
 * into ranges, sorted first when sortFlag is set; *length gets its length.
 * Geometric records with negative ids are converted in place, so callers
 * pass working copies. 14000146 when the text does not fit. */
int32_t LpPicklistStringCreator(LpPickEntity* entities, int32_t count, int32_t sortFlag, int32_t size, char* text,
                                int32_t* length);
/* A geometric record with a negative id becomes a labelled entity or a
 * topological reference under labelled parents (a bare curve that is edge h
 * of surface s becomes Surface s.h). */
int32_t LpGeometricTopologyConverter(LpPickEntity* entity);
/* A new order (count + 1 ints on the context's heap, the last -1) sorted by
 * column, kind, sub-entity path and id, ties kept in array order. */
int32_t LpPicklistSortEntities(LpContext* context, const LpPickEntity* entities, int32_t count, int32_t** order);
/* The ordering of two records of the array being sorted, by index. */
int32_t LpPicklistCompareEntities(int32_t first, int32_t second);
/* The records in order written as pick-list text, read back as a list of
 * one element (the list of all tokens). */
int32_t LpPicklistCompressIds(LpContext* context, const LpPickEntity* entities, const int32_t* order,
                              int32_t count, LpNode** list);

/* ---- Id-list texts ------------------------------------------------------ */

/* Writes at most room characters into buffer (which holds room + 1, always
 * terminated) and returns the length the text needs, each piece counted
 * with one spare character. A null buffer with room 0 only measures. */
int32_t appintarraylistbuild(const char* keyword, int32_t count, const int32_t* ids, int32_t room, char* buffer);
/* The id-array text of a column-3 kind: 14000199 when size is below the
 * needed length (the text is written, cut at size), else 0. */
int32_t LpGeometryText(int32_t kind, int32_t count, const int32_t* ids, int32_t size, char* text);
/* The id-array text into a command-language string variable (an SmValue):
 * 20001 unless it is a scalar string variable with storage. */
int32_t appintalistvstring(const char* keyword, int32_t count, const int32_t* ids, void* variable);
int32_t LP_GEOMETRY_TEXT(const int32_t* kind, const int32_t* count, const int32_t* ids, const int32_t* size,
                         char* text, int32_t textLength);
int32_t APP_INT_ALIST_VSTRING(const char* keyword, const int32_t* count, const int32_t* ids, void* variable,
                              int32_t keywordLength);

#ifdef __cplusplus
}
#endif
