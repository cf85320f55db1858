/*
 * Allocates, resizes and frees heap blocks on behalf of numbered applications, with optional
 * statistics, tracing and overrun checks. In plain mode a call goes to the C heap. In picket mode
 * each block is laid out between two copies of a known pattern and gets a record in a hash table
 * keyed by the address the caller holds; freeing or resizing looks the record up and checks both
 * pickets. Settings, table and counters share one global state. A block has to be released in the
 * mode it was allocated in, because a picket-mode address lies inside its heap block.
 */
#include "utilities/memory/tracked_alloc.h"

#include "utilities/hash/hash_table.h"
#include "utilities/memory/raw_heap.h"
#include "utilities/sys/terminate.h"

#include <malloc.h>

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char kPattern[] = "012345678901234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Without the closing NUL; this is also the longest picket that can be written.
constexpr int32_t kPatternLength = sizeof(kPattern) - 1;
constexpr int32_t kDefaultPicketLength = 16;
constexpr int32_t kRegistryBuckets = 100003;
// Blocks from MemGet are counted in the row named "SGM" below.
constexpr int32_t kMemGetApplication = 15;
constexpr const char* kFile = "utilities/memory/tracked_alloc.cpp";

// Indexed by application number; entry 0 also stands for numbers out of range.
constexpr const char* kApplicationNames[MEM_APPLICATION_COUNT] = {
    "Unknown", "Pool", "Other", "3D", "AsmDb", "Blt", "Cli", "DB", "EM", "GA",
    "GM", "LP", "Noodl", "Post", "Res", "SGM", "SM", "Trans", "Uims", "Utils",
    "VFL", "VKI", "XY", "LM", "Team", "App", "Fem", "LBC", "EP", "Field"};

// One per live picket-mode block; it is itself the registry's chain entry.
struct MemBlockRecord {
    MemBlockRecord* link;
    // The address the caller holds, just past the leading picket, and the key of the registry.
    char* user;
    uint64_t serial;
    // The start of the heap block; this address, not user, goes back to the raw heap.
    char* picketStart;
    // The caller's bytes without the pickets; user + size is where the trailing picket starts.
    int64_t size;
    int32_t application;
    int32_t line;
    // the NUL-terminated file name follows (empty when names are not kept)
};

// The name lies directly behind the record in the same heap request, so it lives and dies with the
// record.
const char* fileOf(const MemBlockRecord* rec)
{
    return reinterpret_cast<const char*>(rec + 1);
}

struct MemState {
    MemDebugSettings settings;
    // Null until the first picket-mode call creates it.
    HashTable* registry = nullptr;
    uint64_t serial = 0;
    MemStatistics stats[MEM_APPLICATION_COUNT];

    MemState() { resetStatistics(); }

    // Assigning a fresh row wipes its name as well, so each name is put back afterwards.
    void resetStatistics()
    {
        for (int32_t i = 0; i < MEM_APPLICATION_COUNT; ++i) {
            stats[i] = MemStatistics{};
            stats[i].name = kApplicationNames[i];
        }
    }
};

MemState state;

// Passing null for a %s or to strlen is undefined, so callers may leave out the file name only
// because it goes through here.
const char* text(const char* s)
{
    return s ? s : "(null)";
}

// A number outside the table falls back to row 0, so a wrong application number cannot index past
// the array.
MemStatistics& rowOf(int32_t application)
{
    return state.stats[application >= 0 && application < MEM_APPLICATION_COUNT ? application : 0];
}

// The heap's recorded size comes from glibc's malloc_usable_size; the 24
// bytes stand for its chunk overhead. glibc tells no other kind of block.
double grossSize(void* heapBlock)
{
    // Takes the address the heap returned: in picket mode that is picketStart, never the caller's
    // address.
    return static_cast<double>(malloc_usable_size(heapBlock)) + 24.0;
}

void countAllocated(int32_t application, double gross)
{
    MemStatistics& row = rowOf(application);
    row.bytesAllocated += gross;
    row.blocksAllocated += 1;
    row.bytesHeld += gross;
    row.peakBytesHeld = std::max(row.peakBytesHeld, row.bytesHeld);
}

