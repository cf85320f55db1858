// Immediates typed into a pick list (points, vectors, planes, screen picks,
// axes between two points), stored axes, and coordinate frames.
#include "lp/eval/geometry_evaluators.h"
#include "lp/eval/item_building.h"

#include "db/geometry/coord/coordinate_frames.h"
#include "sgm/eval/coord_frames.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace lpeval;

namespace {

// Builds geometry items from values typed into a pick list and from coordinate frames. Points,
// vectors and planes share evaluateImmediate, steered by an ImmediateRule; an axis evaluates its
// two ends as expressions and joins the results. New items are handed over through newItem, while
// a frame without an axis number gains sublists in place. Frame records are read with one layout:
// id in word 1, type in word 2, origin in words 3 to 5, matrix in words 6 to 14. Faults in typed
// immediates are returned as codes, whereas missing ends, ids or frames are recorded at the item.
constexpr int32_t kScreenTooFew = 14000027;
constexpr int32_t kScreenTooMany = 14000028;
constexpr int32_t kScreenNotThree = 14000029;
constexpr int32_t kAxisTooFew = 14000033;
constexpr int32_t kAxisTooMany = 14000034;
constexpr int32_t kAxisBadEnd = 14000035;
constexpr int32_t kFrameWithoutNumber = 14000036;
constexpr int32_t kBadFrameAxis = 14000037;
constexpr int32_t kAxisWithoutEnds = 14000039;
constexpr int32_t kEndTextSize = 512;
constexpr int32_t kFrameRecordWords = 16;
// A frame id takes at most this many digits and must fit 32 bits.
constexpr size_t kFrameIdDigits = 10;

struct ImmediateRule {
    // The three codes stand for fewer than three values, for a value that is no string or a frame
    // that cannot be read, and for anything after the frame id.
    int32_t tooFew;
    int32_t badElement;
    int32_t tooMany;
    bool moved; // a point: the frame's origin is added
    const char* kind;
    const char* attribute;
};

constexpr ImmediateRule kPointRule{14000030, 14000032, 14000031, true, "Point", "GeometryDefinition"};
constexpr ImmediateRule kVectorRule{14000033, 14000035, 14000034, false, "Vector", "Displacement"};
constexpr ImmediateRule kPlaneRule{14000391, 14000392, 14000390, false, "Plane", "Displacement"};

// Gives null for a missing node, for a list and for an atom of another type, so callers have one
// value to test.
const char* stringOf(const LpNode* node)
{
    if (!node || node->tag != LP_TAG_ATOM || node->type != LP_STRING)
        return nullptr;
    return static_cast<const char*>(node->value);
}

// Takes digits alone: a sign, a blank or a "." makes the text no frame id, and *id is then left as
// it was.
bool frameId(const char* text, int32_t* id)
{
    const size_t length = std::strlen(text);
    if (length > kFrameIdDigits)
        return false;
    // Ten digits can exceed int32_t but not int64_t, so the sum is formed wide and compared once
    // at the end: 2147483647 passes, 2147483648 is refused.
    int64_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = 10 * value + (text[i] - '0');
    }
    if (value > INT32_MAX)
        return false;
    *id = static_cast<int32_t>(value);
    return true;
}

int32_t readFrame(int32_t id, int32_t* record)
{
    // Clears all 64 bytes first, so that the id is the one word set when the database is asked.
    std::memset(record, 0, kFrameRecordWords * 4);
    record[1] = id;
    return DbGetCoordFrame(record);
}

const float* floatsAt(const int32_t* record, int32_t word)
{
    return reinterpret_cast<const float*>(record + word);
}

int32_t evaluateImmediate(LpContext* context, LpNode* item, LpNode** newItem, const ImmediateRule& rule)
{
    float xyz[3] = {};
    // item is the cell of the kind itself; the typed values start at the next one.
    LpNode* cell = item->next;
    for (float& value : xyz) {
        if (!cell || cell->tag != LP_TAG_CELL)
            return rule.tooFew;
        const char* text = stringOf(static_cast<const LpNode*>(cell->value));
        if (!text)
            return rule.badElement;
        int32_t kind = 0;
        LpStringToFloat(text, &value, &kind);
        cell = cell->next;
    }
    // An optional fourth value is the id of the frame in which the three numbers are given.
    // Without it they go into the new item unconverted.
    if (cell && cell->tag == LP_TAG_CELL) {
        const char* text = stringOf(static_cast<const LpNode*>(cell->value));
        int32_t id = 0;
        int32_t frame[kFrameRecordWords];
        if (!text || !frameId(text, &id) || readFrame(id, frame) != 0)
            return rule.badElement;
        // A point takes the frame's rotation and origin, a direction the rotation alone. In an
        // unrotated Cartesian frame at (10, 0, 0), the point 1 2 3 becomes (11, 2, 3), while the
        // vector 1 2 3 stays as it is.
        if (rule.moved)
            coord_local_to_global_pts(xyz, floatsAt(frame, 3), floatsAt(frame, 6), frame[2], 1);
        else
            coord_local_to_global_rot(xyz, floatsAt(frame, 6), frame[2], 1);
        cell = cell->next;
        if (cell && cell->tag == LP_TAG_CELL)
            return rule.tooMany;
    }
    return newBlobItem(context, rule.kind, rule.attribute, xyz, newItem);
}

