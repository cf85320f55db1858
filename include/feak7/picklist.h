#pragma once
/* The pick-list processor: list nodes and their evaluation contexts, the
 * keyword tables, and operator expressions with their dispatch.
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
} LpContext;

/* ---- Contexts and heap ------------------------------------------------ */

/* A context with one 32768-byte chunk, made current; null (and no current
 * context) when memory runs out. */
LpContext* LpEvalContextNew(void);
/* The context in which the makers without a context argument allocate. */
LpContext* LpCurrentContext(void);
void LpSetCurrentContext(LpContext* context);
/* bytes brought up to a multiple of 8 (0 takes 8), from the first chunk
 * with room or a new chunk at the head of the chain; 14000001 when memory
 * runs out or the context's heap would pass its limit. */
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

#ifdef __cplusplus
}
#endif
