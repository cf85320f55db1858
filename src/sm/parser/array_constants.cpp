/*
 * Parses a bracketed array constant and turns it into a constant symbol. smprsexpr03 counts the
 * opening brackets to fix the number of dimensions, then gathers literals in Elements while
 * checking that the rows have equal lengths. Elements settles on one kind for the whole array and
 * packs the values into bytes, which smprsconstdcl copies into the data block of a new symbol. The
 * result is the symbol's slot, or -1 on failure.
 */
#include "sm/parser/sm_parse.h"

#include "sm/misc/sm_report.h"
#include "sm/parser/sm_emit.h"
#include "sm/parser/sm_input.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_symtab.h"
#include "sm/symfunc/sm_values.h"

#include <cstring>
#include <string>
#include <vector>

// Array constants: "[" ... "]" of literal elements, one "[" per dimension,
// become unnamed constant symbols whose data the compiler fills.

namespace {

// These values are compared with what smprsconstget returns and are passed to smprsnewdcl as the
// symbol's type, so they must agree with both.
enum Kind : int32_t { kNone = 0, kInteger = 1, kReal = 2, kLogical = 3, kString = 4 };

struct Elements {
    int32_t kind = kNone;
    std::vector<int32_t> integers; // INTEGER and LOGICAL values
    std::vector<float> reals;
    std::vector<std::string> strings;
    size_t longest = 0;

    size_t count() const
    {
        return kind == kReal ? reals.size() : kind == kString ? strings.size() : integers.size();
    }

    // Takes the newest recorded constant; false for a kind that does not mix.
    bool add(int32_t constant)
    {
        switch (constant) {
        case kInteger:
            // Integers and reals mix, with reals winning: an integer arriving after a real is
            // converted here, and the first real converts the integers gathered so far. "[1, 2.5]"
            // ends up as the reals 1.0 and 2.5.
            if (kind == kReal) {
                reals.push_back(static_cast<float>(smprsconstint()));
                return true;
            }
            if (kind != kNone && kind != kInteger)
                return false;
            kind = kInteger;
            integers.push_back(smprsconstint());
            return true;
        case kReal:
            if (kind == kInteger) {
                for (int32_t v : integers)
                    reals.push_back(static_cast<float>(v));
                integers.clear();
            } else if (kind != kNone && kind != kReal) {
                return false;
            }
            kind = kReal;
            reals.push_back(smprsconstreal());
            return true;
        case kLogical:
            if (kind != kNone && kind != kLogical)
                return false;
            kind = kLogical;
            integers.push_back(smprsconstlog() ? 1 : 0);
            return true;
        case kString:
            if (kind != kNone && kind != kString)
                return false;
            kind = kString;
            strings.emplace_back(smprsconststring());
            if (strings.back().size() > longest)
                longest = strings.back().size();
            return true;
        default: return false;
        }
    }

    // Strings lie in fixed slots of the longest length + 1.
    std::vector<uint8_t> data() const
    {
        std::vector<uint8_t> out;
        if (kind == kString) {
            // The zero fill supplies terminators and padding: "ab" and "cde" take two slots of 4
            // bytes, 8 in all.
            out.assign(strings.size() * (longest + 1), 0);
            for (size_t k = 0; k < strings.size(); ++k)
                std::memcpy(out.data() + k * (longest + 1), strings[k].data(), strings[k].size());
        } else if (kind == kReal) {
            out.resize(reals.size() * 4);
            std::memcpy(out.data(), reals.data(), out.size());
        } else {
            out.resize(integers.size() * 4);
            std::memcpy(out.data(), integers.data(), out.size());
        }
        return out;
    }
};

int32_t malformed()
{
    // Reports only while no compile error has been counted, so a failure inside an element is not
    // followed by a second message.
    if (smstate().report.compileErrors == 0)
        smerrorvoid(4, 7000007);
    return -1;
}

// Whether the code from start on is exactly one recorded constant.
bool oneConstantFrom(int32_t start)
{
    const SmCodeRing& ring = smstate().code.ring;
    // The newest code entry must begin where the element began; an element that left further
    // entries behind it is refused.
    return ring.count > 0 && ring.offsets[ring.count - 1] == start && smprsconstget() > 0;
}

} // namespace