// One end of an axis immediate: its printed text evaluated for its geometry
// definition.
int32_t axisEnd(LpContext* context, LpNode* cell, float* xyz)
{
    char text[kEndTextSize];
    int32_t length = 0;
    // Printing works from the context's cursor, so the cursor is pointed at this end for one call
    // and put back before the result is tested. That way an early return does not leave it moved.
    const auto saved = context->cursor;
    context->cursor.cell = cell;
    const int32_t printed = LpaPrintSublist(context, kEndTextSize, text, &length);
    context->cursor = saved;
    if (printed != 0)
        return kAxisBadEnd;
    LpNode* expression = nullptr;
    // The end becomes an expression of its own, so it may be something that has to be looked up
    // first, such as a node, as long as its geometry definition is three floats.
    if (const int32_t status = readJoined(context, {"(Evaluate GeometryDefinition (", text, "))"}, &expression);
        status != 0)
        return status;
    LpNode* result = nullptr;
    if (const int32_t status = LpaEvaluateExpression(context, expression, &result); status != 0)
        return status;
    // The cursor is borrowed again, this time to read from the result, and is restored before the
    // status is tested.
    context->cursor.cell = result;
    int32_t bytes = 0;
    const int32_t status = LpSublistAttributeGet(context, 3, LP_WANT_FLOAT_ARRAY, 12, xyz, &bytes);
    context->cursor = saved;
    if (status != 0)
        return status;
    // Anything but 12 bytes is not a point, and the end is refused.
    return bytes == 12 ? 0 : kAxisBadEnd;
}

// The axis from the frame's origin along its k-th axis, made by the
// 2PointAxis construction; no item when the construction fails.
void frameAxis(LpContext* context, const int32_t* frame, int32_t k, LpNode** newItem)
{
    const float* origin = floatsAt(frame, 3);
    // The axes lie one after another in the matrix: for k = 2 the three floats start at word 6 + 3
    // = 9.
    const float* axis = floatsAt(frame, 6 + 3 * (k - 1));
    auto point = [](const float* p) {
        // The largest float has 39 digits before the decimal point; with a sign, the point and six
        // decimals that makes 47 characters. Three of them, two blanks and the end mark need 144.
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%f %f %f", double(p[0]), double(p[1]), double(p[2]));
        return std::string(buffer);
    };
    const float tip[3] = {origin[0] + axis[0], origin[1] + axis[1], origin[2] + axis[2]};
    // This piece opens a parenthesis that close shuts again, and the final text puts another pair
    // around both points. A change to one piece must keep that balance or the parse fails.
    const std::string evaluate =
        std::string(appkeywordtext(1, 1)) + " " + appkeywordtext(3, 6) + " (" + appkeywordtext(5, 5);
    const std::string close = std::string(appkeywordtext(6, 5)) + ")";
    const std::string text = std::string(appkeywordtext(2, 1)) + " " + appkeywordtext(7, 2) + " (" + evaluate +
                             point(origin) + close + ") (" + evaluate + point(tip) + close + ")";
    // LpParsePicklist is given no context, so the one to work in has to be made current first.
    LpSetCurrentContext(context);
    LpNode* parsed = nullptr;
    if (LpParsePicklist(text.c_str(), &parsed) != 0)
        return;
    LpNode* result = nullptr;
    // The result has to be a list, whose first cell holds the new axis item. On failure *newItem
    // stays null, as the caller set it.
    if (LpaEvaluateExpression(context, parsed, &result) != 0 || !result || result->tag != LP_TAG_CELL)
        return;
    *newItem = static_cast<LpNode*>(result->value);
}

} // namespace

extern "C" void coord_local_to_global_pts(float* points, const float* origin, const float* matrix, int32_t type,
                                          int32_t count)
{
    // The conversion takes type and count by address; this wrapper lets callers pass plain values.
    COORD_LOCAL_TO_GLOBAL_PTS(points, origin, matrix, &type, &count);
}

extern "C" void coord_local_to_global_rot(float* vectors, const float* matrix, int32_t type, int32_t count)
{
    COORD_LOCAL_TO_GLOBAL_ROT(vectors, matrix, &type, &count);
}

extern "C" int32_t LpaEvalPointImmediate(LpContext* context, LpNode* item, LpNode** newItem)
{
    return evaluateImmediate(context, item, newItem, kPointRule);
}

extern "C" int32_t LpaEvalVectorImmediate(LpContext* context, LpNode* item, LpNode** newItem)
{
    return evaluateImmediate(context, item, newItem, kVectorRule);
}

extern "C" int32_t LpaEvalPlaneImmediate(LpContext* context, LpNode* item, LpNode** newItem)
{
    return evaluateImmediate(context, item, newItem, kPlaneRule);
}

