// Writes the context's current element back as list text.
#include "lp/main/lp_state.h"

#include <cstdio>
#include <cstring>

namespace {

// The text buffer or the walk's stack is too small.
constexpr int32_t kNoFit = 14000146;
constexpr int32_t kPairAtom = 14000147;
constexpr int32_t kUnknownAtom = 14000148;
// A null pointer or a node of unknown tag was met where an element was expected.
constexpr int32_t kNoNode = 14000149;
constexpr int32_t kStackEntries = 100;

// Appends pieces while they fit with the terminator; the text stays
// terminated with what was written so far.
class Writer {
public:
    // Borrows the buffer; size counts the terminator. With size 0 nothing is written and every put
    // fails.
    Writer(char* text, int32_t size) : text_(text), size_(size)
    {
        if (size_ > 0)
            text_[0] = '\0';
    }
    // Writes a piece whole or not at all, so a failure never leaves half a number or name.
    bool put(const char* piece, size_t length)
    {
        // The added 1 keeps room for the terminator: size 4 takes "abc" but not "abcd". The 64-bit
        // sum cannot overflow.
        if (static_cast<int64_t>(length_) + static_cast<int64_t>(length) + 1 > size_)
            return false;
        std::memcpy(text_ + length_, piece, length);
        length_ += static_cast<int32_t>(length);
        text_[length_] = '\0';
        return true;
    }
    bool put(const char* piece) { return put(piece, std::strlen(piece)); }
    int32_t length() const { return length_; }

private:
    char* text_;
    int32_t size_;
    int32_t length_ = 0;
};

// Six decimals are written whatever the value: 1.5 gives "1.500000".
int32_t writeFloat(Writer& out, float value)
{
    char piece[64];
    const int n = std::snprintf(piece, sizeof piece, "%f", static_cast<double>(value));
    // Values too large for the piece buffer cannot fit any sensible text.
    if (n < 0 || n >= static_cast<int>(sizeof piece))
        return kNoFit;
    return out.put(piece, static_cast<size_t>(n)) ? 0 : kNoFit;
}

// The block starts with its data length in bytes, followed by that many bytes of floats. A length
// of 8 holding 1 and 2 gives "[1.000000 2.000000]".
int32_t writeBlob(Writer& out, const void* block)
{
    int32_t bytes = 0;
    // Copied with memcpy, as are the floats, so the block needs no particular alignment.
    std::memcpy(&bytes, block, sizeof bytes);
    const auto* words = static_cast<const unsigned char*>(block) + sizeof bytes;
    if (!out.put("["))
        return kNoFit;
    for (int32_t i = 0; i < bytes / 4; ++i) {
        if (i > 0 && !out.put(" "))
            return kNoFit;
        float value = 0;
        std::memcpy(&value, words + 4 * i, sizeof value);
        if (const int32_t status = writeFloat(out, value); status != 0)
            return status;
    }
    return out.put("]") ? 0 : kNoFit;
}

int32_t writeAtom(Writer& out, const LpNode* atom)
{
    switch (atom->type) {
    case LP_NIL:
        return out.put("()") ? 0 : kNoFit;
    case LP_INTEGER: {
        char piece[16];
        int32_t value = 0;
        std::memcpy(&value, atom->value, sizeof value);
        const int n = std::snprintf(piece, sizeof piece, "%d", value);
        return out.put(piece, static_cast<size_t>(n)) ? 0 : kNoFit;
    }
    case LP_FLOAT: {
        float value = 0;
        std::memcpy(&value, atom->value, sizeof value);
        return writeFloat(out, value);
    }
    case LP_STRING:
        return out.put(static_cast<const char*>(atom->value)) ? 0 : kNoFit;
    case LP_BLOB:
        return writeBlob(out, atom->value);
    // Pair is the type of cells, so an atom that carries it is malformed.
    case LP_PAIR:
        return kPairAtom;
    default:
        return kUnknownAtom;
    }
}

// A pending entry of the walk: a node still to be written, or the end of a
// list (node null).
struct Entry {
    const LpNode* node;
    bool end;
};

// Walks the list with its own stack instead of recursion. A cell's entry is replaced by the rest
// of its list before its first element is pushed, so depth grows with nesting and not with list
// length. (A (B)) writes "(", "A ", "(", "B", ")" and ")".
int32_t printElement(Writer& out, const LpNode* element)
{
    Entry stack[kStackEntries];
    int32_t depth = 0;
    if (element && element->tag == LP_TAG_CELL && !out.put("("))
        return kNoFit;
    // A null element is pushed as well and ends in kNoNode on the first pass.
    stack[depth++] = Entry{element, false};
    while (depth > 0) {
        Entry& top = stack[depth - 1];
        // The entry below tells what follows in the enclosing list: a blank is due unless only its
        // end is left. Taken before the pops, which change depth.
        const bool blankAfter = depth > 1 && !stack[depth - 2].end;
        if (top.end) {
            --depth;
            if (!out.put(")") || (blankAfter && !out.put(" ")))
                return kNoFit;
            continue;
        }
        const LpNode* node = top.node;
        if (!node)
            return kNoNode;
        if (node->tag == LP_TAG_ATOM) {
            --depth;
            if (const int32_t status = writeAtom(out, node); status != 0)
                return status;
            if (blankAfter && !out.put(" "))
                return kNoFit;
            continue;
        }
        if (node->tag != LP_TAG_CELL)
            return kNoNode;
        const auto* first = static_cast<const LpNode*>(node->value);
        // The opening parenthesis is written when a list is met as an element; its closing one
        // comes from the end entry.
        if (first && first->tag == LP_TAG_CELL && !out.put("("))
            return kNoFit;
        const LpNode* rest = node->next;
        // A nil that closes a list becomes the end entry and prints as ")", while a nil standing
        // as an element prints as "()". top refers to a stack slot, so this must come before the
        // push.
        top = rest && rest->tag == LP_TAG_ATOM && rest->type == LP_NIL ? Entry{nullptr, true} : Entry{rest, false};
        // Nesting deeper than the stack cannot be written in full.
        if (depth == kStackEntries)
            return kNoFit;
        stack[depth++] = Entry{first, false};
    }
    return 0;
}

} // namespace

// Prints the element the cursor is on without moving the cursor. A cursor on nil gives an empty
// text and success. After a failure, text and length still hold the pieces that fitted.
extern "C" int32_t LpaPrintSublist(LpContext* context, int32_t size, char* text, int32_t* length)
{
    *length = 0;
    Writer out(text, size);
    const LpNode* cell = context ? context->cursor.cell : nullptr;
    int32_t status = 0;
    if (!cell)
        status = kNoNode;
    else if (cell->tag == LP_TAG_ATOM && cell->type == LP_NIL)
        status = 0;
    else if (cell->tag != LP_TAG_CELL)
        status = kNoNode;
    else
        status = printElement(out, static_cast<const LpNode*>(cell->value));
    *length = out.length();
    return status;
}
