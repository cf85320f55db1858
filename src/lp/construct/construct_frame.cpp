// The common frame of the construction methods.
#include "lp/construct/construct_frame.h"

#include "lp/eval/item_building.h"
#include "lp/eval/label_id_members.h"
#include "lp/main/lp_lists.h"
#include "lp/main/lp_state.h"
#include "utilities/memory/tracked_alloc.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lpconstruct {

namespace {

// Carries a construction call from its argument list to the result item. check fills given_,
// lists_ and items_, and the read and source id methods work from those arrays, so it has to
// succeed first. start parses a skeleton of the result, puts the blobs in it and sets item_, to
// which the add methods append, so it comes before them. Scratch blocks from take stay listed in
// blocks_ until give or the destructor frees them. A nonzero status is a code of the method's
// table, LpNoRoom or the status of the call that failed.
constexpr int32_t kGeometricColumn = 3;
// The ids that attribute passes on to LpSublistAttributeGet. readNative relies on kNativeForm
// reading the same blob that nativeAtom finds by name, since it compares the two lengths.
constexpr int32_t kIdAttribute = 1;
constexpr int32_t kGeometryDefinition = 3;
constexpr int32_t kNativeForm = 26;

bool isAtom(const LpNode* node)
{
    return node && node->tag == LP_TAG_ATOM;
}

using IdMember = int32_t (*)(LpContext*, LpNode*);

// Kinds without an id evaluator, such as kSolid, kAxis and kParameter, give null, which sourceId
// takes as an argument without an id.
IdMember idMemberOf(int32_t kind)
{
    switch (kind) {
    case kPoint:
        return LpaEvalIdPoint;
    case kCurve:
        return LpaEvalIdCurve;
    case kSurface:
        return LpaEvalIdSurface;
    case kVector:
        return LpaEvalIdVector;
    case kPlane:
        return LpaEvalIdPlane;
    default:
        return nullptr;
    }
}

// The blob atom of an item's GeometryInNativeForm; null without one.
const LpNode* nativeAtom(LpContext* context, LpNode* item)
{
    LpNode* values = nullptr;
    if (!item || LpaSearchForAttribute(context, "GeometryInNativeForm", item, &values) != 0 || !lpiscell(values))
        return nullptr;
    const auto* atom = static_cast<const LpNode*>(values->value);
    // Other atom types and a blob atom without a value count as no native form, so callers may
    // read the atom's value without further checks.
    return atom && atom->tag == LP_TAG_ATOM && atom->type == LP_BLOB && atom->value ? atom : nullptr;
}

// A blob's value begins with its byte count, and the data follows 4 bytes in; the count leaves out
// those 4 bytes.
int32_t byteCount(const LpNode* atom)
{
    int32_t bytes = 0;
    std::memcpy(&bytes, atom->value, 4);
    return bytes;
}

// The value atom of each (attribute data) of item, in order.
void valueAtoms(LpNode* item, std::vector<LpNode*>& atoms)
{
    // The walk starts behind the first cell, which holds the item's kind. Sublists without a
    // second cell are passed over.
    for (LpNode* cell = item->next; lpiscell(cell); cell = cell->next) {
        auto* sublist = static_cast<LpNode*>(cell->value);
        if (lpiscell(sublist) && lpiscell(sublist->next))
            atoms.push_back(static_cast<LpNode*>(sublist->next->value));
    }
}

} // namespace

// Only blocks still listed are freed, so those already returned through give are not freed twice.
// Pointers from readNative, readJoined and take end here.
Frame::~Frame()
{
    for (void* block : blocks_)
        MemFree(LpApplication, block, __FILE__, __LINE__);
}

int32_t Frame::evaluate(int32_t i)
{
    LpNode* given = given_[i];
    if (!lpiscell(given))
        return method_.noItem[i];
    LpNode* list = given;
    // A list that starts with an atom is an operator call and is evaluated first; one that starts
    // with a sublist is already a list of items and is used as it stands.
    if (isAtom(static_cast<LpNode*>(given->value))) {
        LpNode* evaluated = nullptr;
        if (const int32_t status = LpaEvaluateExpression(context_, given, &evaluated); status != 0)
            return status;
        list = evaluated;
    }
    // The test is repeated because an evaluation can also yield no list, or one that starts with
    // an atom.
    if (!lpiscell(list) || isAtom(static_cast<LpNode*>(list->value)))
        return method_.noItem[i];
    lists_[i] = list;
    items_[i] = static_cast<LpNode*>(list->value);
    return 0;
}

