// The pick-list grammar, read by recursive descent over the lexer's tokens,
// with the actions that build the list while the text is read.
#include "lp/main/picklist_parse.h"

#include "db/util/float_narrowing.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The single parse state that the lexer, the Parser class and the grammar actions all read and
// write. Only one parse can run at a time: a second LpParsePicklist call resets the position and
// the open lists of the first.
LpPicklistParseState g_parse;

// Column argument for the LpConsKeyword calls below, which pass the keyword values 9, 10, 14 and
// 15.
constexpr int32_t kGeometryColumn = 3;
// Attribute numbers that parameterGroups() hands to LpPicklistAddAttribute together with the
// group's text.
constexpr int32_t kAttributeU = 28;
constexpr int32_t kAttributeV = 29;
constexpr int32_t kAttributeSide = 41;

// The orders in which parameter groups may follow an id: U, V and Side.
constexpr std::string_view kGroupOrders[] = {"U", "S", "UV", "VU", "US", "SU", "SUV", "SVU", "UVS", "VUS"};

// With complete false, tests whether the groups read so far can still grow into a permitted order;
// with complete true, whether they already are one. "SV" passes the first test because of "SVU"
// but fails the second, and "VS" fails both. A repeated group such as "UU" starts no order, so it
// fails too.
bool groupPrefix(std::string_view written, bool complete)
{
    for (std::string_view order : kGroupOrders) {
        if (complete ? order == written : order.substr(0, written.size()) == written)
            return true;
    }
    return false;
}

struct GeometryKeyword {
    int32_t token;
    int32_t kind;
};

// No kind here may be 0, because geometryKind() returns 0 for a token outside the table and
// isEntityKeyword() reads that as "not geometry".
constexpr GeometryKeyword kGeometryKinds[] = {
    {LpTokPoint, 1}, {LpTokGrid, 2},   {LpTokCurve, 3},  {LpTokLine, 4},    {LpTokSurface, 5}, {LpTokPatch, 6},
    {LpTokSolid, 7}, {LpTokHyperpatch, 8}, {LpTokCoord, 11}, {LpTokVector, 12}, {LpTokPlane, 16},
};

int32_t geometryKind(int32_t token)
{
    for (const GeometryKeyword& k : kGeometryKinds) {
        if (k.token == token)
            return k.kind;
    }
    return 0;
}

bool isShape(int32_t token)
{
    return token >= LpTokShapeFirst && token <= LpTokShapeLast;
}

// The range test covers Element, Node, Mpc, Connector, Fast, Seam and Spot, so it depends on those
// token codes staying consecutive in LpToken.
bool isEntityKeyword(int32_t token)
{
    return isShape(token) || (token >= LpTokElement && token <= LpTokSpot) || geometryKind(token) != 0;
}

bool isId(int32_t token)
{
    return token == LpTokIdInteger || token == LpTokHighest;
}

// The openers that pointImmediate() accepts. item() lists the same three as case labels, so the
// two must change together.
bool startsPointImmediate(int32_t token)
{
    return token == LpTokBracketOpen || token == LpTokPointImmediate || token == LpTokScreenPick;
}

// Recursive descent with one token of lookahead: tok_ is the current token and g_parse.text its
// spelling. A grammar method is entered with tok_ on its first token and, on success, leaves tok_
// on the token after its last. Text must therefore be used before advance() moves on. Any nonzero
// status is passed straight up and ends the parse.
class Parser {
public:
    int32_t run()
    {
        if (const int32_t status = advance(); status != 0)
            return status;
        // Only an unreadable first token gets its own status; a later one reaches the default case
        // of item() and becomes a syntax error. A text that ends at once skips the loop in items()
        // and succeeds with an empty list.
        if (tok_ == LpTokUnreadable)
            return LpUnreadableStart;
        return items(LpTokEnd);
    }

private:
    int32_t advance()
    {
        tok_ = LpPicklistLexer();
        // The lexer has to store a nonzero status before it returns LpTokError, since a 0 here
        // would read as success.
        return tok_ == LpTokError ? g_parse.status : 0;
    }

    // Reads the expected token and the one after it.
    int32_t expect(int32_t token)
    {
        return tok_ == token ? advance() : LpSyntaxError;
    }

