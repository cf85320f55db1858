/*
 * Writes compiled functions into a library as one sequential record each, and reads them back from
 * the current layout or older ones. smfuncwrite sizes the record, opens an entry for it and puts
 * header, variable entries, variable parts and code in that order. smlibreadfunction walks the
 * same order: it checks the header's sizes, has smfuncallocate make the memory, notes the marks of
 * the entries, then fills the extra area and the code. Revision 111 takes its own path through
 * smfuncoldread. Reads follow on from one another with no seeking, so the order of the calls is
 * the format itself.
 */
#include "sm/symfunc/sm_library.h"

#include "sm/misc/sm_report.h"
#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_values.h"

#include <cstdio>
#include <cstring>
#include <string>

// The on-file form of a compiled function: the 184-byte record (148 bytes in
// 32-bit files), the variable entries, each variable's name, bounds and
// data, and the code. Pointers travel as markers: 1 where one was set.

namespace {

// This bit is masked off a stored revision before it is compared, so 0x40071 counts as 113.
constexpr int32_t kRevisionIgnored = 0x40000;
// The most dimensions an ordinary bounds descriptor may state; 20 of them make 20 * 8 + 4 = 164
// bytes.
constexpr int32_t kMaxDims = 20;

uint64_t marker(const void* p)
{
    return p ? 1 : 0;
}

bool isString(const SmValue& v)
{
    return (v.dataType & SmTypeMask) == SmTypeString;
}

int32_t boundsBytes(const SmValue& v)
{
    int32_t n = 0;
    smsymboundssize(&v, &n);
    return n;
}

// The variable as it was compiled: a resolved function's GLOBAL and
// CLASSWIDE variables are bound afresh, and a STATIC one carries what its
// record holds.
struct VarParts {
    SmValue v;
    int32_t nameBytes;
    int32_t boundsBytes;
    int32_t dataBytes; // 0 when the data stays behind
};

// smfuncwrite calls this anew in each of its passes. The sizes must come out the same every time,
// because the first pass fixes the size of the library entry before anything is written.
VarParts partsOf(const SmFunction* f, int32_t k)
{
    VarParts p{};
    p.v = smlibcompiledform(f, f->variables ? f->variables[k] : nullptr);
    // The terminator is counted, so a name of two letters takes 3 bytes; readName refuses a name
    // without it.
    p.nameBytes = p.v.name ? static_cast<int32_t>(std::strlen(p.v.name)) + 1 : 0;
    p.boundsBytes = p.v.bounds ? boundsBytes(p.v) : 0;
    // The question is put with two flags instead of pointers so that the reader, which has only
    // markers at that point, can ask it in the same way and reach the same answer.
    if (smlibdatatravels(p.v, p.v.bounds != nullptr, p.v.data.pointer != nullptr))
        p.dataBytes = smsymdatasize(&p.v, nullptr);
    return p;
}

int32_t put(SmLibrary* l, const void* bytes, int32_t n)
{
    return smlibwrite(l, bytes, n);
}

int32_t putWord(SmLibrary* l, int32_t value)
{
    return smlibwrite(l, &value, 4);
}

void emptyFunction(SmFunction* f)
{
    // The counts go to zero along with the pointers, so a loop over varCount finds nothing to
    // follow. The name is left in place.
    smfuncfree(f);
    f->revision = 0;
    f->varCount = 0;
    f->codeSize = 0;
    f->extraSize = 0;
    f->flags = 0;
    f->variables = nullptr;
    f->code = nullptr;
    f->extraArea = nullptr;
}

// A record whose parts do not fit what it says of itself: refused as not found.
int32_t damaged(SmLibrary* l, SmFunction* f)
{
    smlibreportdamaged(l, f->name);
    emptyFunction(f);
    return -1;
}

// Places pieces in the extra area, refusing any that would run past it.
struct ExtraArea {
    char* at;
    int32_t used;
    int32_t room;

