#pragma once
#include "sm/sm_types.h"

// The compiler proper: expressions, statements and declarations, compiled
// from the lexer's current token into the code buffer by recursive descent.

extern "C" {

// Expressions. Each level leaves the first token after its operand current.
void smprsexpr(void);
void smprsexpr70(void); // assignment: "=", "+=", "-=", right to left
void smprsexpr65(void); // "&&" and "||", one level
void smprsexpr60(void); // relations
void smprsexpr50(void); // "//"
void smprsexpr40(void); // "+", "-"
void smprsexpr30(void); // "*", "/"
void smprsexpr20(void); // "**", left to right
void smprsexpr10(void); // prefix "-", "+", "!" and "(" ... ")"
void smprsexpr05(void); // literals, array constants and names
// What follows the name of the symbol at slot (created by this very reference when isNew).
void smprsexpr00(int32_t slot, int32_t isNew);
void smprsclsfunc(int32_t slot);
void smprscallargs(int32_t slot);
void smprssubscript(int32_t slot);
// An array constant from its first "[": the slot of its symbol, or -1.
int32_t smprsexpr03(void);
// The unnamed constant symbol of kind 1 to 4 over data: its slot, or -1.
int32_t smprsconstdcl(int32_t kind, int32_t longest, int32_t dims, const int32_t* extents, const void* data,
                      int32_t bytes);

// Statements.
void smprsstmt(void);
void smprsif(void);
void smprswhile(void);
void smprsrepeat(void);
void smprsfor(void);
void smprslist(void);
void smprsswitch(void);
void smprsbreak(void);
void smprscontinue(void);
void smprsreturn(void);
void smprsdump(void);
void smprson(void);
void smprsuicommand(void);

// Declarations.
int32_t smprsgeneral(void);
int32_t smprssimple(void);
int32_t smprsdatatype(void);
int32_t smprsinteger(int32_t* value);
// 0, or -1 after reporting 7000065.
int32_t smprsarydims(SmValue* symbol, int32_t dims, const int32_t* lower, const int32_t* upper);
int32_t smprsnewdcl(const char* name, int32_t storageClass, int32_t dataType, int32_t stringMax, int32_t flags,
                    int32_t dims, const int32_t* lower, const int32_t* upper);
void smprsdeletedcl(int32_t slot);
int32_t smprsinitvalue(int32_t index, int32_t slot);

// The compile driver.
int32_t smmainparse(SmValue* result);
void smprsexecute(int32_t mode, SmValue* result);
int32_t smprsfunction(void);
int32_t smprsclass(void);
void smfuncclear(const char* name, int32_t quiet);
}

// Store limits of the compiler.
constexpr int32_t SmMaxDimensions = 20;
constexpr int32_t SmMaxSubscripts = 40;
constexpr int32_t SmMaxConstantDims = 5;
constexpr int32_t SmUiLineBytes = 736;

// Shared by the compilers.
// Whether the current token is the character c, the two-character operator
// code, or the keyword code.
bool smtokis(char c);
bool smtokisop(int32_t code);
bool smtokiskw(int32_t code);
bool smtokisend();
// The compile has stopped (an error was counted or a wrong end keyword seen).
bool smprsstopped();
// A push of the symbol at slot.
void smprspushslot(int32_t slot);
// The statement number word of a new statement of the current line.
int32_t smprsstmtword();
// Compiles statements up to the end keyword (left current); false when the
// compile stopped or the input ended first (7000010 naming endText).
bool smprsbody(const char* endText, int32_t endKeyword);
// One text compiled as exactly one expression against the global table and
// run as an immediate statement: true when it ran (its value in result),
// false when the text is anything else (nothing runs).
bool smprsevalexpression(const char* text, int32_t length, SmValue* result);