    // Stops on the end token without consuming it, so sublist() steps past its own ")". A ")" at
    // the top level is not the end token there and is refused by item().
    int32_t items(int32_t end)
    {
        while (tok_ != end) {
            // Reached only inside a sublist, where the text ran out before the closing token.
            if (tok_ == LpTokEnd)
                return LpSyntaxError;
            if (const int32_t status = item(); status != 0)
                return status;
        }
        return 0;
    }

    int32_t item()
    {
        switch (tok_) {
        case LpTokRangeStart:
            return freeRange();
        case LpTokWord:
        case LpTokInteger:
        case LpTokReal: {
            LpNode* atom = nullptr;
            // Numbers are stored as the text that was written, not as converted values.
            int32_t status = LpMakeString(g_parse.text, &atom);
            if (status == 0)
                status = LpPicklistAppendItem(atom);
            return status != 0 ? status : advance();
        }
        case LpTokOpen:
            return sublist(false);
        case LpTokRepeat: {
            int32_t count = 0;
            // A negative count has to be refused because -1 marks a list without a repeat. A count
            // of 0 is accepted and makes the list contribute nothing.
            if (LpAtoi(g_parse.text, &count) != 0 || count < 0)
                return LpSyntaxError;
            // Parked here until LpPicklistPushList moves it into the new level, which is why the
            // "(" has to follow directly.
            g_parse.repeatCount = count;
            if (const int32_t status = advance(); status != 0)
                return status;
            return tok_ == LpTokOpen ? sublist(true) : LpSyntaxError;
        }
        case LpTokBracketOpen:
        case LpTokPointImmediate:
        case LpTokScreenPick: {
            LpNode* point = nullptr;
            const int32_t status = pointImmediate(&point);
            return status != 0 ? status : LpPicklistAppendItem(point);
        }
        case LpTokAngleOpen:
        case LpTokVectorImmediate:
            return vectorImmediate();
        case LpTokBraceOpen:
            return axisImmediate();
        default:
            return isEntityKeyword(tok_) ? entityPick() : LpSyntaxError;
        }
    }

    int32_t sublist(bool repeated)
    {
        const LpPicklistOpenList& outer = g_parse.lists[g_parse.depth - 1];
        // The states a bottom-up parse would hold for this level: the items
        // before it, the "(" and its list, and the repeat count.
        const int32_t states = (outer.head->tag == LP_TAG_CELL ? 1 : 0) + 2 + (repeated ? 1 : 0);
        // The outermost list starts the total at 1. Lists that each follow an item cost 1 + 2 = 3,
        // so 49 nested ones reach 148 and the fiftieth, at 151, is refused. Lists with nothing
        // before them cost 2 and run into LpPicklistMaxLists first.
        if (g_parse.states + states > LpPicklistMaxStates)
            return LpSyntaxError;
        if (const int32_t status = LpPicklistPushList(); status != 0)
            return status;
        g_parse.states += states;
        int32_t status = advance();
        if (status == 0)
            status = items(LpTokClose);
        if (status != 0)
            return status;
        // Gives back exactly what this level added, so lists side by side do not accumulate. An
        // error returns earlier without this, which does no harm because the next parse resets the
        // total.
        g_parse.states -= states;
        if (const int32_t popped = LpPicklistPopList(); popped != 0)
            return popped;
        return advance();
    }

    int32_t integerOf(int32_t* value)
    {
        return LpAtoi(g_parse.text, value);
    }

    // An id integer or "#", and the token after it.
    int32_t id(int32_t* value, bool* highest)
    {
        // keyword() must have run before this, because both the sign check and the "#" lookup
        // depend on the class and kind it stored.
        int32_t status = 0;
        if (tok_ == LpTokIdInteger) {
            status = integerOf(value);
            // Finite-element ids are positive; only geometry has negative
            // (hidden) labels.
            if (status == 0 && *value < 0 && g_parse.entityClass == 4)
                return LpSyntaxError;
        } else if (tok_ == LpTokHighest)
            status = LpPicklistHighestLabel(g_parse.entityClass, g_parse.entityKind, value);
        else
            return LpSyntaxError;
        // Taken before advance(), which replaces tok_.
        if (highest)
            *highest = tok_ == LpTokHighest;
        return status != 0 ? status : advance();
    }

