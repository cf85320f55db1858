/*
 * Reads and writes two kinds of file through one SmLibrary record, which holds the stream, the
 * header words and the state of the current record. A library has a directory of slots, each a
 * name and a {position, size} pair, while an object file is a forward chain of {next, size}
 * entries. To write a record, smlibputentry chooses its place, smlibwrite adds the bytes and
 * smlibsync then makes it findable. To read one, smlibloaddirectory or smlibfind gives a slot or
 * position, smlibseekfunction moves there and sets the limit, and smlibread stays inside it. An
 * in-memory name index speeds up lookups and outlives smlibclose, but smlibrelease drops it.
 */
#include "sm/symfunc/sm_library.h"

#include "sm/misc/sm_report.h"
#include "sm/parser/sm_input.h"
#include "sm/sm_state.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/hash/hash_table.h"
#include "utilities/io/file_names.h"
#include "utilities/io/stream/block_stream.h"
#include "utilities/memory/tracked_alloc.h"

#include <cstdio>
#include <cstring>
#include <string>

// Libraries and object files: creating, opening and closing them, their
// directories and entry chains, and placing and finishing records. Every
// length and link read from a file is checked against the file before it is
// followed, so a damaged file is refused rather than overrun or looped on.

namespace {

constexpr int32_t kApplication = 16;
constexpr int32_t kIoFailed = 7000055;
constexpr int32_t kDirectory = 20;      // position of a library's directory
constexpr int32_t kFirstEntry = 12;     // position of an object file's first entry
// A slot is its name plus two 4-byte words, the record's position and size. The names of a block
// are stored together ahead of its pairs, so this is a size for totals, not the distance from one
// name to the next.
constexpr int32_t kSlotBytes = SmLibNameBytes + 8;
constexpr int32_t kTailRoom = 400;      // a chunk this much larger keeps its place
constexpr int32_t kBuckets[] = {37, 97, 307, 577, 907, 2003, 5003, 7019, 9007, 12791, 15017};

SmLibraryState& libs()
{
    return smstate().libraries;
}

bool isOpen(const SmLibrary* l)
{
    return (l->flags & SmLibOpen) != 0;
}

// Depends on the revision word, which markClosed sets to -1, so the answer means something only
// while the library is open.
bool isObject(const SmLibrary* l)
{
    return (l->revision & ~SmLib64Bit) == SmObjRevision;
}

void ioFailed(const SmLibrary* l, int32_t status)
{
    smerrorstring(203, kIoFailed, status, l->fileName);
}

// The data length of the library's stream: no position read from the file
// may lie beyond it.
int32_t limitOf(const SmLibrary* l)
{
    int32_t length = 0;
    stmlength(l->stream, &length, nullptr);
    return length;
}

bool within(const SmLibrary* l, int64_t position, int64_t bytes)
{
    // The sum is made in 64 bits because both numbers can come from the file: position 2147483000
    // plus 1000 bytes would wrap negative in 32 bits and pass the test.
    return position >= 0 && bytes >= 0 && position + bytes <= limitOf(l);
}

int32_t seek(SmLibrary* l, int32_t position)
{
    const int32_t status = stmsetpos(l->stream, position);
    if (status != 0)
        ioFailed(l, status);
    return status;
}

// Stream transfers outside any record's count.
int32_t readAt(SmLibrary* l, int32_t position, void* out, int32_t bytes)
{
    int32_t status = stmsetpos(l->stream, position);
    if (status == 0)
        status = stmreadtext(l->stream, bytes, out);
    if (status != 0)
        ioFailed(l, status);
    return status;
}

int32_t writeAt(SmLibrary* l, int32_t position, const void* in, int32_t bytes)
{
    int32_t status = stmsetpos(l->stream, position);
    if (status == 0)
        status = stmwritetext(l->stream, bytes, in);
    if (status != 0)
        ioFailed(l, status);
    return status;
}

int32_t writeWord(SmLibrary* l, int32_t position, int32_t value)
{
    return writeAt(l, position, &value, 4);
}

void lowerName(char (&out)[SmLibNameBytes], const char* name)
{
    // Key names go to the file as the full field, so the bytes after the name are zeroed. The last
    // byte is kept zero as well, since smlibhash and smlibcompare run to the terminator. A null
    // name becomes the empty one.
    std::memset(out, 0, sizeof out);
    stringnlower(out, name ? name : "", SmLibNameBytes - 1);
    out[SmLibNameBytes - 1] = '\0';
}

bool sameName(const char* stored, const char* key)
{
    return stringncmpnocase(stored, key, SmLibNameBytes) == 0;
}

// A free slot is one whose name field is zero in every byte, which is what smlibwriteslots and
// smlibdelete write.
bool emptyName(const char* stored)
{
    for (int32_t k = 0; k < SmLibNameBytes; ++k)
        if (stored[k] != '\0')
            return false;
    return true;
}

// One directory block of a chained directory, checked against the file.
struct DirBlock {
    int32_t position;
    int32_t next;
    int32_t count;
};

int32_t readBlock(SmLibrary* l, int32_t position, DirBlock* b)
{
    int32_t words[2] = {};
    if (!within(l, position, 8) || readAt(l, position, words, 8) != 0)
        return -1;
    b->position = position;
    b->next = words[0];
    b->count = words[1];
    // Blocks follow one another towards the end of the file, each after
    // the one before it ends: no slot is in two blocks.
    const int64_t end = position + 8 + static_cast<int64_t>(b->count) * kSlotBytes;
    // A next of 0 ends the chain, and no block can start there because the header does. Any other
    // next must lie at or past this block's end, so a walk always moves forward and must finish.
    if (b->count < 0 || !within(l, position + 8, static_cast<int64_t>(b->count) * kSlotBytes) ||
        (b->next != 0 && b->next < end))
        return -1;
    return 0;
}

// Position of a slot's name (nameFlag 1) or its pair, or -1.
int32_t entryPosition(SmLibrary* l, int32_t slot, int32_t nameFlag)
{
    if (slot < 0)
        return -1;
    // A fixed directory is one table with no block head: all names, then all pairs. With 512
    // slots, the pair of slot 3 is at 20 + 512 * SmLibNameBytes + 24.
    if (l->fixedSize > 0) {
        if (slot >= l->fixedSize)
            return -1;
        return nameFlag ? kDirectory + slot * SmLibNameBytes
                        : kDirectory + l->fixedSize * SmLibNameBytes + slot * 8;
    }
    DirBlock b{};
    // From the block last found when the slot is not before it.
    int32_t at = kDirectory, first = 0;
    // Going through the slots in rising order would otherwise reread the chain from its start for
    // each slot. The remembered block serves only slots at or after its first one, because links
    // lead forward only.
    if (l->blockAt > 0 && slot >= l->blockFirst) {
        at = l->blockAt;
        first = l->blockFirst;
    }
    // From here slot counts from the start of the current block, and first is the number of slots
    // before it. With blocks of 100 and 50 slots, slot 120 passes the first block and becomes slot
    // 20 of the second, with first at 100.
    for (slot -= first;;) {
        if (readBlock(l, at, &b) != 0)
            return -1;
        if (slot < b.count) {
            l->blockAt = at;
            l->blockFirst = first;
            return nameFlag ? at + 8 + slot * SmLibNameBytes : at + 8 + b.count * SmLibNameBytes + slot * 8;
        }
        slot -= b.count;
        first += b.count;
        if (b.next == 0)
            return -1;
        at = b.next;
    }
}

int32_t readName(SmLibrary* l, int32_t slot, char (&name)[SmLibNameBytes])
{
    const int32_t at = entryPosition(l, slot, 1);
    if (at < 0 || readAt(l, at, name, SmLibNameBytes) != 0)
        return -1;
    return 0;
}

int32_t readPair(SmLibrary* l, int32_t slot, int32_t (&pair)[2])
{
    const int32_t at = entryPosition(l, slot, 0);
    if (at < 0 || readAt(l, at, pair, 8) != 0)
        return -1;
    return 0;
}

// An object entry {next, size} at position, checked: the chain only moves
// forward and stays inside the file.
int32_t readObjectEntry(SmLibrary* l, int32_t position, int32_t* next, int32_t* size)
{
    int32_t words[2] = {};
    // Only the next word is read at first, because the chain ends in a single zero word that may
    // be the last 4 bytes of the file. The size word exists only when next is not 0.
    if (!within(l, position, 4) || readAt(l, position, words, 4) != 0)
        return -1;
    *next = words[0];
    *size = 0;
    if (*next == 0)
        return 0;
    if (readAt(l, position + 4, words + 1, 4) != 0)
        return -1;
    *size = words[1];
    // Entries lie back to back, so next must equal position + 8 + size: an entry at 12 with 100
    // bytes must link to 120. As size cannot be negative, each step goes forward by at least 8.
    if (*size < 0 || static_cast<int64_t>(position) + 8 + *size != *next || !within(l, *next, 4))
        return -1;
    return 0;
}

// Each step multiplies by the character and adds 1, so "ab" gives 1 and then 1 * 98 + 1 = 99. The
// mask keeps the result from being negative. Lookups ignore case only because nodes and keys have
// both been through lowerName first.
int32_t smlibhash(const void* record)
{
    uint32_t h = 0;
    for (const char* p = static_cast<const SmLibHashNode*>(record)->name; *p; ++p)
        h = h * static_cast<unsigned char>(*p) + 1;
    return static_cast<int32_t>(h & 0x7fffffff);
}

int32_t smlibcompare(const void* a, const void* b)
{
    return std::strcmp(static_cast<const SmLibHashNode*>(a)->name, static_cast<const SmLibHashNode*>(b)->name);
}

void freeIndex(SmLibrary* l)
{
    if (!l->index)
        return;
    // The index owns its nodes, which buildIndex allocated one by one, so they are freed one by
    // one before the table goes.
    HashCursor cursor{};
    while (void* node = hashiterate(l->index, &cursor))
        MemFree(kApplication, node, __FILE__, __LINE__);
    hashdestroy(l->index);
    l->index = nullptr;
}

int32_t bucketsFor(int32_t slots)
{
    // Takes the first size that is not below the slot count, so 38 slots get 97 buckets. Beyond
    // the largest entry the table stays at 15017.
    for (int32_t b : kBuckets)
        if (b >= slots)
            return b;
    return kBuckets[sizeof kBuckets / sizeof kBuckets[0] - 1];
}

bool buildIndex(SmLibrary* l)
{
    // The library must be open here, since the names are read from its file. False means the
    // directory could not be counted or the table not created. A name that cannot be read ends the
    // loop, and the index keeps the slots gathered up to then.
    const int32_t slots = smlibslots(l);
    if (slots < 0)
        return false;
    l->index = hashcreate(smlibhash, smlibcompare, bucketsFor(slots), 0, "sm_lib");
    if (!l->index)
        return false;
    for (int32_t slot = 0; slot < slots; ++slot) {
        char name[SmLibNameBytes];
        if (readName(l, slot, name) != 0)
            break;
        if (emptyName(name))
            continue;
        auto* node = static_cast<SmLibHashNode*>(MemAlloc(kApplication, sizeof(SmLibHashNode), __FILE__, __LINE__));
        if (!node) {
            smerrorvoid(203, 7000065);
            break;
        }
        lowerName(node->name, name);
        node->slot = slot;
        if (hashinsert(l->index, node) != 0)
            MemFree(kApplication, node, __FILE__, __LINE__); // the first of two equal names stands
    }
    return true;
}

// Stores a resolved name back into the record; false when it does not fit.
bool storeName(SmLibrary* l, const char* name)
{
    const size_t n = std::strlen(name);
    // The terminator needs a byte too, so a name exactly as long as the field is refused. Nothing
    // is copied in that case, and the old name stays.
    if (n >= sizeof l->fileName)
        return false;
    std::memmove(l->fileName, name, n + 1);
    return true;
}

bool hasExtension(const char* name)
{
    const char* slash = std::strrchr(name, '/');
    const char* dot = std::strrchr(name, '.');
    // A dot counts only after the last slash: "a/b.c" has an extension, "a.b/c" has none.
    return dot && (!slash || dot > slash);
}

void markClosed(SmLibrary* l)
{
    // The name index is left alone on purpose, so lookups can go on using it after the stream is
    // closed. The remembered block is forgotten, because the directory may have grown or changed
    // by the next open.
    l->flags &= ~SmLibOpen;
    l->stream = -1;
    l->currentEntry = -1;
    l->bytesWritten = -1;
    l->revision = -1;
    l->recordSize = 0;
    l->blockAt = 0;
    l->blockFirst = 0;
}

int32_t closeStream(SmLibrary* l)
{
    const int32_t status = stmclose(l->stream, "");
    if (status != 0)
        smerrorname(203, 7000053, l->fileName);
    // The library counts as closed even when stmclose reports a failure, so the old stream number
    // is not used again.
    markClosed(l);
    return status;
}

// Checks the header words of an opened library against its file: 0 or 7000062.
int32_t checkHeader(SmLibrary* l, int32_t type)
{
    const int32_t proper = l->revision & ~SmLib64Bit;
    if (type == SmObjStreamType)
        return proper == SmObjRevision && within(l, 0, l->endPosition) && l->endPosition >= kFirstEntry ? 0 : 7000062;
    // The revision is compared without its 64-bit flag. A fixedSize of 0 means a chained
    // directory, whose blocks readBlock checks as they are reached, and a freeList of 0 means
    // there are no free chunks.
    if (l->nameWidth > SmLibNameBytes || proper < 777 || proper > SmLibRevision)
        return 7000062;
    if (l->fixedSize < 0 || !within(l, kDirectory, static_cast<int64_t>(l->fixedSize) * kSlotBytes) ||
        !within(l, 0, l->endPosition) || (l->freeList != 0 && !within(l, l->freeList, 8)))
        return 7000062;
    return 0;
}

} // namespace