    char* take(int32_t bytes)
    {
        // The sum is made in 64 bits so that adding a large length to used cannot wrap past the
        // test. Each piece is charged its rounded size, and a refused piece leaves used as it was.
        const int64_t need = static_cast<int64_t>(used) + smroundup(bytes);
        if (bytes < 0 || need > room)
            return nullptr;
        char* p = at + used;
        used = static_cast<int32_t>(need);
        return p;
    }
};

// A length word, then that many bytes into the extra area.
char* readPiece(SmLibrary* l, ExtraArea& area, int32_t* length)
{
    // The length goes back to the caller, which must compare it with what the variable calls for:
    // readBounds with the dimension count, readData with smsymdatasize.
    if (smlibread(l, length, 4) != 0 || *length < 0)
        return nullptr;
    char* p = area.take(*length);
    if (!p || smlibread(l, p, *length) != 0)
        return nullptr;
    return p;
}

bool readName(SmLibrary* l, ExtraArea& area, SmValue* v)
{
    // A name's length word is present even when there is no name, and zero then stands for none;
    // absent bounds or data have no length word at all. The last byte must be the terminator,
    // since the name is later measured in place with strlen.
    int32_t length = 0;
    if (smlibread(l, &length, 4) != 0 || length < 0)
        return false;
    v->name = nullptr;
    if (length == 0)
        return true;
    char* p = area.take(length);
    if (!p || smlibread(l, p, length) != 0 || p[length - 1] != '\0')
        return false;
    v->name = p;
    return true;
}

bool readBounds(SmLibrary* l, ExtraArea& area, SmValue* v)
{
    int32_t length = 0;
    char* p = readPiece(l, area, &length);
    if (!p || length < 4)
        return false;
    auto* b = reinterpret_cast<int32_t*>(p);
    // A virtual array's count is 100000 plus its current dimensions, so 100002 is accepted with a
    // length of 36 and nothing else.
    if (b[0] >= SmVirtualDims) {
        if (length != SmVirtualBoundsBytes)
            return false;
    } else {
        // Two dimensions must come with 2 * 8 + 4 = 20 bytes. The count is limited before it is
        // multiplied, and the match with the length keeps the loop below inside the piece.
        if (b[0] < 0 || b[0] > kMaxDims || length != b[0] * 8 + 4)
            return false;
        // The low bound of dimension d is at 1 + 2d and the high one at 2 + 2d; equal bounds are a
        // valid single element.
        for (int32_t d = 0; d < b[0]; ++d)
            if (b[1 + 2 * d] > b[2 + 2 * d])
                return false;
    }
    v->bounds = b;
    return true;
}

bool readData(SmLibrary* l, ExtraArea& area, SmValue* v)
{
    // The expected size is worked out from v itself, so its type, stringMax and bounds must be in
    // place before this is called.
    int32_t length = 0;
    char* p = readPiece(l, area, &length);
    if (!p || length != smsymdatasize(v, nullptr))
        return false;
    v->data.pointer = p;
    return true;
}

// Only the classes a compiled function's own table holds, with a known type.
bool plausibleEntry(const SmValue& v)
{
    switch (v.storageClass) {
    case SmClassNone:
    case SmClassConstant:
    case SmClassGlobal:
    case SmClassClasswide:
    case SmClassStatic:
    case SmClassLocal:
    case SmClassFunctionName:
    case SmClassArgument:
    case SmClassInput: break;
    default: return false;
    }
    // The mask lets an unevaluated string through: 0x84 & 0x7F is 4, SmTypeString.
    return (v.dataType & SmTypeMask) <= SmTypeWidget && v.stringMax >= 0 && v.stringMax < (1 << 30);
}

// The entry of one variable in the form of its revision; the markers come
// back in the pointer fields (non-null where set, never to be followed).
int32_t readEntry(SmLibrary* l, int32_t revision, SmValue* v, bool* boundsMark, bool* dataMark)
{
    unsigned char e[SmVarEntryBytes] = {};
    const bool wide = (l->revision & SmLib64Bit) != 0;
    // Revision 111 has the short entry, 112 the long one in either word size, and 113 follows the
    // word size of the library.
    const int32_t bytes = revision == 111 || (revision == 113 && !wide) ? SmOldVarEntryBytes : SmVarEntryBytes;
    if (smlibread(l, e, bytes) != 0)
        return -1;
    auto i16 = [&](int at) { int16_t x; std::memcpy(&x, e + at, 2); return x; };
    auto i32 = [&](int at) { int32_t x; std::memcpy(&x, e + at, 4); return x; };
    auto i64 = [&](int at) { uint64_t x; std::memcpy(&x, e + at, 8); return x; };
    *v = SmValue{};
    v->slot = i16(0);
    v->storageClass = e[2];
    v->dataType = e[3];
    // Revision 111 keeps neither flags nor stringMax here. Its data mark says that an extension
    // follows the name, where smfuncoldread finds the rest.
    if (revision == 111) {
        std::memcpy(&v->data, e + 16, 8);
        *boundsMark = false;
        *dataMark = i64(16) != 0;
    } else if (bytes == SmOldVarEntryBytes) {
        v->flags = i16(8);
        v->stringMax = i32(12);
        *boundsMark = i32(16) != 0;
        // The 32-bit form has a four-byte data word; inline values share these bytes in the union.
        v->data.integer = i32(20);
        *dataMark = i32(20) != 0;
    } else {
        v->flags = i16(16);
        // Revision 112 held stringMax in 16 bits directly after the flags; 113 has 32 bits at
        // offset 20.
        v->stringMax = revision == 112 ? i16(18) : i32(20);
        *boundsMark = i64(24) != 0;
        std::memcpy(&v->data, e + 32, 8);
        *dataMark = i64(32) != 0;
    }
    return 0;
}

// Sizes of the record checked against its stored size before anything is allocated.
bool plausibleRecord(const SmLibrary* l, const SmFunction* f, int32_t entryBytes)
{
    // A record size of zero or less sets no tighter limit than INT32_MAX. The count is widened
    // before it is multiplied, so 60,000,000 entries of 40 bytes give 2,400,000,000 and are
    // refused instead of wrapping.
    const int64_t room = l->recordSize > 0 ? l->recordSize : INT32_MAX;
    return f->varCount >= 0 && f->codeSize >= 0 && f->extraSize >= 0 && f->staticSize >= 0 &&
           f->dynamicSize >= 0 && f->classwideSize >= 0 && f->controlBlocks >= 0 &&
           SmRecordBytes + static_cast<int64_t>(f->varCount) * entryBytes + f->codeSize <= room &&
           f->extraSize <= room;
}

// What the variables of one storage class take at run time, as the storage
// routines lay it out: a record, bounds and data for STATIC and CLASSWIDE
// variables, the data alone for locals.
int64_t storageNeed(const SmFunction* f, uint8_t cls)
{
    // Bounds and stringMax must already be read, as the sizes come from them. The total is kept in
    // 64 bits so that several large arrays cannot wrap it.
    int64_t need = 0;
    for (int32_t k = 0; k < f->varCount; ++k) {
        const SmValue* v = f->variables[k];
        if (v->storageClass != cls)
            continue;
        if (cls != SmClassLocal)
            need += static_cast<int64_t>(sizeof(SmValue)) + smroundup(boundsBytes(*v));
        // A virtual array's data is left out of the sum, while its descriptor still counts for
        // STATIC and CLASSWIDE. Other outside data is rounded up to a multiple of four, so 10
        // bytes count as 12.
        const bool virtualArray = v->bounds && v->bounds[0] >= SmVirtualDims;
        if (smsymdataoutside(v) && !virtualArray)
            need += (smsymdatabytes(v) + 3) & ~int64_t{3};
    }
    return need;
}

// The storage sizes a record states are what its variables take, never more
// (a larger size would only make the first call allocate it), and no class
// of storage passes what 32-bit sizes hold.
bool storageAgrees(const SmFunction* f)
{
    const struct {
        uint8_t cls;
        int32_t stated;
    } kinds[] = {{SmClassStatic, f->staticSize}, {SmClassLocal, f->dynamicSize}, {SmClassClasswide, f->classwideSize}};
    for (const auto& k : kinds) {
        // With a need of 80, a stated 100 is refused and a stated 60 passes.
        const int64_t need = storageNeed(f, k.cls);
        if (need > SmMostDataBytes || k.stated > need)
            return false;
    }
    return true;
}

bool readCode(SmLibrary* l, SmFunction* f)
{
    return f->codeSize == 0 || smlibread(l, f->code, f->codeSize) == 0;
}

} // namespace