    // ":" or "B" and a step integer, or the step the direction gives. A
    // written step of 0, or one that leads away from a written end, would
    // give the start alone: it is refused.
    int32_t step(int32_t start, int32_t end, bool endWritten = true)
    {
        // With no step written, 9:3 counts by -1, while 3:9 and 5:5 count by 1.
        if (tok_ != LpTokColon && tok_ != LpTokBy) {
            g_parse.step = end < start ? -1 : 1;
            return 0;
        }
        if (const int32_t status = advance(); status != 0)
            return status;
        if (tok_ != LpTokInteger)
            return LpSyntaxError;
        if (const int32_t status = integerOf(&g_parse.step); status != 0)
            return status;
        const int32_t by = g_parse.step;
        // 10:1:-3 passes and 10:1:3 is refused; when both ends are equal, any step but 0 passes.
        // If the end was "#", only 0 is refused, because the highest label depends on what exists:
        // 5:#:1 still parses when that label is 3.
        if (by == 0 || (endWritten && ((end > start && by < 0) || (end < start && by > 0))))
            return LpSyntaxError;
        return advance();
    }

    // A range with no entity keyword in front. Its end must be an integer: "#" is not accepted, as
    // there is no kind whose highest label could be looked up. The numbers reach
    // LpPicklistEmitRange through startId, endId and step.
    int32_t freeRange()
    {
        int32_t status = integerOf(&g_parse.startId);
        if (status == 0)
            status = advance();
        if (status != 0)
            return status;
        if (tok_ != LpTokColon && tok_ != LpTokThrough)
            return LpSyntaxError;
        if ((status = advance()) != 0)
            return status;
        if (tok_ != LpTokIdInteger)
            return LpSyntaxError;
        if ((status = integerOf(&g_parse.endId)) != 0 || (status = advance()) != 0)
            return status;
        if ((status = step(g_parse.startId, g_parse.endId)) != 0)
            return status;
        return LpPicklistEmitRange();
    }

    // Stores the class, kind and filters that the following ids are read with. They stay in
    // g_parse until the next keyword, which is how one keyword serves several id entries.
    int32_t keyword(int32_t token)
    {
        LpPicklistParseState& s = g_parse;
        const char* item = s.text;
        // A shape word is an element pick with filters, so its item keyword becomes "Element"
        // instead of the word itself.
        if (isShape(token)) {
            item = "Element";
            s.entityClass = 4;
            s.entityKind = 2;
            lpshapefilters(token, &s.dimensionFilter, &s.orderFilter, &s.edgeCountFilter);
            // Walks back over the digits that end the shape word; they are the node count. A word
            // ending in 20 sets the filter to 20, and one without final digits leaves it at -1,
            // which accepts any count.
            const char* digits = s.text + std::strlen(s.text);
            while (digits > s.text && std::isdigit(static_cast<unsigned char>(digits[-1])))
                --digits;
            s.nodeCountFilter = -1;
            if (*digits != '\0' && LpAtoi(digits, &s.nodeCountFilter) != 0)
                return LpSyntaxError;
        } else if (token >= LpTokElement && token <= LpTokSpot) {
            s.entityClass = 4;
            s.entityKind = token == LpTokNode ? 1 : token == LpTokElement ? 2 : token == LpTokMpc ? 3 : 4;
            // Without this, a plain Element after a shape word would still carry the shape's
            // filters.
            if (token == LpTokNode || token == LpTokElement)
                s.nodeCountFilter = s.dimensionFilter = s.orderFilter = s.edgeCountFilter = -1;
            if (token == LpTokConnector)
                s.connectorKind = -1;
            if (token >= LpTokFast) {
                // Fast, Seam and Spot become connector kinds 1, 2 and 3, which relies on their
                // token codes being consecutive. The plain Connector token leaves -1, for any
                // kind.
                s.connectorKind = token - LpTokFast + 1;
                item = "Connector";
            }
        } else {
            s.entityClass = 3;
            s.entityKind = geometryKind(token);
        }
        if (const int32_t status = lpsetfield(s.keywordText, item); status != 0)
            return status;
        // idEntry() resets these again for each entry; pointEnd() and frame() read an id without
        // passing through it and depend on the reset here.
        s.step = 1;
        s.endIsHighest = false;
        return LpMakeNil(&s.attributes);
    }