extern "C" int32_t LpaEvalScreenPick(LpContext* context, LpNode* item, LpNode** newItem)
{
    // The count includes the cell of the kind, so 4 means the kind and three coordinates.
    const int32_t count = LpCOUNT(item);
    if (count < 4)
        return kScreenTooFew;
    if (count > 4)
        return kScreenTooMany;
    float xyz[3] = {};
    int32_t values = 0;
    if (LpCOERCE_TO_ARRAY(item->next, 3, xyz, &values) != 0 || values != 3)
        return kScreenNotThree;
    return newBlobItem(context, "Point", "GeometryDefinition", xyz, newItem);
}

extern "C" int32_t LpaEvalAxisImmediate(LpContext* context, LpNode* item, LpNode** newItem)
{
    // Here 3 means the kind and two ends, which is what makes item->next->next below a valid cell.
    const int32_t count = LpCOUNT(item);
    if (count < 3)
        return kAxisTooFew;
    if (count > 3)
        return kAxisTooMany;
    float base[3] = {};
    float tip[3] = {};
    if (const int32_t status = axisEnd(context, item->next, base); status != 0)
        return status;
    if (const int32_t status = axisEnd(context, item->next->next, tip); status != 0)
        return status;
    // Base (1, 1, 0) and tip (1, 4, 0) give the displacement (0, 3, 0).
    const float displacement[3] = {tip[0] - base[0], tip[1] - base[1], tip[2] - base[2]};
    LpNode* axis = nullptr;
    if (const int32_t status = readJoined(context, {"(Axis)"}, &axis); status != 0)
        return status;
    int32_t status = appendBlob(context, axis, "Base", base, 12);
    if (status == 0)
        status = appendBlob(context, axis, "Tip", tip, 12);
    if (status == 0)
        status = appendBlob(context, axis, "Displacement", displacement, 12);
    // Handed over after all three appends have worked, so the caller does not receive a
    // half-filled axis.
    if (status == 0)
        *newItem = axis;
    return status;
}

extern "C" int32_t LpaEvalGeometryAxis(LpContext* context, LpNode* item)
{
    // A stored axis is not computed: it must already bring both ends, and it is then left
    // unchanged.
    if (hasSublist(context, "Base", item) && hasSublist(context, "Tip", item))
        return 0;
    return LpaEvalError(context, "Base", kAxisWithoutEnds, item);
}

extern "C" int32_t LpaEvalGeometryCoorinateFrame(LpContext* context, LpNode* item, LpNode** newItem)
{
    *newItem = nullptr;
    if (hasSublist(context, "Origin", item))
        return 0;
    LpNode* number = sublistValue(context, "Id", item);
    if (!number) {
        number = sublistValue(context, "Label", item);
        if (!number)
            return LpaEvalError(context, "Origin", kFrameWithoutNumber, item);
        std::printf("LpaEvalGeometryCoorinateFrame needs to DbGetCoordFrame by id instead of by label!\n");
        std::fflush(stdout);
    }
    const char* text = static_cast<const char*>(number->value);
    int32_t id = 0;
    if (const int32_t status = LpAtoi(text, &id); status != 0)
        return status;
    int32_t frame[kFrameRecordWords];
    // The frame is read before the text is searched for an axis, so "12.3" needs frame 12 to
    // exist.
    if (const int32_t status = readFrame(id, frame); status != 0)
        return LpaEvalError(context, "GeometryDefinition", status, item);
    if (const char* dot = std::strchr(text, '.')) {
        int32_t k = 0;
        if (const int32_t status = LpAtoi(dot + 1, &k); status != 0)
            return status;
        // The axis number must end the text and lie between 1 and 3: "12.3" asks for the third
        // axis of frame 12, "12.3.1" is an error.
        if (*afterNumber(dot + 1) != '\0' || k < 1 || k > 3)
            return LpaEvalError(context, "GeometryDefinition", kBadFrameAxis, item);
        frameAxis(context, frame, k, newItem);
        return 0;
    }
    // "Origin" is also the sublist tested at the top, so a frame evaluated once is not extended
    // again.
    int32_t status = appendBlob(context, item, "Origin", floatsAt(frame, 3), 12);
    if (status == 0)
        status = appendBlob(context, item, "RotationMatrix", floatsAt(frame, 6), 36);
    LpNode* type = nullptr;
    // The text is a template: its atom "data" is turned into the frame type below.
    if (status == 0)
        status = readJoined(context, {"((CoordinateFrameType data))"}, &type);
    void* value = nullptr;
    if (status == 0)
        status = LpGetHeapSpace(context, 4, &value);
    if (status != 0)
        return status;
    // The atom keeps a pointer to its value after this call, when the local frame record is gone,
    // so the type is copied to heap memory.
    std::memcpy(value, &frame[2], 4);
    // The template is a list with one sublist; the second cell of that sublist holds the atom to
    // overwrite. Changing the template's shape would break this path.
    auto* atom = static_cast<LpNode*>(static_cast<LpNode*>(type->value)->next->value);
    atom->type = LP_INTEGER;
    atom->value = value;
    return LpaAPPEND(context, item, type);
}