// Charged to the application named in the free call. A block of 40 gross bytes allocated under 5
// and freed under 7 would leave row 5 at 40 too many and row 7 at 40 too few, so both calls should
// name the same one.
void countFreed(int32_t application, double gross)
{
    MemStatistics& row = rowOf(application);
    row.bytesFreed += gross;
    row.blocksFreed += 1;
    row.bytesHeld -= gross;
}

// Counted as a free and then an allocation, so the number of live blocks stays the same. Freeing
// first keeps the peak honest: with 100 bytes held, growing 40 to 60 goes 100, 60, 120 and not
// through 160.
void countReallocated(int32_t application, double oldGross, double newGross)
{
    countFreed(application, oldGross);
    countAllocated(application, newGross);
    rowOf(application).reallocations += 1;
}

void reportZeroSize(const char* op, const char* file, int32_t line)
{
    std::fprintf(stderr, "%s error, %d byte allocation from %s at line %d\n", op, 0, text(file), line);
}

void reportOutOfMemory()
{
    if (!state.settings.outOfMemoryText)
        return;
    std::fputs("This CORVALA 3 application can not allocate additional virtual\n", stdout);
    std::fputs("memory (swap space) at this time.  You may need to expand the\n", stdout);
    std::fputs("swap area on your system and/or run fewer processes to avoid\n", stdout);
    std::fputs("this problem.  Please contact your system administrator for assistance.\n", stdout);
}

// A trace setting of -1 selects all applications.
bool traced(int32_t application)
{
    return state.settings.traceApplication == application || state.settings.traceApplication == -1;
}

// --- block registry -------------------------------------------------------

int32_t recordHash(const void* r)
{
    auto addr = static_cast<int64_t>(reinterpret_cast<uintptr_t>(static_cast<const MemBlockRecord*>(r)->user));
    // The remainder is below the bucket count, so narrowing it to 32 bits loses nothing.
    return static_cast<int32_t>(addr % kRegistryBuckets);
}

// Compares instead of subtracting, because the difference of two 64-bit addresses need not fit the
// 32-bit result.
int32_t recordCompare(const void* a, const void* b)
{
    auto x = reinterpret_cast<uintptr_t>(static_cast<const MemBlockRecord*>(a)->user);
    auto y = reinterpret_cast<uintptr_t>(static_cast<const MemBlockRecord*>(b)->user);
    return x > y ? 1 : (x < y ? -1 : 0);
}

// Records do not store the length they were laid out with, so this setting must stay the same
// while picket-mode blocks are live; otherwise the checks look in the wrong place.
int32_t picketLength()
{
    return state.settings.picketLength;
}

// Runs at the head of every picket-mode call.
void enterPicketMode()
{
    if (!state.registry) {
        state.registry = hashcreate(recordHash, recordCompare, kRegistryBuckets, HASH_INTRUSIVE, "mem_hash");
        if (!state.registry) {
            std::fprintf(stderr, "Fatal error initializing the memory hash table.\n");
            utlabort();
        }
        state.serial = 0;
    }
    // Checking before the call does its own work reports an overrun at the first memory call after
    // it happened.
    if (state.settings.checkAllOnEveryCall)
        MemCheckPickets();
    // A picket longer than the pattern would read past it.
    if (state.settings.picketLength <= 0 || state.settings.picketLength > kPatternLength)
        state.settings.picketLength = kDefaultPicketLength;
}

// Only user is filled in, since hashing and comparing read nothing else. The registry must exist,
// so enterPicketMode has to run first.
MemBlockRecord* lookup(void* user)
{
    MemBlockRecord key{};
    key.user = static_cast<char*>(user);
    return static_cast<MemBlockRecord*>(hashfind(state.registry, &key));
}

bool leadingIntact(const MemBlockRecord* rec)
{
    return std::memcmp(rec->picketStart, kPattern, static_cast<std::size_t>(picketLength())) == 0;
}

// An overrun shows here first: in a block of 10 bytes, writing index 10 hits the first byte of
// this picket. A write just below the block damages the leading one instead.
bool trailingIntact(const MemBlockRecord* rec)
{
    return std::memcmp(rec->user + rec->size, kPattern, static_cast<std::size_t>(picketLength())) == 0;
}

// For a picket length of 16 and a size of 100, bytes 0 to 15 are the leading picket, 16 to 115 the
// caller's and 116 to 131 the trailing picket. The caller's bytes are not touched, so this also
// suits a block that was just resized.
void writePickets(char* picketStart, uint64_t size)
{
    auto len = static_cast<std::size_t>(picketLength());
    std::memcpy(picketStart, kPattern, len);
    std::memcpy(picketStart + len + size, kPattern, len);
}