    // One keyword takes one or more id entries: "Node 1 5:9 12" runs idEntry() three times, and
    // each run emits its own items. The first token that is not an id ends the pick and goes back
    // to items().
    int32_t entityPick()
    {
        int32_t status = keyword(tok_);
        if (status == 0)
            status = advance();
        if (status != 0)
            return status;
        if (!isId(tok_))
            return LpSyntaxError;
        while (status == 0 && isId(tok_))
            status = idEntry();
        return status;
    }

    int32_t idEntry()
    {
        LpPicklistParseState& s = g_parse;
        // Each id entry stands alone: its range end, path and
        // parameter groups are its own.
        s.endIsHighest = false;
        std::memset(s.pathParts, 0, sizeof s.pathParts);
        int32_t status = LpMakeNil(&s.attributes);
        if (status == 0)
            status = id(&s.startId, nullptr);
        if (status != 0)
            return status;
        // A single id is treated as a range from itself to itself, so the emitting step has one
        // form to handle.
        s.endId = s.startId;
        s.step = 1;
        if (tok_ == LpTokColon || tok_ == LpTokThrough) {
            if ((status = advance()) != 0 || (status = id(&s.endId, &s.endIsHighest)) != 0)
                return status;
            // Noted before step() consumes the token, because afterwards a written step of -1
            // could not be told from one derived from the direction.
            const bool stepWritten = tok_ == LpTokColon || tok_ == LpTokBy;
            if ((status = step(s.startId, s.endId, !s.endIsHighest)) != 0)
                return status;
            // "1:#" is the whole kind even when nothing of it exists yet
            // (the highest label 0 would otherwise count down to 0).
            if (s.endIsHighest && s.startId == 1 && !stepWritten)
                s.step = 1;
        }
        // Each dot adds one sub-entity id, kept as text: 5.2.1 leaves "2" and "1" in the first two
        // path parts and the third empty. A fourth part is refused before it could be written past
        // the array.
        for (int32_t part = 0; tok_ == LpTokDot; ++part) {
            // Of the finite-element kinds only elements have sub-entities.
            if (part == 3 || (s.entityClass == 4 && s.entityKind != 2))
                return LpSyntaxError;
            if ((status = advance()) != 0)
                return status;
            if (tok_ != LpTokIdInteger)
                return LpSyntaxError;
            if ((status = lpsetfield(s.pathParts[part], s.text)) != 0 || (status = advance()) != 0)
                return status;
        }
        if ((status = parameterGroups()) != 0)
            return status;
        // Runs last because it takes no arguments: range, path and attributes must all be in
        // g_parse by now.
        return LpPicklistEmitIdItems();
    }

    // Reads the groups after an id, records each as an attribute in the order written, and keeps
    // one letter per group to check that order.
    int32_t parameterGroups()
    {
        LpPicklistParseState& s = g_parse;
        char written[4] = {};
        size_t count = 0;
        while (tok_ == LpTokGroupOpen) {
            int32_t status = advance();
            if (status != 0)
                return status;
            const int32_t which = tok_;
            if (which != LpTokU && which != LpTokV && which != LpTokSide)
                return LpSyntaxError;
            if ((status = advance()) != 0)
                return status;
            // U and V take an integer or a real, Side only an integer.
            if (tok_ != LpTokInteger && (which == LpTokSide || tok_ != LpTokReal))
                return LpSyntaxError;
            // The array has a fourth slot because the letter is stored before the count is
            // checked: a fourth group lands in written[3] and is then refused.
            written[count++] = which == LpTokU ? 'U' : which == LpTokV ? 'V' : 'S';
            if (count > 3 || !groupPrefix(std::string_view(written, count), false))
                return LpSyntaxError;
            char(&field)[LpPicklistFieldSize] = which == LpTokU ? s.uText : which == LpTokV ? s.vText : s.sideText;
            const int32_t attribute = which == LpTokU ? kAttributeU : which == LpTokV ? kAttributeV : kAttributeSide;
            if ((status = lpsetfield(field, s.text)) != 0 || (status = LpPicklistAddAttribute(attribute, field)) != 0)
                return status;
            if ((status = advance()) != 0 || (status = expect(LpTokGroupClose)) != 0)
                return status;
        }
        // Catches sequences that stopped too early, such as V alone or S then V, which the prefix
        // test in the loop let through. Having no groups at all is valid.
        return count == 0 || groupPrefix(std::string_view(written, count), true) ? 0 : LpSyntaxError;
    }