int32_t Frame::check(LpNode* arguments)
{
    // The exact count is settled before given_ is filled, which also keeps the loops within the
    // kMostArguments entries of the arrays.
    const int32_t count = LpCOUNT(arguments);
    if (count < method_.arguments)
        return method_.tooFew;
    if (count > method_.arguments)
        return method_.tooMany;
    LpNode* cell = arguments;
    for (int32_t i = 0; i < count; ++i, cell = cell->next)
        given_[i] = static_cast<LpNode*>(cell->value);
    // All evaluations come before the first kind check, so a second argument without an item is
    // reported ahead of a first argument of the wrong kind.
    for (int32_t i = 0; i < count; ++i)
        if (method_.kinds[i] != kParameter)
            if (const int32_t status = evaluate(i); status != 0)
                return status;
    for (int32_t i = 0; i < count; ++i) {
        if (method_.kinds[i] == kParameter)
            continue;
        const auto* kind = static_cast<const LpNode*>(items_[i]->value);
        const bool named = kind && kind->tag == LP_TAG_ATOM && kind->type == LP_STRING;
        // The item's leading keyword is looked up in column 3 and must match the table, for
        // example 3 for a kCurve argument.
        if (!named || appkeywordvalue(static_cast<const char*>(kind->value), kGeometricColumn) != method_.kinds[i])
            return method_.wrongKind[i];
    }
    return 0;
}

int32_t Frame::attribute(int32_t i, int32_t id, int32_t wantType, int32_t size, void* destination, int32_t* length)
{
    // The attribute call reads from the context's cursor, so the cursor is pointed at the
    // argument's list and put back on success and failure alike; otherwise the caller would go on
    // from the wrong cell.
    const auto saved = context_->cursor;
    context_->cursor.cell = lists_[i];
    const int32_t status = LpSublistAttributeGet(context_, id, wantType, size, destination, length);
    context_->cursor = saved;
    return status;
}

int32_t Frame::readPoint(int32_t i, float* xyz)
{
    int32_t length = 0;
    // Exactly 12 bytes are accepted, three floats; a shorter value would leave part of xyz unset.
    if (attribute(i, kGeometryDefinition, LP_WANT_FLOAT_ARRAY, 12, xyz, &length) != 0 || length != 12)
        return method_.unreadable[i];
    return 0;
}

// Stops at the first failure, whose code belongs to that argument; points read before it stay in
// xyz.
int32_t Frame::readPoints(int32_t first, int32_t count, float (*xyz)[3])
{
    for (int32_t k = 0; k < count; ++k)
        if (const int32_t status = readPoint(first + k, xyz[k]); status != 0)
            return status;
    return 0;
}

int32_t Frame::readFrame(int32_t i, float* values)
{
    int32_t length = 0;
    if (attribute(i, kGeometryDefinition, LP_WANT_FLOAT_ARRAY, 24, values, &length) != 0 || length != 24)
        return method_.unreadable[i];
    return 0;
}

// Hands out a pointer into the item's own atom, just behind the byte count. Nothing is copied, so
// the frame does not own it and it must not be changed. Fewer than 4 bytes, not even one word, is
// a failure.
bool Frame::nativeInPlace(int32_t i, int32_t* bytes, const int32_t** blob) const
{
    const LpNode* atom = nativeAtom(context_, items_[i]);
    if (!atom || byteCount(atom) < 4)
        return false;
    *bytes = byteCount(atom);
    *blob = reinterpret_cast<const int32_t*>(static_cast<const char*>(atom->value) + 4);
    return true;
}

int32_t Frame::readNative(int32_t i, int32_t** blob, int32_t* count)
{
    int32_t bytes = 0;
    const int32_t* words = nullptr;
    // The size is taken from the blob in place, so the block can be allocated before the attribute
    // is read into it.
    if (!nativeInPlace(i, &bytes, &words))
        return method_.unreadable[i];
    auto* block = static_cast<int32_t*>(take(static_cast<size_t>(bytes)));
    if (!block)
        return LpNoRoom;
    int32_t length = 0;
    if (attribute(i, kNativeForm, LP_WANT_FLOAT_ARRAY, bytes, block, &length) != 0 || length != bytes)
        return method_.unreadable[i];
    *blob = block;
    if (count)
        *count = bytes;
    return 0;
}

// The lower argument index is read first, so when both are unreadable the code returned is that of
// the earlier argument.
int32_t Frame::readPointAndNative(int32_t point, int32_t native, float* xyz, int32_t** blob)
{
    if (point < native)
        if (const int32_t status = readPoint(point, xyz); status != 0)
            return status;
    if (const int32_t status = readNative(native, blob); status != 0)
        return status;
    return point < native ? 0 : readPoint(point, xyz);
}

int32_t Frame::readJoined(int32_t i, int32_t j, int32_t** joined, int32_t* firstBytes, int32_t* secondBytes)
{
    int32_t first = 0, second = 0;
    const int32_t* words = nullptr;
    if (!nativeInPlace(i, &first, &words))
        return method_.unreadable[i];
    if (!nativeInPlace(j, &second, &words))
        return method_.unreadable[j];
    // The sum is formed in 64 bits, as two valid int32 sizes can exceed INT32_MAX together; such a
    // pair is reported as LpNoRoom.
    const int64_t total = int64_t{first} + second;
    if (total > INT32_MAX)
        return LpNoRoom;
    auto* block = static_cast<int32_t*>(take(static_cast<size_t>(total)));
    if (!block)
        return LpNoRoom;
    int32_t length = 0;
    if (attribute(i, kNativeForm, LP_WANT_FLOAT_ARRAY, first, block, &length) != 0 || length != first)
        return method_.unreadable[i];
    // The second blob starts right behind the first, counted in words: with 132 bytes in the first
    // it begins at word 33.
    if (attribute(j, kNativeForm, LP_WANT_FLOAT_ARRAY, second, block + first / 4, &length) != 0 || length != second)
        return method_.unreadable[j];
    *joined = block;
    *firstBytes = first;
    *secondBytes = second;
    return 0;
}

