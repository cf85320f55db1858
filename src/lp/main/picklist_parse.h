#pragma once
// The pick-list parse: its process-wide state, the character scanners and
// lexer, the grammar actions and the scans that enumerate whole kinds.
#include "feak7/picklist.h"

#include <cstdint>

constexpr int32_t LpPicklistMaxLists = 64;
constexpr int32_t LpPicklistMaxStates = 150;
constexpr int32_t LpPicklistTopologySlots = 16;
constexpr int32_t LpPicklistFieldSize = 32;
constexpr int32_t LpPicklistTokenSize = 256;

constexpr int32_t LpSyntaxError = 14000311;
constexpr int32_t LpTooManyLists = 14000309;
constexpr int32_t LpUnreadableStart = 14000310;

// Token codes of the lexer; 0 ends the text.
enum LpToken : int32_t {
    LpTokEnd = 0,
    LpTokError = 256,
    LpTokBy = 257,
    LpTokThrough = 258,
    LpTokColon = 259,
    LpTokHighest = 260,
    LpTokDot = 261,
    LpTokIdInteger = 262,
    LpTokRangeStart = 263,
    LpTokInteger = 264,
    LpTokReal = 265,
    LpTokOpen = 266,
    LpTokClose = 267,
    LpTokBracketOpen = 268,
    LpTokBracketClose = 269,
    LpTokBraceOpen = 270,
    LpTokBraceClose = 271,
    LpTokAngleOpen = 272,
    LpTokGroupOpen = 273,
    LpTokGroupClose = 274,
    LpTokRepeat = 275,
    LpTokAngleClose = 276,
    LpTokShapeFirst = 277,
    LpTokShapeLast = 299,
    LpTokElement = 300,
    LpTokNode = 301,
    LpTokMpc = 302,
    LpTokConnector = 303,
    LpTokFast = 304,
    LpTokSeam = 305,
    LpTokSpot = 306,
    LpTokCoord = 307,
    LpTokCurve = 308,
    LpTokGrid = 309,
    LpTokHyperpatch = 310,
    LpTokLine = 311,
    LpTokPatch = 312,
    LpTokPlane = 313,
    LpTokPoint = 314,
    LpTokPointImmediate = 315,
    LpTokScreenPick = 316,
    LpTokSolid = 317,
    LpTokSide = 318,
    LpTokSurface = 319,
    LpTokU = 320,
    LpTokV = 321,
    LpTokVector = 322,
    LpTokVectorImmediate = 323,
    LpTokWord = 324,
    LpTokUnreadable = 326,
};

struct LpPicklistTopologyCacheEntry {
    int32_t id;
    int32_t dimensionality;
    int32_t order;
    int32_t edgeCount;
};

struct LpPicklistOpenList {
    LpNode* head;
    LpNode* tail; // the nil atom that ends the list
    int32_t repeatCount;
    int32_t states; // parser states this level holds
};

struct LpPicklistParseState {
    const char* source = "";
    int32_t position = 0;
    char text[LpPicklistTokenSize] = {};
    int32_t mode = 0;
    int32_t savedMode = 0;

    int32_t depth = 0;
    LpPicklistOpenList lists[LpPicklistMaxLists] = {};
    int32_t repeatCount = -1;
    int32_t states = 0;

    char keywordText[LpPicklistFieldSize] = {};
    int32_t entityClass = 0;
    int32_t entityKind = 0;
    int32_t connectorKind = -1;
    int32_t nodeCountFilter = -1;
    int32_t dimensionFilter = -1;
    int32_t orderFilter = -1;
    int32_t edgeCountFilter = -1;

    int32_t startId = 0;
    int32_t endId = 0;
    int32_t step = 1;
    bool endIsHighest = false;
    char pathParts[3][LpPicklistFieldSize] = {};
    LpNode* attributes = nullptr;
    char uText[LpPicklistFieldSize] = {};
    char vText[LpPicklistFieldSize] = {};
    char sideText[LpPicklistFieldSize] = {};

    char xText[LpPicklistFieldSize] = {};
    char yText[LpPicklistFieldSize] = {};
    char zText[LpPicklistFieldSize] = {};
    char frameText[LpPicklistFieldSize] = {};
    LpNode* pointItem = nullptr;
    LpNode* baseItem = nullptr;
    LpNode* immediateItem = nullptr;

    int32_t status = 0;

    LpPicklistTopologyCacheEntry topologies[LpPicklistTopologySlots] = {};
    int32_t topologyCount = 0;
    int32_t topologyNext = 0;
};

LpPicklistParseState& lpparsestate();

// Copies text into a 32-character field: 14000311, and the field left as
// it was, when it does not fit.
int32_t lpsetfield(char (&field)[LpPicklistFieldSize], const char* text);

// Character scanners: each takes a text position and gives a length or a truth.
int32_t LpTextSkipBlanks(const char* p);
bool LpTextIsSeparator(char c);
bool LpTextIsDelimiter(char c);
int32_t LpTextWordLength(const char* p);
int32_t LpTextIntegerLength(const char* p);
int32_t LpTextRealLength(const char* p);
int32_t LpTextIdLength(const char* p);
int32_t LpTextPathLength(const char* p);
int32_t LpTextStepLength(const char* p);
int32_t LpTextRangeSuffixLength(const char* p);
int32_t LpTextIdSpecLength(const char* p);
int32_t LpTextSideLength(const char* p);
bool LpTextIsU(const char* p);
bool LpTextIsV(const char* p);
int32_t LpTextParameterWordLength(const char* p);

int32_t LpPicklistLexer();
int32_t LpPicklistParser();

// Grammar actions: 0 or a status.
int32_t LpPicklistAppendItem(LpNode* item);
int32_t LpPicklistPushList();
int32_t LpPicklistPopList();
int32_t LpPicklistMakeIdItem(int32_t id, LpNode** item);
int32_t LpPicklistAddAttribute(int32_t attributeValue, const char* valueText);
int32_t LpPicklistEmitIdItems();
int32_t LpPicklistEmitRange();
int32_t LpPicklistCheckCoordinateReference(char* text);
int32_t LpPicklistHighestLabel(int32_t entityClass, int32_t kind, int32_t* id);
// 0 match, -1 no match, else a database status.
int32_t LpPicklistElementMatches(int32_t elementId);
// 0 go on with the id it sets, 1 stop.
int32_t LpPicklistNextId(int32_t* id);

using LpScanFunction = int32_t (*)(int32_t* id);
void LpPicklistScanFunctions(int32_t entityClass, int32_t kind, LpScanFunction* first, LpScanFunction* next);

int32_t LpScanFirstCoord(int32_t* id);
int32_t LpScanNextCoord(int32_t* id);
int32_t LpScanFirstNode(int32_t* id);
int32_t LpScanNextNode(int32_t* id);
int32_t LpScanFirstElement(int32_t* id);
int32_t LpScanNextElement(int32_t* id);
int32_t LpScanFirstMpc(int32_t* id);
int32_t LpScanNextMpc(int32_t* id);
int32_t LpScanFirstConnector(int32_t* id);
int32_t LpScanNextConnector(int32_t* id);

// The element-shape filters of a shape token: dimensionality, order and
// edge count, -1 for any.
void lpshapefilters(int32_t token, int32_t* dimensionality, int32_t* order, int32_t* edgeCount);