    // Accepts a number or a reference word and stores its text in the field. The conversion to
    // double only checks the range; its value is dropped.
    int32_t coordinate(char (&field)[LpPicklistFieldSize])
    {
        if (tok_ != LpTokInteger && tok_ != LpTokReal && tok_ != LpTokWord)
            return LpSyntaxError;
        if (tok_ == LpTokWord) {
            // This also changes the letters in g_parse.text to upper case, so the copy below
            // stores the reference in that form.
            if (const int32_t status = LpPicklistCheckCoordinateReference(g_parse.text); status != 0)
                return status;
        } else if (!dbFitsFloat(std::strtod(g_parse.text, nullptr))) {
            return LpSyntaxError; // beyond the single precision a coordinate is held in
        }
        const int32_t status = lpsetfield(field, g_parse.text);
        return status != 0 ? status : advance();
    }

    // Coord and an id or "#": its decimal id is the frame text.
    int32_t frame(bool* present)
    {
        *present = tok_ == LpTokCoord;
        // The frame is optional: without it, nothing is consumed and tok_ stays on the closing
        // token that the caller expects.
        if (!*present)
            return 0;
        // Makes Coord the current kind, so that "#" means the highest coordinate frame. It also
        // replaces the kind an earlier keyword left in g_parse.
        int32_t status = keyword(tok_);
        if (status == 0)
            status = advance();
        int32_t value = 0;
        if (status == 0)
            status = id(&value, nullptr);
        if (status != 0)
            return status;
        // Twelve characters hold the longest value, -2147483648, which is 11 characters plus the
        // terminator.
        char text[12];
        LpIntToText(value, text);
        return lpsetfield(g_parse.frameText, text);
    }

    // (keyword x y z [frame]) of the texts just read.
    int32_t immediate(int32_t value, bool withFrame, LpNode** item)
    {
        // The texts live in shared fields that the next coordinates() call overwrites, so an
        // immediate must be built before another is read.
        LpPicklistParseState& s = g_parse;
        const char* texts[] = {s.xText, s.yText, s.zText, s.frameText};
        LpNode* list = nullptr;
        // The list grows from its end: nil, then the frame if there is one, z, y, x and finally
        // the keyword in front.
        int32_t status = LpMakeNil(&list);
        for (int32_t i = withFrame ? 3 : 2; status == 0 && i >= 0; --i)
            status = LpConsString(texts[i], &list);
        if (status == 0)
            status = LpConsKeyword(value, kGeometryColumn, &list);
        *item = list;
        return status;
    }

    int32_t coordinates(bool allowFrame, bool* withFrame)
    {
        LpPicklistParseState& s = g_parse;
        int32_t status = coordinate(s.xText);
        if (status == 0)
            status = coordinate(s.yText);
        if (status == 0)
            status = coordinate(s.zText);
        *withFrame = false;
        if (status == 0 && allowFrame)
            status = frame(withFrame);
        return status;
    }

    int32_t pointImmediate(LpNode** point)
    {
        const int32_t opener = tok_;
        // The bracketed form and LpTokPointImmediate both give keyword value 9; a screen pick
        // gives 10.
        const int32_t value = opener == LpTokScreenPick ? 10 : 9;
        bool withFrame = false;
        int32_t status = advance();
        // Only the bracketed form may name a frame and needs a closing token. The other two end
        // with their third coordinate.
        if (status == 0)
            status = coordinates(opener == LpTokBracketOpen, &withFrame);
        if (status == 0 && opener == LpTokBracketOpen)
            status = expect(LpTokBracketClose);
        if (status == 0)
            status = immediate(value, withFrame, point);
        if (status == 0)
            g_parse.pointItem = *point;
        return status;
    }