// An unregistered record for a block of this size; null when the heap has
// no room for it.
MemBlockRecord* newRecord(int32_t application, uint64_t size, const char* file, int32_t line)
{
    // The name is copied into the record, so the caller's string need not outlive the call. With
    // names switched off, the empty string still takes one byte for its NUL.
    const char* name = state.settings.recordFileNames ? text(file) : "";
    std::size_t nameBytes = std::strlen(name) + 1;
    auto* rec = static_cast<MemBlockRecord*>(rawheapalloc(sizeof(MemBlockRecord) + nameBytes));
    if (!rec)
        return nullptr;
    rec->link = nullptr;
    rec->size = static_cast<int64_t>(size);
    rec->application = application;
    rec->line = line;
    std::memcpy(reinterpret_cast<char*>(rec + 1), name, nameBytes);
    return rec;
}

// Completes the fields newRecord leaves unset. The user address must be in place before the
// insert, because the table hashes it. A resized block comes through here again and gets a new
// serial number.
void registerBlock(MemBlockRecord* rec, char* picketStart)
{
    rec->picketStart = picketStart;
    rec->user = picketStart + picketLength();
    rec->serial = ++state.serial;
    if (hashinsert(state.registry, rec) != 0) {
        std::fprintf(stderr, "Fatal error adding an entry to the memory hash table.\n\n ");
        utlabort();
    }
}

void describeBlock(const MemBlockRecord* rec, const char* addressLabel)
{
    std::fprintf(stderr, "    Application number: %d\n", rec->application);
    if (state.settings.recordFileNames)
        std::fprintf(stderr, "    File Name: %s\n", fileOf(rec));
    std::fprintf(stderr, "    Line Number: %5d, Size: %5d, %s%p, Count:%" PRIu64 "\n\n", rec->line,
                 static_cast<int>(rec->size), addressLabel, static_cast<void*>(rec->user), rec->serial);
}

// freeFile is null for a report from MemCheckPickets.
void reportMunged(const MemBlockRecord* rec, const char* freeFile, int32_t freeLine, bool fromFree)
{
    std::fprintf(stderr, "Memory munged, pickets overwritten!\n");
    std::fprintf(stderr, "  Information from allocate call:\n");
    describeBlock(rec, "Address: ");
    if (fromFree) {
        std::fprintf(stderr, "  Information from free call:\n");
        std::fprintf(stderr, "    File Name: %s\n", text(freeFile));
        std::fprintf(stderr, "    Line Number: %5d\n\n", freeLine);
    }
    // A block whose leading picket is whole but whose trailing one is damaged was probably written
    // past its own end, and that write may have run on into the block reported above. The reported
    // block itself is listed too when it fits this pattern.
    HashCursor cursor{0, nullptr};
    while (auto* other = static_cast<const MemBlockRecord*>(hashiterate(state.registry, &cursor))) {
        if (leadingIntact(other) && !trailingIntact(other)) {
            std::fprintf(stderr, "  Likely offending block allocated at:\n");
            describeBlock(other, "Address");
        }
    }
}

void reportUnknownBlock(const char* file, int32_t line)
{
    std::fprintf(stderr, "Memory block to be freed was not allocated with mem_alloc.\n");
    std::fprintf(stderr, "  File Name: %s Line # %d\n", text(file), line);
}

// The registered record of a block being freed or moved, its pickets
// checked; null (after the report) when the registry does not know it.
MemBlockRecord* releaseCheck(int32_t application, void* block, const char* file, int32_t line)
{
    // Resizing passes through here as well, so a traced MemReAlloc prints this line before its
    // own.
    if (traced(application))
        std::fprintf(stderr, "MemFree Appl %d, free from %p from %s at line %d\n", application, block, text(file),
                     line);
    MemBlockRecord* rec = lookup(block);
    if (!rec) {
        reportUnknownBlock(file, line);
        return nullptr;
    }
    // Damage is reported but does not stop the release; the record is still returned.
    if (!leadingIntact(rec) || !trailingIntact(rec))
        reportMunged(rec, file, line, true);
    return rec;
}