bool Frame::sourceId(int32_t i, int32_t* id)
{
    const IdMember member = idMemberOf(method_.kinds[i]);
    // The kind's evaluator has to return 0 before the id attribute is read.
    if (!member || member(context_, items_[i]) != 0)
        return false;
    int32_t length = 0;
    return attribute(i, kIdAttribute, LP_WANT_INTEGER, 4, id, &length) == 0 && length == 4;
}

std::vector<int32_t> Frame::sourceIds(std::initializer_list<int32_t> arguments)
{
    std::vector<int32_t> ids;
    for (const int32_t i : arguments) {
        int32_t id = 0;
        // An argument without an id is left out without an error, so the result may be shorter
        // than the argument list.
        if (sourceId(i, &id))
            ids.push_back(id);
    }
    return ids;
}

void* Frame::take(size_t bytes)
{
    void* block = MemAlloc(LpApplication, bytes, __FILE__, __LINE__);
    if (block)
        blocks_.push_back(block);
    return block;
}

void Frame::give(void* block)
{
    const auto found = std::find(blocks_.begin(), blocks_.end(), block);
    // A block the frame does not list is ignored. A listed one leaves the list before it is freed,
    // so the destructor cannot free it again.
    if (found == blocks_.end())
        return;
    blocks_.erase(found);
    MemFree(LpApplication, block, __FILE__, __LINE__);
}

int32_t Frame::start(LpNode** result, const char* kind, std::initializer_list<BlobValue> values)
{
    LpNode* cell = nullptr;
    LpNode* first = nullptr;
    LpNode* end = nullptr;
    int32_t status = LpaGetNewNode(context_, &cell);
    if (status == 0)
        status = LpaGetNewAtom(context_, &first);
    if (status == 0)
        status = LpaGetNewAtom(context_, &end);
    if (status != 0)
        return status;
    // The parser is handed a cell with fresh atoms as value and next, set up here.
    cell->value = first;
    cell->next = end;
    *result = cell;
    // For a Curve with one native blob the text becomes ((Curve (GeometryInNativeForm data)));
    // each word data only holds the place of an atom.
    std::string text = std::string("((") + kind;
    for (const BlobValue& value : values)
        text += std::string(" (") + value.attribute + " data)";
    text += "))";
    if (const int32_t read = LpaParseExpression(context_, text.c_str(), result); read != 0)
        return read;
    item_ = static_cast<LpNode*>((*result)->value);
    std::vector<LpNode*> atoms;
    valueAtoms(item_, atoms);
    size_t k = 0;
    // The atoms come in the order of the text, so atom k belongs to value k. The new blocks are
    // not entered in blocks_, so they outlive the frame along with the result.
    for (const BlobValue& value : values) {
        void* block = nullptr;
        if (const int32_t made = lpeval::newBlock(context_, value.bytes, value.count, &block); made != 0)
            return made;
        atoms[k]->type = LP_BLOB;
        atoms[k]->value = block;
        ++k;
    }
    return 0;
}

int32_t Frame::addKeyword(const char* attribute, const char* value)
{
    return lpeval::appendText(context_, item_, attribute, value);
}

int32_t Frame::addText(const char* attribute, const char* text)
{
    return lpeval::appendText(context_, item_, attribute, text);
}

int32_t Frame::addBlob(const char* attribute, const void* bytes, int32_t count)
{
    return lpeval::appendBlob(context_, item_, attribute, bytes, count);
}

int32_t Frame::addVector(const char* attribute, const float* xyz)
{
    return addBlob(attribute, xyz, 12);
}

int32_t Frame::addSources(const char* kind, const std::vector<int32_t>& ids)
{
    // Without ids neither sublist is written. Ids 7 and 9 of kind Point give PointCount 2 and a
    // PointList of 8 bytes.
    if (ids.empty())
        return 0;
    const std::string count = std::string(kind) + "Count";
    const std::string list = std::string(kind) + "List";
    if (const int32_t status = lpeval::appendNumber(context_, item_, count.c_str(), static_cast<int32_t>(ids.size()));
        status != 0)
        return status;
    return addBlob(list.c_str(), ids.data(), static_cast<int32_t>(4 * ids.size()));
}

int32_t Frame::addTypeAndCompany(const int32_t* blob)
{
    if (const int32_t status = addKeyword("GeometryType", lpeval::geometryTypeName(blob[0], true)); status != 0)
        return status;
    return addKeyword("GeometryCompanyOfOrigin", lpeval::companyName(blob[2]));
}

int32_t Frame::addCopy(int32_t i, const char* attribute)
{
    return lpeval::appendSame(context_, item_, attribute, items_[i]);
}

} // namespace lpconstruct