    // Follows the same pattern as pointImmediate(), with keyword value 14: only the angle form
    // allows a frame and expects a closer. The result is appended here, whereas a point is handed
    // back because it may become one end of an axis.
    int32_t vectorImmediate()
    {
        const int32_t opener = tok_;
        bool withFrame = false;
        int32_t status = advance();
        if (status == 0)
            status = coordinates(opener == LpTokAngleOpen, &withFrame);
        if (status == 0 && opener == LpTokAngleOpen)
            status = expect(LpTokAngleClose);
        LpNode* vector = nullptr;
        if (status == 0)
            status = immediate(14, withFrame, &vector);
        if (status != 0)
            return status;
        g_parse.immediateItem = vector;
        return LpPicklistAppendItem(vector);
    }

    // Point or Grid and an id, built as a point item.
    int32_t pointEnd(LpNode** item)
    {
        int32_t status = keyword(tok_);
        if (status == 0)
            status = advance();
        return status != 0 ? status : pointId(item);
    }

    // Uses the kind already in g_parse, so a Point or Grid keyword must have been the last one
    // read.
    int32_t pointId(LpNode** item)
    {
        int32_t value = 0;
        const int32_t status = id(&value, nullptr);
        return status != 0 ? status : LpPicklistMakeIdItem(value, item);
    }

    // Reads two ends, each a point id or a point immediate, and builds (keyword base tip) with
    // keyword value 15.
    int32_t axisImmediate()
    {
        LpNode* base = nullptr;
        LpNode* tip = nullptr;
        int32_t status = advance();
        if (status != 0)
            return status;
        bool baseIsPoint = false;
        if (tok_ == LpTokPoint || tok_ == LpTokGrid) {
            status = pointEnd(&base);
            baseIsPoint = true;
        } else if (startsPointImmediate(tok_)) {
            status = pointImmediate(&base);
        } else {
            return LpSyntaxError;
        }
        if (status != 0)
            return status;
        // After a Point or Grid base, the tip may be a bare id that reuses the same kind. After an
        // immediate base it may not, since the current kind could then be the base's Coord frame
        // or one left by an earlier pick.
        if (baseIsPoint && isId(tok_))
            status = pointId(&tip);
        else if (tok_ == LpTokPoint || tok_ == LpTokGrid)
            status = pointEnd(&tip);
        else if (startsPointImmediate(tok_))
            status = pointImmediate(&tip);
        else
            return LpSyntaxError;
        if (status == 0)
            status = expect(LpTokBraceClose);
        // Built back to front like the immediates: the tip goes on before the base so that the
        // base comes first.
        LpNode* axis = nullptr;
        if (status == 0)
            status = LpMakeNil(&axis);
        if (status == 0)
            status = LpCons(tip, axis, &axis);
        if (status == 0)
            status = LpCons(base, axis, &axis);
        if (status == 0)
            status = LpConsKeyword(15, kGeometryColumn, &axis);
        if (status != 0)
            return status;
        // Both ends are recorded here because pointEnd() does not set pointItem, while
        // pointImmediate() sets it for a base as well as for a tip.
        g_parse.baseItem = base;
        g_parse.pointItem = tip;
        g_parse.immediateItem = axis;
        return LpPicklistAppendItem(axis);
    }

    int32_t tok_ = LpTokEnd;
};

} // namespace

LpPicklistParseState& lpparsestate()
{
    return g_parse;
}

int32_t lpsetfield(char (&field)[LpPicklistFieldSize], const char* text)
{
    const size_t length = std::strlen(text);
    // At most 31 characters fit, as the terminator needs the last place. Tokens can be longer than
    // that, up to the size of g_parse.text.
    if (length >= LpPicklistFieldSize)
        return LpSyntaxError;
    std::memcpy(field, text, length + 1);
    return 0;
}