extern "C" {

int32_t smlibwrite(SmLibrary* l, const void* bytes, int32_t count)
{
    const int32_t status = stmwritetext(l->stream, count, bytes);
    if (status != 0)
        ioFailed(l, status);
    else
        l->bytesWritten += count;
    return status;
}

int32_t smlibread(SmLibrary* l, void* bytes, int32_t count)
{
    // A recordSize of 0 means no limit is set. Otherwise, with a 100-byte record and 96 bytes
    // already read, asking for 8 more is refused before the stream is touched. The sum is 64-bit
    // so that a huge count cannot wrap past the test.
    if (count < 0 || (l->recordSize > 0 && static_cast<int64_t>(l->bytesWritten) + count > l->recordSize)) {
        // A length that reaches beyond its record.
        smerrorstring(203, kIoFailed, 0, l->fileName);
        return kIoFailed;
    }
    const int32_t status = stmreadtext(l->stream, count, bytes);
    if (status != 0)
        ioFailed(l, status);
    else
        l->bytesWritten += count;
    return status;
}

int32_t smlibwriteslots(SmLibrary* l, int32_t count)
{
    // All names come first and then all pairs, the order that entryPosition computes with. Zeroed
    // names make every new slot an empty one.
    const char zeros[SmLibNameBytes] = {};
    for (int32_t k = 0; k < count; ++k)
        if (const int32_t status = smlibwrite(l, zeros, SmLibNameBytes))
            return status;
    for (int32_t k = 0; k < count; ++k)
        if (const int32_t status = smlibwrite(l, zeros, 8))
            return status;
    return 0;
}

int32_t smlibcreatefile(int32_t fixedSize, SmLibrary* l)
{
    const bool object = smstate().compile.objectFile;
    const bool own = (l->flags & SmLibPrivate) != 0;
    char full[SmFileSpecBytes];
    // A private library's name is used as it stands. Other names are resolved first, and the
    // resolved name replaces the one in the record.
    if (own) {
        std::snprintf(full, sizeof full, "%s", l->fileName);
    } else {
        const int32_t status = smiogetspec(l->fileName, 2, hasExtension(l->fileName) ? 0 : 1,
                                           object ? SmFileObject : SmFileLibrary, full);
        if (status != 0 && status != 7000037) {
            smerrorname(203, 7000061, l->fileName);
            return status;
        }
    }
    if (!storeName(l, full)) {
        smerrorname(203, 7000061, full);
        return 7000061;
    }
    int32_t stream = -1;
    const int32_t status = stmopen(l->fileName, own ? "RWNPX" : "RWNP", &stream);
    if (status != 0) {
        smerrorname(203, 7000061, l->fileName);
        return status;
    }
    l->stream = stream;
    l->flags |= SmLibOpen;
    l->index = nullptr;
    l->currentEntry = -1;
    l->bytesWritten = 0;
    l->recordSize = 0;
    l->revision = SmLib64Bit | (object ? SmObjRevision : SmLibRevision);
    l->fixedSize = object ? 0 : (fixedSize > 0 ? fixedSize : 0);
    l->nameWidth = object ? 0 : SmLibNameBytes;
    l->freeList = 0;
    stmsetheader(stream, object ? SmObjStreamType : SmLibStreamType,
                 object ? "Script Object File" : "Script Library File", nullptr);
    int32_t failed = 0;
    if (object) {
        // The fourth word falls at position 12, where the first entry belongs. Its zero is the end
        // of an empty chain, which is why endPosition is 12 although 16 bytes are written.
        const int32_t words[4] = {0, l->revision, 0, 0};
        failed = smlibwrite(l, words, 16);
        l->endPosition = kFirstEntry;
    } else {
        // The five words fill positions 0 to 19, so the directory follows at 20. The first word is
        // the end position, not known until the directory is written, so it starts as 0 and is
        // filled in afterwards.
        const int32_t words[5] = {0, l->revision, l->fixedSize, SmLibNameBytes, 0};
        failed = smlibwrite(l, words, 20);
        if (failed == 0 && l->fixedSize == 0) {
            const int32_t block[2] = {0, SmLibBlockSlots};
            failed = smlibwrite(l, block, 8);
            if (failed == 0)
                failed = smlibwriteslots(l, SmLibBlockSlots);
        } else if (failed == 0) {
            failed = smlibwriteslots(l, l->fixedSize);
        }
        stmtell(stream, &l->endPosition);
    }
    if (failed == 0)
        failed = writeWord(l, 0, l->endPosition);
    if (failed == 0 && (failed = stmflush(stream)) != 0)
        ioFailed(l, failed);
    // The header and the empty slots went through smlibwrite and were counted. They belong to no
    // record, so the count starts again.
    l->bytesWritten = 0;
    return failed;
}

int32_t smlibopen(SmLibrary* l)
{
    if (isOpen(l))
        return 0;
    SmState& s = smstate();
    const bool update = (l->flags & SmLibUpdate) != 0;
    const bool own = (l->flags & SmLibPrivate) != 0;
    // An index notes slots as they were before the update, so indexes are dropped before anything
    // is written. The temporary library drops just its own, which lets the search list keep its
    // indexes while functions are saved there.
    if (update) {
        if (l == &s.libraries.temporary)
            smlibrelease(l);
        else
            smlibreleaseall();
    }
    if (!own) {
        char full[SmFileSpecBytes];
        int32_t status = smiogetspec(l->fileName, 1, 0, s.compile.objectFile ? SmFileObject : SmFileLibrary, full);
        // A plain read that finds no library under the name tries again for an object file. An
        // update does not, so it cannot end up on the other kind of file by way of this second
        // try.
        if (status != 0 && !update && !s.compile.objectFile)
            status = smiogetspec(l->fileName, 1, 0, SmFileObject, full);
        if (status != 0)
            return status;
        if (!storeName(l, full))
            return 7000061;
    }
    std::string mode = update ? "ROPW" : "ROP";
    if (own)
        mode += 'X';
    int32_t stream = -1;
    int32_t status = stmopen(l->fileName, mode.c_str(), &stream);
    if (status != 0)
        return status;
    l->stream = stream;
    l->flags |= SmLibOpen;
    l->currentEntry = -1;
    l->bytesWritten = 0;
    l->recordSize = 0;
    int32_t type = 0;
    stmgetheader(stream, &type, nullptr, nullptr, nullptr, nullptr);
    if (type != SmLibStreamType && type != SmObjStreamType) {
        closeStream(l);
        return 7000056;
    }
    int32_t words[5] = {};
    // An object file's header is three words, and its first entry starts at 12. A library's header
    // has two more, the name width and the head of the free list.
    status = readAt(l, 0, words, type == SmLibStreamType ? 20 : 12);
    if (status != 0) {
        closeStream(l);
        return status;
    }
    l->endPosition = words[0];
    l->revision = words[1];
    l->fixedSize = words[2];
    l->blockAt = 0;
    l->blockFirst = 0;
    l->nameWidth = type == SmLibStreamType ? words[3] : 0;
    l->freeList = type == SmLibStreamType ? words[4] : 0;
    // From the stream open onwards, each failure closes the stream before returning, so a caller
    // that gets a status other than 0 has nothing to close.
    if (const int32_t bad = checkHeader(l, type)) {
        closeStream(l);
        return bad;
    }
    const int32_t proper = l->revision & ~SmLib64Bit;
    // Has to be set before records are read, so it is done once here for the two oldest revisions
    // accepted.
    if (type == SmLibStreamType && (proper == 777 || proper == 778))
        stmsettextalign(stream, 1);
    return 0;
}

int32_t smlibclose(SmLibrary* l)
{
    // SmLibKeepOpen turns this into a successful no-op. The index survives either way, unlike in
    // smlibrelease, which also ignores that flag.
    if (!isOpen(l) || (l->flags & SmLibKeepOpen))
        return 0;
    return closeStream(l);
}

int32_t smlibrelease(SmLibrary* l)
{
    freeIndex(l);
    if (!isOpen(l))
        return 0;
    return closeStream(l);
}

void smlibreleaseall(void)
{
    // The compile target is not touched here; smlibfreeall releases it.
    SmLibraryState& st = libs();
    for (int32_t k = 0; k < st.searchList.count; ++k)
        smlibrelease(&st.searchList.entries[k]);
    if (st.temporaryCreated)
        smlibrelease(&st.temporary);
}

int32_t smlibslots(SmLibrary* l)
{
    if (l->fixedSize > 0)
        return l->fixedSize;
    // Empty slots are counted too, so the result is the upper bound for slot numbers, not the
    // number of functions. It is -1 when a block fails its checks or the sum does not fit in 32
    // bits. A chained library must be open, as its blocks are read from the file.
    int64_t total = 0;
    DirBlock b{};
    for (int32_t at = kDirectory;;) {
        if (readBlock(l, at, &b) != 0)
            return -1;
        total += b.count;
        if (b.next == 0)
            break;
        at = b.next;
    }
    return total > INT32_MAX ? -1 : static_cast<int32_t>(total);
}

int32_t smlibcount(SmLibrary* l)
{
    return smlibslots(l);
}

int32_t smlibloaddirectory(const char* name, SmLibrary* l)
{
    // The index is built on the first lookup and reused afterwards, so a name that is not found
    // later costs no file access. Object files have no slots and are refused.
    if (!l->index) {
        if (smlibopen(l) != 0)
            return -1;
        if (isObject(l)) {
            smlibclose(l);
            return -1;
        }
        const bool built = buildIndex(l);
        smlibclose(l);
        if (!built)
            return -1;
    }
    SmLibHashNode key{};
    lowerName(key.name, name);
    const auto* node = static_cast<const SmLibHashNode*>(hashfind(l->index, &key));
    if (!node)
        return -1;
    // An open for update drops the index, node and all.
    const int32_t slot = node->slot;
    // On success the library is left open for the caller, who goes on to read the record and must
    // close it.
    if (smlibopen(l) != 0)
        return -1;
    return slot;
}

int32_t smlibfind(SmLibrary* l, const char* name)
{
    char key[SmLibNameBytes];
    lowerName(key, name);
    // The result is an entry's position for an object file and a slot number for a library;
    // smlibseekfunction accepts either. The search reads the file and not the index, so it also
    // sees changes made since the index was built.
    if (isObject(l)) {
        for (int32_t at = kFirstEntry;;) {
            int32_t next = 0, size = 0;
            if (readObjectEntry(l, at, &next, &size) != 0)
                return -1;
            if (next == 0)
                return -1;
            char stored[SmLibNameBytes];
            // An object record begins with its name, right after the 8-byte entry head. A record
            // too short to hold one ends the search.
            if (size < SmLibNameBytes || readAt(l, at + 8, stored, SmLibNameBytes) != 0)
                return -1;
            if (sameName(stored, key))
                return at;
            at = next;
        }
    }
    const int32_t slots = smlibslots(l);
    for (int32_t slot = 0; slot < slots; ++slot) {
        char stored[SmLibNameBytes];
        if (readName(l, slot, stored) != 0)
            return -1;
        if (!emptyName(stored) && sameName(stored, key))
            return slot;
    }
    return -1;
}

int32_t smlibseekentry(SmLibrary* l, int32_t slot, int32_t nameFlag)
{
    const int32_t at = entryPosition(l, slot, nameFlag);
    if (at < 0 || seek(l, at) != 0)
        return -1;
    return 0;
}

int32_t smlibseekfunction(SmLibrary* l, int32_t slotOrPosition)
{
    int32_t position = 0, size = 0;
    if (isObject(l)) {
        int32_t next = 0;
        if (readObjectEntry(l, slotOrPosition, &next, &size) != 0 || next == 0)
            return -1;
        position = slotOrPosition + 8;
    } else {
        int32_t pair[2] = {};
        if (readPair(l, slotOrPosition, pair) != 0)
            return -1;
        position = pair[0];
        size = pair[1];
    }
    // The lowest position a record can have is 20 in both kinds of file: the directory starts
    // there in a library, and an object file's first record follows its entry head at 12 + 8.
    if (size < SmRecordBytes || position < kDirectory || !within(l, position, size))
        return -1;
    if (seek(l, position) != 0)
        return -1;
    // Sets the limit that smlibread enforces. The count restarts because it now measures the bytes
    // read from this record.
    l->recordStart = position;
    l->recordSize = size;
    l->bytesWritten = 0;
    return 0;
}

int32_t smlibnextentry(SmLibrary* l, int32_t* cursor, char* name, int32_t* size)
{
    // For an object file the cursor is a file position: 0 starts at the first entry, and -1 is
    // stored when the chain ends or fails its checks. An entry too short for a name is still
    // returned, with an empty one.
    if (isObject(l)) {
        if (*cursor < 0)
            return -1;
        const int32_t at = *cursor == 0 ? kFirstEntry : *cursor;
        int32_t next = 0, bytes = 0;
        char stored[SmLibNameBytes] = {};
        if (readObjectEntry(l, at, &next, &bytes) != 0 || next == 0 ||
            (bytes >= SmLibNameBytes && readAt(l, at + 8, stored, SmLibNameBytes) != 0)) {
            *cursor = -1;
            return -1;
        }
        *cursor = next;
        if (name)
            std::memcpy(name, stored, SmLibNameBytes);
        if (size)
            *size = bytes;
        return at;
    }
    const int32_t slots = smlibslots(l);
    // For a library the cursor is the next slot to look at. With names in slots 0 and 3, the calls
    // return 0 and then 3, leaving the cursor at 1 and then 4. At the end it stays where it was,
    // and a negative one starts from slot 0.
    for (int32_t slot = *cursor < 0 ? 0 : *cursor; slot < slots; ++slot) {
        char stored[SmLibNameBytes];
        if (readName(l, slot, stored) != 0)
            return -1;
        if (emptyName(stored))
            continue;
        *cursor = slot + 1;
        if (name)
            std::memcpy(name, stored, SmLibNameBytes);
        if (size) {
            int32_t pair[2] = {};
            if (readPair(l, slot, pair) != 0)
                return -1;
            *size = pair[1];
        }
        return slot;
    }
    return -1;
}

int32_t smlibdelete(SmLibrary* l, const char* name)
{
    if (isObject(l))
        return -1;
    const int32_t slot = smlibfind(l, name);
    if (slot < 0)
        return -1;
    int32_t pair[2] = {};
    if (readPair(l, slot, pair) != 0)
        return -1;
    // The freed space must hold the 8-byte chunk head {next, size}, so anything smaller is
    // refused, as is a record that would overlap the header or leave the file.
    if (pair[1] < 8 || pair[0] < kDirectory || !within(l, pair[0], pair[1]))
        return -1;
    const int32_t chunk[2] = {l->freeList, pair[1]};
    const char zeros[SmLibNameBytes] = {};
    // The chunk gets its link to the old list before the header points to it, so the list is whole
    // after each write. The name is cleared last, which makes the slot empty; its old pair stays
    // until the slot is used again.
    if (writeAt(l, pair[0], chunk, 8) != 0 || writeWord(l, 16, pair[0]) != 0 ||
        writeAt(l, entryPosition(l, slot, 1), zeros, SmLibNameBytes) != 0)
        return -1;
    l->freeList = pair[0];
    if (const int32_t status = stmflush(l->stream)) {
        ioFailed(l, status);
        return -1;
    }
    return 0;
}

int32_t smlibputentry(SmLibrary* l, const char* name, int32_t noCheck, char* copy, int32_t size)
{
    // Lifts the read limit left by an earlier smlibseekfunction, so it does not apply to the
    // record about to be written.
    l->recordSize = 0;
    if (isObject(l)) {
        // A zero next still ends the chain here, so the new entry stays invisible until smlibsync
        // fills in its head. The stream is left just after the head, where the record's bytes go.
        const int32_t zeros[2] = {0, 0};
        if (writeAt(l, l->endPosition, zeros, 8) != 0)
            return kIoFailed;
        l->recordStart = l->endPosition;
        l->bytesWritten = 0;
        return 0;
    }
    char key[SmLibNameBytes];
    lowerName(key, name);
    const int32_t slots = smlibslots(l);
    if (slots < 0) {
        ioFailed(l, 0);
        return kIoFailed;
    }
    // With noCheck the scan stops at the first empty slot. Without it the whole directory is read,
    // since an older record of the same name may come after an empty slot and has to be deleted.
    int32_t empty = -1, freed = -1;
    for (int32_t slot = 0; slot < slots; ++slot) {
        char stored[SmLibNameBytes];
        // The caller's copy of the names, when given, saves a file read for each slot. It must
        // match the file, so it is updated whenever a slot is cleared or filled.
        if (copy)
            std::memcpy(stored, copy + static_cast<size_t>(slot) * SmLibNameBytes, SmLibNameBytes);
        else if (readName(l, slot, stored) != 0)
            return kIoFailed;
        if (emptyName(stored)) {
            if (empty < 0)
                empty = slot;
            if (noCheck)
                break;
            continue;
        }
        if (noCheck || !sameName(stored, key))
            continue;
        if (smlibdelete(l, stored) == 0) {
            if (copy)
                std::memset(copy + static_cast<size_t>(slot) * SmLibNameBytes, 0, SmLibNameBytes);
            smprintmessage(("Replacing function " + std::string(key) + " in library").c_str());
            freed = slot;
        }
    }
    int32_t slot = empty >= 0 ? empty : freed;
    if (slot < 0) {
        if (l->fixedSize > 0) {
            smerrorname(203, 7000057, key);
            return 7000057;
        }
        // A new block of slots at the end, linked from the last one.
        int32_t last = kDirectory;
        for (DirBlock b{};;) {
            if (readBlock(l, last, &b) != 0) {
                ioFailed(l, 0);
                return kIoFailed;
            }
            if (b.next == 0)
                break;
            last = b.next;
        }
        const int32_t at = l->endPosition;
        const int32_t head[2] = {0, SmLibBlockSlots};
        // The block is written in full before the last one links to it, so the chain does not lead
        // to unwritten slots. Its first slot has the old total as its number: after 100 slots the
        // new one is 100.
        if (writeAt(l, at, head, 8) != 0 || smlibwriteslots(l, SmLibBlockSlots) != 0 || writeWord(l, last, at) != 0)
            return kIoFailed;
        l->endPosition = at + 8 + SmLibBlockSlots * kSlotBytes;
        if (writeWord(l, 0, l->endPosition) != 0)
            return kIoFailed;
        slot = slots;
    }
    if (writeAt(l, entryPosition(l, slot, 1), key, SmLibNameBytes) != 0)
        return kIoFailed;
    if (copy)
        std::memcpy(copy + static_cast<size_t>(slot) * SmLibNameBytes, key, SmLibNameBytes);
    l->currentEntry = slot;
    // Needed after a new block, because smlibwriteslots counted its bytes; without this they would
    // be added to the record's size.
    l->bytesWritten = 0;

    // First fit along the free list; no chain is walked longer than the file allows.
    l->recordStart = l->endPosition;
    // Here link is the position of the word that points to chunk: 16 for the header's list head,
    // otherwise the previous chunk, whose first word is its next. Unlinking a chunk means storing
    // its next there.
    int32_t link = 16;
    int32_t chunk = l->freeList;
    for (int64_t steps = 0; chunk != 0 && steps <= limitOf(l) / 8; ++steps) {
        int32_t words[2] = {};
        // A chunk that fails these checks ends the search, and the record goes to the end of the
        // file as if nothing had fitted.
        if (!within(l, chunk, 8) || readAt(l, chunk, words, 8) != 0 || words[1] < 8 ||
            !within(l, chunk, words[1]))
            break;
        // For a size of 200, chunks of 200 to 599 bytes are taken whole, and larger ones are split
        // below. The size passed in must cover all that will be written, because smlibwrite does
        // not compare its count with the chunk.
        if (words[1] >= size && words[1] < static_cast<int64_t>(size) + kTailRoom) {
            if (writeWord(l, link, words[0]) != 0)
                return kIoFailed;
            if (link == 16)
                l->freeList = words[0];
            l->recordStart = chunk;
            break;
        }
        if (words[1] >= static_cast<int64_t>(size) + kTailRoom) {
            // The record takes the chunk's tail, so the chunk keeps its position and its link and
            // only its size changes. With 1000 bytes at 5000 and a rounded size of 208, the chunk
            // shrinks to 792 and the record starts at 5792.
            const int32_t left = words[1] - smroundup(size);
            if (writeWord(l, chunk + 4, left) != 0)
                return kIoFailed;
            l->recordStart = chunk + left;
            break;
        }
        link = chunk;
        chunk = words[0];
    }
    return seek(l, l->recordStart) == 0 ? 0 : kIoFailed;
}

int32_t smlibsync(SmLibrary* l)
{
    int32_t position = 0;
    stmtell(l->stream, &position);
    // Taken before endPosition moves. Only a record written at the end makes the file longer; one
    // placed in a free chunk leaves the end as it was.
    const bool atEnd = l->recordStart == l->endPosition;
    int32_t failed = 0;
    if (isObject(l)) {
        l->endPosition = position;
        // In an object file fixedSize counts the entries and is kept in the header word at
        // position 8.
        ++l->fixedSize;
        const int32_t entry[2] = {l->endPosition, l->bytesWritten};
        // The new end of the chain is written first and the entry's own head last, so the old
        // chain stays valid until the record is linked in. A 100-byte record at 12 gets next 120
        // and size 100. The || chain stops at the first failure and leaves 1, not a status.
        failed = writeWord(l, l->endPosition, 0) || writeWord(l, 0, l->endPosition) ||
                 writeWord(l, 8, l->fixedSize) || writeAt(l, l->recordStart, entry, 8);
    } else {
        if (atEnd && position > l->endPosition) {
            l->endPosition = position;
            failed = writeWord(l, 0, l->endPosition);
        }
        const int32_t pair[2] = {l->recordStart, l->bytesWritten};
        // The slot was chosen by smlibputentry and is cleared below, so each sync needs its own
        // smlibputentry before it.
        const int32_t at = entryPosition(l, l->currentEntry, 0);
        if (!failed)
            failed = at < 0 || writeAt(l, at, pair, 8);
    }
    l->currentEntry = -1;
    if (failed) {
        smerrorstring(203, kIoFailed, 0, l->fileName);
        return kIoFailed;
    }
    return 0;
}

int32_t smioopenlib(SmLibrary* l, int32_t blocks, int32_t* created)
{
    *created = 0;
    if (isOpen(l))
        return 0;
    SmState& s = smstate();
    const bool own = (l->flags & SmLibPrivate) != 0;
    if (!own) {
        char full[SmFileSpecBytes];
        const int32_t status =
            smiogetspec(l->fileName, 3, 1, s.compile.objectFile ? SmFileTemporary : SmFileLibrary, full);
        if (status != 0 && status != 7000037)
            return status;
        if (!storeName(l, full)) {
            smerrorname(203, 7000061, full);
            return 7000061;
        }
    }
    // An update keeps the existing file and creates one only when the open fails. Without the
    // update flag the library starts afresh, so an existing file that is not private is deleted
    // first.
    if (l->flags & SmLibUpdate) {
        if (smlibopen(l) == 0)
            return 0;
    } else if (!own && fileexists(l->fileName)) {
        filedelete(l->fileName);
    }
    const int32_t status = smlibcreatefile(blocks, l);
    if (status == 0)
        *created = 1;
    return status;
}

int32_t smlibsavetemporary(SmFunction* f)
{
    SmLibraryState& st = libs();
    SmLibrary& t = st.temporary;
    // The name is made once, on the first save, and kept for later ones. The record is reset
    // before the name is stored, and the private flag makes the name be used without resolving it.
    if (!st.temporaryNamed) {
        char name[sizeof t.fileName];
        if (fileuniquename("kcltmp", "klb", "S", sizeof name, name) != 0) {
            smerrorname(203, 7000118, "kcltmp");
            return -1;
        }
        t = SmLibrary{};
        std::memcpy(t.fileName, name, sizeof name);
        t.flags = SmLibPrivate;
        st.temporaryNamed = true;
    }
    // Opened for update only to write; lookups read it and keep its index.
    t.flags |= SmLibUpdate;
    int32_t created = 0;
    // The first save creates the file with a fixed directory of 512 slots, and later ones open the
    // same file for update.
    if (smioopenlib(&t, 512, &created) != 0) {
        t.flags &= ~SmLibUpdate;
        smerrorname(203, 7000118, t.fileName);
        return -1;
    }
    st.temporaryCreated = true;
    const int32_t status = smfuncwrite(&t, f);
    smlibclose(&t);
    // The close honours SmLibKeepOpen, so the release makes sure the stream is closed. It also
    // drops the index, so the next lookup builds one that includes the new function.
    smlibrelease(&t);
    t.flags &= ~SmLibUpdate;
    return status == 0 ? 0 : -1;
}

} // extern "C"

void smlibfreeall()
{
    SmLibraryState& st = libs();
    // Everything is closed and every index freed first, so the temporary file is no longer open
    // when it is deleted.
    for (int32_t k = 0; k < st.searchList.count; ++k)
        smlibrelease(&st.searchList.entries[k]);
    smlibrelease(&st.compileTarget);
    smlibrelease(&st.temporary);
    // The temporary library is this process's scratch file.
    if (st.temporaryNamed)
        filedelete(st.temporary.fileName);
}