extern "C" {

int32_t smfuncwrite(SmLibrary* l, SmFunction* f)
{
    // The library entry needs its full size up front, so this pass adds up what the later ones
    // write. One variable with a one-letter name, no bounds or data, and 10 bytes of code give 184
    // + 40 + 10 + 4 + 2 = 240.
    int64_t size = SmRecordBytes + static_cast<int64_t>(f->varCount) * SmVarEntryBytes + f->codeSize;
    for (int32_t k = 0; k < f->varCount; ++k) {
        const VarParts p = partsOf(f, k);
        size += 4 + p.nameBytes;
        if (p.v.bounds)
            size += 4 + p.boundsBytes;
        if (p.dataBytes > 0)
            size += 4 + p.dataBytes;
    }
    // The entry size is a 32-bit number, so a larger total is turned away before the library is
    // touched.
    if (size > INT32_MAX)
        return 7000055;
    if (const int32_t status = smlibputentry(l, f->name, 0, nullptr, static_cast<int32_t>(size)))
        return status;

    // The marks go into a copy, because f must keep its real pointers for the passes below.
    SmFunction head = *f;
    // Overwrites all eight bytes of a pointer field with 0 or 1, so no memory address reaches the
    // file.
    auto mark = [](auto& field) {
        const uint64_t m = marker(field);
        std::memcpy(&field, &m, sizeof m);
    };
    mark(head.variables);
    mark(head.code);
    mark(head.dynamicStorage);
    mark(head.reserved);
    mark(head.extraArea);
    mark(head.reserved2);
    put(l, &head, SmRecordBytes);
    // All entries go before the first name, because the reader collects the marks of every
    // variable before it reads any parts.
    for (int32_t k = 0; k < f->varCount; ++k) {
        const VarParts p = partsOf(f, k);
        SmValue e = p.v;
        mark(e.name);
        mark(e.bounds);
        // Data that stays behind is not marked: its word is written as it stands, which is how an
        // inline value travels.
        if (p.dataBytes > 0)
            mark(e.data.pointer);
        put(l, &e, SmVarEntryBytes);
    }
    for (int32_t k = 0; k < f->varCount; ++k) {
        const VarParts p = partsOf(f, k);
        // The name's length is written even when it is 0. Bounds and data get a length word only
        // when present, which the reader learns from the marks in the entry.
        putWord(l, p.nameBytes);
        put(l, p.v.name, p.nameBytes);
        if (p.v.bounds) {
            putWord(l, p.boundsBytes);
            put(l, p.v.bounds, p.boundsBytes);
        }
        if (p.dataBytes > 0) {
            putWord(l, p.dataBytes);
            put(l, p.v.data.pointer, p.dataBytes);
        }
    }
    if (f->codeSize > 0)
        put(l, f->code, f->codeSize);
    return smlibsync(l);
}

int32_t smlibreadheader(SmLibrary* l, SmFunction* f)
{
    *f = SmFunction{};
    if (l->revision & SmLib64Bit) {
        if (smlibread(l, f, SmRecordBytes) != 0)
            return -1;
    } else {
        unsigned char r[SmOldRecordBytes];
        if (smlibread(l, r, SmOldRecordBytes) != 0)
            return -1;
        auto i32 = [&](int at) { int32_t x; std::memcpy(&x, r + at, 4); return x; };
        std::memcpy(f->name, r, 80); // name and stamp
        f->revision = i32(80);
        f->varCount = i32(84);
        f->codeSize = i32(88);
        f->staticSize = i32(92);
        f->dynamicSize = i32(96);
        // The offsets skipped on the way, 100 and 108 to 120, are the four-byte pointer markers of
        // the 32-bit record; nothing here needs them.
        f->extraSize = i32(104);
        f->flags = i32(124);
        f->lineWord = i32(128);
        f->codeOffset = i32(132);
        f->controlBlocks = i32(136);
        f->classwideSize = i32(140);
    }
    // Markers are never followed.
    f->variables = nullptr;
    f->code = nullptr;
    f->dynamicStorage = nullptr;
    f->reserved = nullptr;
    f->extraArea = nullptr;
    f->reserved2 = nullptr;
    // A stored name may fill all 64 bytes, so the last one is given up to make it a C string.
    f->name[SmFunctionNameBytes - 1] = '\0';
    return 0;
}

int32_t smlibreadvarentry(SmLibrary* l, SmValue* v)
{
    bool boundsMark = false, dataMark = false;
    // The entry is taken in the revision 113 layout without looking at a header, so the caller
    // must know that the record is of that revision. The data word stays as read and may be a
    // marker too.
    if (readEntry(l, 113, v, &boundsMark, &dataMark) != 0)
        return -1;
    // The bounds field keeps its marker for the caller to test, never to follow.
    v->name = nullptr;
    v->bounds = boundsMark ? reinterpret_cast<int32_t*>(uintptr_t{1}) : nullptr;
    return 0;
}

int32_t smfuncoldread(SmLibrary* l, SmFunction* f)
{
    // Expects f to hold a header just read and the library to stand at the first variable entry.
    const int32_t revision = f->revision & ~kRevisionIgnored;
    if (revision != 111) {
        smprintmessage(("Bad revision " + std::to_string(revision) + " for library function").c_str());
        emptyFunction(f);
        return -1;
    }
    if (!plausibleRecord(l, f, SmOldVarEntryBytes))
        return damaged(l, f);
    // Cleared for the same reason as in smlibreadfunction: a stored SmFuncGlobal would leave
    // variables null.
    f->flags = 0;
    if (smfuncallocate(f) != 0) {
        emptyFunction(f);
        return -1;
    }
    // The marks are kept aside because the data word of an entry is replaced once its extension is
    // read.
    std::string marks(static_cast<size_t>(f->varCount), '\0');
    for (int32_t k = 0; k < f->varCount; ++k) {
        bool boundsMark = false, dataMark = false;
        if (readEntry(l, 111, f->variables[k], &boundsMark, &dataMark) != 0 || !plausibleEntry(*f->variables[k]))
            return damaged(l, f);
        marks[static_cast<size_t>(k)] = dataMark ? 1 : 0;
    }
    ExtraArea area{f->extraArea, 0, smroundup(f->extraSize)};
    int32_t extensions = 0;
    for (int32_t k = 0; k < f->varCount; ++k) {
        SmValue* v = f->variables[k];
        if (!readName(l, area, v))
            return damaged(l, f);
        // The stated sizes grow by 16 for each such variable, so three STATIC ones add 48, before
        // storageAgrees compares them with a need based on 40-byte records.
        if (v->storageClass == SmClassStatic)
            f->staticSize += 16;
        if (v->storageClass == SmClassClasswide)
            f->classwideSize += 16;
        bool boundsMark = false;
        bool dataMark = marks[static_cast<size_t>(k)] != 0;
        // The extension holds a bounds mark at 0, stringMax at 8 and the real data word at 16. Its
        // data word decides whether data follows, so dataMark is set anew; a variable without an
        // extension has no bounds.
        if (dataMark) {
            unsigned char x[24];
            if (smlibread(l, x, 24) != 0)
                return damaged(l, f);
            uint64_t b = 0;
            std::memcpy(&b, x, 8);
            std::memcpy(&v->stringMax, x + 8, 4);
            std::memcpy(&v->data, x + 16, 8);
            boundsMark = b != 0;
            dataMark = v->data.pointer != nullptr;
            ++extensions;
            // Checked a second time because stringMax has only now been read.
            if (!plausibleEntry(*v))
                return damaged(l, f);
        }
        if (boundsMark && !readBounds(l, area, v))
            return damaged(l, f);
        const bool string = isString(*v);
        // A constant that is both a string and an array matches the first two cases, so two pieces
        // are read and v->data ends up at the second.
        const bool blocks[] = {v->storageClass == SmClassConstant && string && dataMark,
                               v->storageClass == SmClassConstant && v->bounds && dataMark,
                               v->storageClass == SmClassStatic && dataMark && (v->bounds || string)};
        for (bool block : blocks)
            if (block && !readData(l, area, v))
                return damaged(l, f);
    }
    // The stored size counts 24 bytes for every extension, none of which goes into the extra area:
    // 100 with two extensions leaves 52. A mismatch is reported but does not refuse the function.
    const int64_t reduced = static_cast<int64_t>(f->extraSize) - 24 * extensions;
    if (area.used != reduced)
        smlibreportextra(f, area.at, area.used, f->extraSize);
    else
        f->extraSize = static_cast<int32_t>(reduced);
    if (!storageAgrees(f) || !readCode(l, f))
        return damaged(l, f);
    f->flags = SmFuncSaved;
    return 0;
}

int32_t smlibreadfunction(SmLibrary* l, SmFunction* f)
{
    if (smlibreadheader(l, f) != 0)
        return damaged(l, f);
    const int32_t revision = f->revision & ~kRevisionIgnored;
    // Every other revision goes to smfuncoldread, which turns away all but 111.
    if (revision != 112 && revision != 113)
        return smfuncoldread(l, f) == 0 ? 0 : -1;
    // This must choose the same entry size as readEntry, or the size check would measure another
    // layout.
    const bool wide = revision == 112 || (l->revision & SmLib64Bit);
    if (!plausibleRecord(l, f, wide ? SmVarEntryBytes : SmOldVarEntryBytes))
        return damaged(l, f);
    // Must come before smfuncallocate, which makes no variable table when SmFuncGlobal is set, and
    // the loops below write through variables.
    f->flags = 0;
    if (smfuncallocate(f) != 0) {
        emptyFunction(f);
        return -1;
    }
    // Two bytes per variable, the bounds mark at 2k and the data mark at 2k + 1, held until the
    // parts are read.
    std::string marks(static_cast<size_t>(f->varCount) * 2, '\0');
    for (int32_t k = 0; k < f->varCount; ++k) {
        bool boundsMark = false, dataMark = false;
        SmValue* v = f->variables[k];
        if (readEntry(l, revision, v, &boundsMark, &dataMark) != 0 || !plausibleEntry(*v))
            return damaged(l, f);
        marks[2 * static_cast<size_t>(k)] = boundsMark;
        marks[2 * static_cast<size_t>(k) + 1] = dataMark;
    }
    ExtraArea area{f->extraArea, 0, smroundup(f->extraSize)};
    for (int32_t k = 0; k < f->varCount; ++k) {
        SmValue* v = f->variables[k];
        const bool boundsMark = marks[2 * static_cast<size_t>(k)] != 0;
        const bool dataMark = marks[2 * static_cast<size_t>(k) + 1] != 0;
        if (!readName(l, area, v) || (boundsMark && !readBounds(l, area, v)))
            return damaged(l, f);
        // Any other data word is an inline value, an offset or a slot.
        if (smlibdatatravels(*v, boundsMark, dataMark) && !readData(l, area, v))
            return damaged(l, f);
        v->flags &= ~SmFlagJournaled;
    }
    // Running past the area has already been refused by take, so a difference here is only
    // reported and the stated size stays.
    if (area.used != f->extraSize)
        smlibreportextra(f, area.at, area.used, f->extraSize);
    // The storage check has to wait until all bounds are known, and the code is read only if it
    // passes.
    if (!storageAgrees(f) || !readCode(l, f))
        return damaged(l, f);
    // The stored flags are dropped. SmFuncSaved lets smfuncmakeroom evict the function without
    // writing it to the temporary library first.
    f->flags = SmFuncSaved;
    return 0;
}

void smlibreportdamaged(const SmLibrary* l, const char* function)
{
    std::string text = l->fileName;
    // A null or empty name leaves the file name alone in the message; strnlen keeps the read
    // within the name field.
    if (function && function[0])
        text += ", function " + std::string(function, strnlen(function, SmFunctionNameBytes));
    smerrorstring(203, 7000055, 0, text.c_str());
}

} // extern "C"

void smlibreportextra(const SmFunction* f, const char* start, int32_t used, int32_t stated)
{
    smerrorname(203, 7000050, std::string(f->name, strnlen(f->name, sizeof f->name)).c_str());
    char text[128];
    // All four numbers are hexadecimal, so 32 bytes used print as o-e=20; the two addresses, end
    // and start of the used part, are cut to their low 32 bits.
    std::snprintf(text, sizeof text, "more=%x omore=%x o-e=%x len=%x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(start + used)),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(start)), static_cast<unsigned>(used),
                  static_cast<unsigned>(stated));
    smerrorcontinue(text);
}