// Adds to the innermost open list, so at least one list must be open. The new nil is made first,
// which leaves the list unchanged if that fails. Overwriting the old nil in place keeps head valid
// even for an empty list, whose head and tail are the same node. Each nil must therefore be a node
// of its own.
int32_t LpPicklistAppendItem(LpNode* item)
{
    LpPicklistOpenList& level = g_parse.lists[g_parse.depth - 1];
    LpNode* end = nullptr;
    if (const int32_t status = LpMakeNil(&end); status != 0)
        return status;
    // The nil atom that ended the list becomes its last cell.
    *level.tail = LpNode{LP_TAG_CELL, LP_PAIR, item, LP_PAIR, end};
    level.tail = end;
    return 0;
}

int32_t LpPicklistPushList()
{
    // The outermost list takes one of the 64 levels, so 63 can be nested inside it.
    if (g_parse.depth >= LpPicklistMaxLists)
        return LpTooManyLists;
    LpNode* nil = nullptr;
    if (const int32_t status = LpMakeNil(&nil); status != 0)
        return status;
    // The level takes over the pending repeat count, which is then reset so that a list nested
    // inside does not inherit it.
    g_parse.lists[g_parse.depth++] = LpPicklistOpenList{nil, nil, g_parse.repeatCount, 0};
    g_parse.repeatCount = -1;
    return 0;
}

// Closes the innermost list into the one around it. An unrepeated list becomes a single nested
// item; a repeated one is unpacked, so a count of 2 on (a b) adds a b a b to the outer list.
int32_t LpPicklistPopList()
{
    // Copied, with the depth lowered first, so that the LpPicklistAppendItem calls below add to
    // the outer list.
    const LpPicklistOpenList level = g_parse.lists[--g_parse.depth];
    if (level.repeatCount == -1)
        return LpPicklistAppendItem(level.head);
    if (level.head->tag != LP_TAG_CELL)
        return 0;
    for (int32_t copy = 0; copy < level.repeatCount; ++copy) {
        // Each pass makes new cells but points them at the same item nodes, so the repeats share
        // their items.
        for (LpNode* cell = level.head; cell->tag == LP_TAG_CELL; cell = cell->next) {
            if (const int32_t status = LpPicklistAppendItem(static_cast<LpNode*>(cell->value)); status != 0)
                return status;
        }
    }
    return 0;
}

// Accepts X, Y or Z, an optional P or N, and then digits up to the end: "xp12" becomes "XP12" and
// "y5" becomes "Y5", while "x" and "xp" are refused for lack of digits.
int32_t LpPicklistCheckCoordinateReference(char* text)
{
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (first != 'X' && first != 'Y' && first != 'Z')
        return LpSyntaxError;
    size_t n = 1;
    const char second = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
    if (second == 'P' || second == 'N')
        ++n;
    const size_t digits = std::strspn(text + n, "0123456789");
    if (digits == 0 || text[n + digits] != '\0')
        return LpSyntaxError;
    // The text is changed only once the whole word has passed. If the second character is a digit,
    // toupper leaves it as it is.
    text[0] = first;
    text[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
    return 0;
}

// Returns just 0 or 1; the status itself stays in g_parse.status, where LpParsePicklist picks it
// up.
int32_t LpPicklistParser()
{
    Parser parser;
    g_parse.status = parser.run();
    return g_parse.status == 0 ? 0 : 1;
}

// Parses the text into one outer list. The result is null on every failure; an empty list is a
// success and gives a nil atom instead. A null text is read as an empty one.
extern "C" int32_t LpParsePicklist(const char* text, LpNode** result)
{
    *result = nullptr;
    LpPicklistParseState& s = g_parse;
    s.source = text ? text : "";
    s.position = 0;
    s.mode = s.savedMode = 0;
    s.text[0] = '\0';
    // Starts the parse with an empty topology cache, so entries from an earlier parse are not
    // used.
    s.topologyCount = s.topologyNext = 0;
    s.repeatCount = -1;
    s.attributes = nullptr;
    s.depth = 0;
    // The outermost list counts as one state; sublist() adds to this total.
    s.states = 1;
    s.status = 0;
    s.pointItem = s.baseItem = s.immediateItem = nullptr;
    // The depth and repeat count must be reset before this, because the push reads both. This
    // outermost list is never popped, so its head is read directly from lists[0] at the end.
    if (const int32_t status = LpPicklistPushList(); status != 0)
        return status;
    if (LpPicklistParser() != 0)
        return s.status;
    *result = s.lists[0].head;
    return 0;
}