extern "C" {

// Must be entered on a "[" token; on success the current token is the one after the closing "]".
// For "[[1, 2][3, 4]]" dims is 2, the first inner "]" sets extent[1] to 2, the second row is
// checked against it, and the outer "]" sets extent[0] to 2.
int32_t smprsexpr03(void)
{
    int32_t dims = 0;
    while (smtokis('[')) {
        ++dims;
        smtokenget();
    }
    if (dims > SmMaxConstantDims)
        return malformed();
    int32_t extent[SmMaxConstantDims] = {};
    int32_t count[SmMaxConstantDims] = {};
    // Number of dimensions currently open; open - 1 is the one being counted.
    int32_t open = dims;
    Elements elements;
    for (;;) {
        if (smtokisend() || smprsstopped())
            return malformed();
        if (smtokis(']')) {
            const int32_t d = open - 1;
            // An extent of 0 means not yet known, so the first row closed sets the length that
            // later rows must match. Empty rows are refused, which keeps 0 free for that meaning.
            if (count[d] == 0 || (extent[d] != 0 && count[d] != extent[d]))
                return malformed();
            extent[d] = count[d];
            --open;
            smtokenget();
            if (open == 0)
                break;
            // The row just closed counts as one item of the dimension around it.
            if (++count[open - 1] > extent[open - 1] && extent[open - 1] != 0)
                return malformed();
            if (smtokis(']'))
                continue;
            // The next row opens its dimensions again, side by side with the last.
            while (open < dims) {
                if (!smtokis('['))
                    return malformed();
                count[open++] = 0;
                smtokenget();
            }
            continue;
        }
        if (smtokis(',')) {
            smtokenget();
            continue;
        }
        // The depth was fixed by the leading brackets, so no deeper level may open among the
        // elements.
        if (smtokis('['))
            return malformed();
        const int32_t start = smprscodeoffset();
        smprsexpr70();
        if (smprsstopped())
            return malformed();
        if (!oneConstantFrom(start) || !elements.add(smprsconstget()))
            return malformed();
        // Has to follow add(), which reads the newest recorded constant.
        smprsconstdrop();
        const int32_t d = open - 1;
        if (++count[d] > extent[d] && extent[d] != 0)
            return malformed();
    }
    const std::vector<uint8_t> data = elements.data();
    return smprsconstdcl(elements.kind, static_cast<int32_t>(elements.longest), dims, extent, data.data(),
                         static_cast<int32_t>(data.size()));
}

// Creates the symbol first because its data size is computed from the declaration. longest matters
// only for strings.
int32_t smprsconstdcl(int32_t kind, int32_t longest, int32_t dims, const int32_t* extents, const void* data,
                      int32_t bytes)
{
    const int32_t slot = smprsnewdcl(nullptr, SmClassConstant, kind, kind == kString ? longest : 0,
                                     SmFlagReferenced, dims, nullptr, extents);
    if (slot < 0)
        return -1;
    SmValue* v = smstabgetentry(slot);
    int32_t allocated = 0;
    const int32_t size = smsymdatasize(v, &allocated);
    void* block = smvaluedataalloc(size, false, 6);
    if (!block) {
        // Without its data block the new symbol is of no use, so it is removed before failing.
        smprsdeletedcl(slot);
        return -1;
    }
    // Copies no more than the smaller of the two sizes, so neither the source nor the block is
    // overrun.
    if (data && bytes > 0)
        std::memcpy(block, data, static_cast<size_t>(bytes < size ? bytes : size));
    v->data.pointer = block;
    if (smstate().symbols.mode == 0)
        smstate().symbols.compileRecord.extraSize += smroundup(size);
    smstabsetscope(slot);
    return slot;
}

} // extern "C"