void* picketAlloc(int32_t application, uint64_t size, const char* file, int32_t line, const char* op,
                  const char* failureText)
{
    auto len = static_cast<uint64_t>(picketLength());
    // The sum can wrap for huge sizes. With pickets of 16, a size of UINT64_MAX - 10 gives a total
    // of 21, which is not above size, so the test below refuses it without asking the heap.
    uint64_t total = size + 2 * len;
    char* result = nullptr;
    auto* block = total > size ? static_cast<char*>(rawheapalloc(total)) : nullptr;
    if (!block) {
        std::fprintf(stderr, failureText, static_cast<int>(total));
    } else if (MemBlockRecord* rec = newRecord(application, size, file, line)) {
        writePickets(block, size);
        registerBlock(rec, block);
        result = rec->user;
        // Measured on the whole heap block, so the pickets count towards the application's bytes.
        if (state.settings.statistics)
            countAllocated(application, grossSize(block));
    } else {
        // No record, no block: the caller sees an exhausted heap.
        rawheapfree(block);
    }
    if (traced(application))
        std::fprintf(stderr, "%s Appl %d, %d byte alloc to %p from %s at line %d\n", op, application,
                     static_cast<int>(size), static_cast<void*>(result), text(file), line);
    return result;
}

// An address the registry does not know is reported and gives null, with nothing resized or freed.
void* picketRealloc(int32_t application, void* old, uint64_t size, const char* file, int32_t line)
{
    static constexpr const char* failureText = "Failure on reallocating %d bytes.\n";
    MemBlockRecord* oldRec = releaseCheck(application, old, file, line);
    char* result = nullptr;
    if (oldRec) {
        auto len = static_cast<uint64_t>(picketLength());
        uint64_t total = size + 2 * len;
        // The new record is had first, and the old one is kept until the
        // heap has moved the block, so that a failure leaves the old block
        // registered and whole.
        MemBlockRecord* rec = newRecord(application, size, file, line);
        // Measured now, because after a successful resize the old address may no longer be a heap
        // block.
        double oldGross = state.settings.statistics ? grossSize(oldRec->picketStart) : 0.0;
        char* block = nullptr;
        if (rec && total > size)
            block = static_cast<char*>(rawheaprealloc(oldRec->picketStart, total));
        if (!block) {
            if (rec)
                std::fprintf(stderr, failureText, static_cast<int>(total));
            // Also reached when no record could be had; freeing null does nothing.
            rawheapfree(rec);
        } else {
            // The old record leaves the table before its memory is freed, and before the new one
            // goes in: a heap that resized in place would otherwise give two records with the same
            // key.
            hashdelete(state.registry, oldRec);
            rawheapfree(oldRec);
            // The trailing picket belongs at a new offset now that the size differs; the leading
            // one is simply written again.
            writePickets(block, size);
            registerBlock(rec, block);
            result = rec->user;
            if (state.settings.statistics)
                countReallocated(application, oldGross, grossSize(block));
        }
    }
    if (traced(application))
        std::fprintf(stderr, "MemReAlloc Appl %d, %d byte alloc to %p from %s at line %d\n", application,
                     static_cast<int>(size), static_cast<void*>(result), text(file), line);
    return result;
}

} // namespace

void* MemAlloc(int32_t application, uint64_t size, const char* file, int32_t line)
{
    if (size == 0) [[unlikely]] {
        reportZeroSize("MemAlloc", file, line);
        // A request for nothing still yields a block that can be freed, so null keeps its single
        // meaning of no memory.
        size = 1;
    }
    void* result;
    if (!state.settings.picketMode) [[likely]] {
        result = std::malloc(size);
        if (result && state.settings.statistics) [[unlikely]]
            countAllocated(application, grossSize(result));
    } else {
        enterPicketMode();
        result = picketAlloc(application, size, file, line, "MemAlloc", "Failure on allocating %d bytes.\n");
    }
    if (!result) [[unlikely]]
        reportOutOfMemory();
    return result;
}

// A null block makes this a plain allocation. When it fails, a valid old block stays allocated and
// still belongs to the caller.
void* MemReAlloc(int32_t application, void* block, uint64_t size, const char* file, int32_t line)
{
    if (size == 0) {
        reportZeroSize("MemReAlloc", file, line);
        // Also keeps a zero size away from realloc, which may free the block and return null for
        // it.
        size = 1;
    }
    void* result;
    if (!state.settings.picketMode) {
        double oldGross = block && state.settings.statistics ? grossSize(block) : 0.0;
        result = std::realloc(block, size);
        // A failed resize changes no counter, since the old block is still held.
        if (result && state.settings.statistics) {
            if (block)
                countReallocated(application, oldGross, grossSize(result));
            else
                countAllocated(application, grossSize(result));
        }
    } else {
        enterPicketMode();
        result = block ? picketRealloc(application, block, size, file, line)
                       : picketAlloc(application, size, file, line, "MemReAlloc",
                                     "Failure on reallocating %d bytes.\n");
    }
    if (!result)
        reportOutOfMemory();
    return result;
}

void MemFree(int32_t application, void* block, const char* file, int32_t line)
{
    if (!block)
        return;
    if (!state.settings.picketMode) [[likely]] {
        // The heap can tell the size only while the block is live, so counting comes before the
        // free.
        if (state.settings.statistics) [[unlikely]]
            countFreed(application, grossSize(block));
        std::free(block);
        return;
    }
    enterPicketMode();
    MemBlockRecord* rec = releaseCheck(application, block, file, line);
    // A block the registry does not know was not laid out here (or was
    // freed already); giving it to the heap could corrupt the heap.
    if (!rec)
        return;
    // Copied out because the record is freed before the block it describes.
    char* picketStart = rec->picketStart;
    hashdelete(state.registry, rec);
    rawheapfree(rec);
    if (state.settings.statistics)
        countFreed(application, grossSize(picketStart));
    rawheapfree(picketStart);
}

// Gives 1 when the pickets are whole or there is nothing to check, 0 when a block is damaged. It
// goes on after the first damaged block, so one call reports them all.
int32_t MemCheckPickets()
{
    // A length below zero would turn into a huge byte count in the comparisons.
    if (!state.settings.picketMode || !state.registry || picketLength() <= 0)
        return 1;
    int32_t result = 1;
    HashCursor cursor{0, nullptr};
    while (auto* rec = static_cast<const MemBlockRecord*>(hashiterate(state.registry, &cursor))) {
        if (!leadingIntact(rec) || !trailingIntact(rec)) {
            reportMunged(rec, nullptr, 0, false);
            result = 0;
        }
    }
    return result;
}

int32_t MemCheckHeap()
{
    return 1;
}

// Kind 1 allocates into *block and gives 0 or 1 for no memory, kind 2 frees *block, and another
// kind gives 2 and leaves *block alone.
int32_t MemGet(int32_t kind, int32_t size, void** block)
{
    switch (kind) {
    case 1: {
        // At least 8 bytes, in multiples of 8: 20 becomes 24, and zero or a negative size becomes
        // 8. The 64-bit arithmetic keeps the largest int32 sizes from overflowing when 7 is added.
        int64_t bytes = (std::max<int64_t>(size, 8) + 7) / 8 * 8;
        *block = MemAlloc(kMemGetApplication, static_cast<uint64_t>(bytes), kFile, __LINE__);
        return *block ? 0 : 1;
    }
    case 2:
        // Null is skipped and the pointer is cleared afterwards, so a second release through the
        // same pointer does nothing.
        if (*block)
            MemFree(kMemGetApplication, *block, kFile, __LINE__);
        *block = nullptr;
        return 0;
    default:
        return 2;
    }
}

// Hands out the live settings, so a change takes effect from the next call. Switch the mode or the
// picket length only while no blocks are held.
MemDebugSettings& memdebugsettings()
{
    return state.settings;
}

// The reference shows the running counters, not a snapshot; copy the row to compare before and
// after.
const MemStatistics& memstatistics(int32_t application)
{
    return rowOf(application);
}

// Frees the records and the table but not the blocks they describe, so picket-mode blocks should
// be freed beforehand; afterwards the registry no longer knows them.
void memresetfortests()
{
    state.settings = MemDebugSettings{};
    state.serial = 0;
    state.resetStatistics();
    if (state.registry) {
        HashCursor cursor{0, nullptr};
        while (void* rec = hashiterate(state.registry, &cursor))
            rawheapfree(rec);
        hashdestroy(state.registry);
        // Null makes the next picket-mode call build a new table.
        state.registry = nullptr;
    }
}
