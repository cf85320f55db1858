/*
 * Presents files as streams of 4-byte words behind a fixed header, with blocks of all streams
 * sharing one least-recently-used cache. Reads and writes turn the stream position into a block
 * and an offset, get the block through blockGet, and copy to or from its slot. Changed blocks stay
 * in memory until their slot is reused or the stream is flushed or closed. The header lives in the
 * stream record and is copied into block 0 by flushStream, so a stream must be closed for its
 * final lengths and stamps to reach the file.
 */
#include "utilities/io/stream/block_stream.h"

#include "utilities/io/direct_access_file.h"
#include "utilities/time/date_time.h"

#include <climits>
#include <cstring>

namespace {

constexpr int32_t kBadMagic = 8101001;
constexpr int32_t kNegativePosition = 8101002;
constexpr int32_t kNotOpen = 8101003;
constexpr int32_t kNoStream = 8101004;
constexpr int32_t kHeaderWords = StmHeaderBytes / 4;
// The last word a position may address.
constexpr int64_t kMaxWord = INT32_MAX / 4;

// The position is word plus byte, with byte kept between 0 and 3; word includes the header, while
// callers' positions do not.
struct StmStream {
    int32_t fileSlot = -1;
    int32_t access = 0; // 0 closed, 1 read, 2 write, 3 both
    int32_t word = 0;   // current word, counted from the start of the file
    int32_t byte = 0;   // bytes consumed of the current word
    // Set by data writes and cleared by a flush; it decides whether a flush renews the
    // modification stamp.
    int32_t written = 0;
    int32_t aligned = 0;
    StmFileHeader header{};
    int32_t fileBytes = 0; // length of the file when it was opened
};

// A slot is free when its stream and block are -1. The recency array is a permutation of the slot
// numbers, which touchRecent relies on to end its search.
struct StmBlockCache {
    unsigned char data[StmCacheSlots][StmBlockBytes];
    int32_t block[StmCacheSlots];
    int32_t stream[StmCacheSlots];
    bool dirty[StmCacheSlots];
    int32_t recency[StmCacheSlots]; // least recently used first
};

struct StmState {
    bool initialised = false;
    StmStream streams[StmStreamCount];
    StmBlockCache cache;
};
StmState g_stm;

void initialise()
{
    for (StmStream& s : g_stm.streams)
        s = StmStream{};
    StmBlockCache& c = g_stm.cache;
    for (int32_t i = 0; i < StmCacheSlots; ++i) {
        c.block[i] = -1;
        c.stream[i] = -1;
        c.dirty[i] = false;
        c.recency[i] = i;
    }
    g_stm.initialised = true;
}

StmStream* openStream(int32_t stream)
{
    if (!g_stm.initialised || stream < 0 || stream >= StmStreamCount || g_stm.streams[stream].access == 0)
        return nullptr;
    return &g_stm.streams[stream];
}

StmStream* writableStream(int32_t stream)
{
    StmStream* s = openStream(stream);
    return s && s->access > 1 ? s : nullptr;
}

// Matches either case of an ASCII letter; a null mode counts as empty.
bool hasLetter(const char* mode, char upper)
{
    for (const char* p = mode ? mode : ""; *p; ++p)
        if (*p == upper || *p == upper - 'A' + 'a')
            return true;
    return false;
}

void stamp(char (&field)[16])
{
    std::memset(field, 0, sizeof field);
    utldateandtime(field);
    field[14] = '\0';
}

// Moves the slot to the end and closes the gap: touching 1 in the order 0, 1, 2, 3 gives 0, 2, 3,
// 1.
void touchRecent(int32_t slot)
{
    int32_t* order = g_stm.cache.recency;
    int32_t at = 0;
    while (order[at] != slot)
        ++at;
    std::memmove(order + at, order + at + 1, sizeof(int32_t) * static_cast<size_t>(StmCacheSlots - 1 - at));
    order[StmCacheSlots - 1] = slot;
}

// The slot must have an owner. For a read-only stream the dirty mark is dropped without writing;
// such marks arise when a read goes past the last block.
int32_t writeBack(int32_t slot)
{
    StmBlockCache& c = g_stm.cache;
    const StmStream& owner = g_stm.streams[c.stream[slot]];
    int32_t status = 0;
    if (c.dirty[slot] && owner.access > 1)
        status = dafilewrite(owner.fileSlot, c.block[slot], StmBlockWords, c.data[slot]);
    c.dirty[slot] = false;
    return status;
}

// A hit only renews the recency. A miss takes the oldest slot and writes its old block back before
// the slot changes owner, since writeBack finds the file through that owner. An error from this
// write, which may concern another stream, is returned ahead of a read error.
int32_t blockGet(int32_t index, int32_t block, int32_t* slotOut)
{
    StmBlockCache& c = g_stm.cache;
    for (int32_t i = 0; i < StmCacheSlots; ++i) {
        if (c.stream[i] == index && c.block[i] == block) {
            touchRecent(i);
            *slotOut = i;
            return 0;
        }
    }
    const int32_t slot = c.recency[0];
    touchRecent(slot);
    int32_t writeStatus = 0;
    if (c.stream[slot] >= 0 && c.block[slot] >= 0)
        writeStatus = writeBack(slot);
    c.stream[slot] = index;
    c.block[slot] = block;
    c.dirty[slot] = false;
    *slotOut = slot;
    StmStream& s = g_stm.streams[index];
    int32_t readStatus = 0;
    // Zeros stand for whatever a short or failed read leaves unread.
    std::memset(c.data[slot], 0, StmBlockBytes);
    // A block past the recorded end is not read; it starts as zeros and extends the file, even
    // when asked for by a read. If lastWord is the end of block 1, asking for block 2 moves it to
    // the end of block 2.
    if (block > s.header.lastWord / StmBlockWords) {
        c.dirty[slot] = true;
        s.header.lastWord = block * StmBlockWords + StmBlockWords - 1;
    } else {
        int32_t got = 0;
        readStatus = dafileread(s.fileSlot, block, StmBlockWords, c.data[slot], &got);
    }
    return writeStatus != 0 ? writeStatus : readStatus;
}

// The word at the stream's word index, made resident.
int32_t wordAt(int32_t index, int32_t word, unsigned char** at, int32_t* slotOut)
{
    // The returned pointer leads into the cache slot and holds only until a later blockGet reuses
    // that slot.
    int32_t slot = -1;
    const int32_t status = blockGet(index, word / StmBlockWords, &slot);
    *slotOut = slot;
    *at = g_stm.cache.data[slot] + static_cast<size_t>(word % StmBlockWords) * 4;
    return status;
}

// Only raises the length, so rewriting earlier data never shortens it. It must run after the
// position has advanced.
void raiseLength(StmStream& s)
{
    const int32_t position = s.word * 4 - StmHeaderBytes;
    if (position > s.header.dataLength)
        s.header.dataLength = position;
}

// Words between the caller's buffer and the stream at its position.
int32_t transfer(int32_t index, int32_t words, unsigned char* buffer, bool write)
{
    StmStream& s = g_stm.streams[index];
    // Word transfers start on a word boundary, so the rest of a partly consumed word is skipped.
    if (s.byte != 0) {
        ++s.word;
        s.byte = 0;
    }
    if (words < 0 || s.word + static_cast<int64_t>(words) > kMaxWord)
        return kNegativePosition;
    // Each pass stops at the end of a block. Five words starting two words before a block's end go
    // as 2, then 3. On an error the position stays after the last piece copied.
    while (words > 0) {
        int32_t slot = -1;
        const int32_t status = blockGet(index, s.word / StmBlockWords, &slot);
        if (status != 0)
            return status;
        const int32_t offset = s.word % StmBlockWords;
        const int32_t n = words < StmBlockWords - offset ? words : StmBlockWords - offset;
        unsigned char* at = g_stm.cache.data[slot] + static_cast<size_t>(offset) * 4;
        if (write) {
            std::memcpy(at, buffer, static_cast<size_t>(n) * 4);
            g_stm.cache.dirty[slot] = true;
            s.written = 1;
        } else {
            std::memcpy(buffer, at, static_cast<size_t>(n) * 4);
        }
        buffer += static_cast<size_t>(n) * 4;
        s.word += n;
        words -= n;
        if (write)
            raiseLength(s);
    }
    return 0;
}

// Part of the word at the position: count bytes from byte offset of it.
int32_t partialWord(int32_t index, int32_t count, unsigned char* text, bool write)
{
    StmStream& s = g_stm.streams[index];
    if (s.word >= kMaxWord)
        return kNegativePosition;
    unsigned char* at = nullptr;
    int32_t slot = -1;
    const int32_t status = wordAt(index, s.word, &at, &slot);
    if (status != 0)
        return status;
    if (write) {
        std::memcpy(at + s.byte, text, static_cast<size_t>(count));
        g_stm.cache.dirty[slot] = true;
        s.written = 1;
        // The length counts the whole word even if only part of it is filled: two bytes written at
        // the start of the data give a length of 4.
        const int32_t end = (s.word + 1) * 4 - StmHeaderBytes;
        if (end > s.header.dataLength)
            s.header.dataLength = end;
    } else {
        std::memcpy(text, at + s.byte, static_cast<size_t>(count));
    }
    s.byte += count;
    if (s.byte == 4) {
        ++s.word;
        s.byte = 0;
    }
    return 0;
}

// Works in three steps: fill up the current word, move whole words, then start a last partial
// word. From byte 3, ten bytes go as 1, then two words, then 1.
int32_t textTransfer(int32_t index, int32_t bytes, unsigned char* text, bool write)
{
    StmStream& s = g_stm.streams[index];
    if (bytes < 0)
        return kNegativePosition;
    if (s.byte != 0 && bytes > 0) {
        const int32_t n = bytes < 4 - s.byte ? bytes : 4 - s.byte;
        if (const int32_t status = partialWord(index, n, text, write))
            return status;
        text += n;
        bytes -= n;
    }
    // With aligned set, transfer is called even for zero words, because its rounding moves on to
    // the next word. Two bytes from byte 1 then end at the start of the next word instead of at
    // byte 3.
    if (bytes / 4 > 0 || s.aligned) {
        if (const int32_t status = transfer(index, bytes / 4, text, write))
            return status;
        text += static_cast<size_t>(bytes / 4) * 4;
        bytes %= 4;
    }
    if (bytes > 0)
        return partialWord(index, bytes, text, write);
    return 0;
}

// Header into block 0 and this stream's dirty blocks back to the file.
int32_t flushStream(int32_t index, bool closing)
{
    StmStream& s = g_stm.streams[index];
    int32_t slot = -1;
    int32_t first = blockGet(index, 0, &slot);
    // Closing marks block 0 dirty even without data writes, so a header changed only by
    // stmsetheader is still stored on a writable stream. The stamp must precede the copy into the
    // block.
    if (s.written || closing) {
        stamp(s.header.modified);
        g_stm.cache.dirty[slot] = true;
    }
    std::memcpy(g_stm.cache.data[slot], &s.header, StmHeaderBytes);
    s.written = 0;
    StmBlockCache& c = g_stm.cache;
    for (int32_t i = 0; i < StmCacheSlots; ++i) {
        if (c.stream[i] != index)
            continue;
        // The remaining blocks are still tried after a failure, and the first error is the one
        // returned.
        const int32_t status = writeBack(i);
        if (first == 0)
            first = status;
        // The slots are given up because the stream index will be reused, and blockGet would
        // otherwise take the old blocks for those of the next file.
        if (closing) {
            c.stream[i] = -1;
            c.block[i] = -1;
        }
    }
    return first;
}

// Closes a stream whose file is not a stream file, writing nothing to it.
void dropStream(int32_t index)
{
    StmStream& s = g_stm.streams[index];
    StmBlockCache& c = g_stm.cache;
    // Clearing owner and dirty mark keeps a later eviction from writing these blocks. The file
    // slot is still needed for the close, so the record is reset last.
    for (int32_t i = 0; i < StmCacheSlots; ++i) {
        if (c.stream[i] == index) {
            c.stream[i] = -1;
            c.block[i] = -1;
            c.dirty[i] = false;
        }
    }
    dafileclose(s.fileSlot, "");
    s = StmStream{};
}

} // namespace

// Takes the lowest free stream and opens the file. A mode with 'O' reads the existing header;
// without it block 0 is built anew, and the status of fetching it is ignored as its contents are
// replaced.
int32_t stmopen(const char* name, const char* mode, int32_t* stream)
{
    if (!g_stm.initialised)
        initialise();
    int32_t index = -1;
    for (int32_t i = 0; i < StmStreamCount && index < 0; ++i)
        if (g_stm.streams[i].access == 0)
            index = i;
    if (index < 0)
        return kNoStream;
    int32_t slot = -1, size = 0;
    if (const int32_t status = dafileopen(name, mode, StmBlockWords, &slot, &size))
        return status;
    StmStream& s = g_stm.streams[index];
    s = StmStream{};
    s.fileSlot = slot;
    s.fileBytes = size;
    // The letters act as bits, R for 1 and W for 2, so the test access > 1 means writable. A mode
    // with neither letter opens for reading.
    s.access = (hasLetter(mode, 'R') ? 1 : 0) + (hasLetter(mode, 'W') ? 2 : 0);
    if (s.access == 0)
        s.access = 1;
    s.word = kHeaderWords;
    const bool old = hasLetter(mode, 'O');
    s.header.magic = StmMagic;
    // The true end of an existing file is known only from its header. Zero makes blockGet read
    // block 0 instead of treating it as new.
    s.header.lastWord = old ? 0 : -1;
    stamp(s.header.created);
    stamp(s.header.modified);
    *stream = index;

    int32_t block0 = -1;
    const int32_t status = blockGet(index, 0, &block0);
    unsigned char* data = g_stm.cache.data[block0];
    if (!old) {
        std::memset(data, 0, StmBlockBytes);
        std::memcpy(data, &s.header, StmHeaderBytes);
        g_stm.cache.dirty[block0] = true;
        return 0;
    }
    std::memcpy(&s.header, data, StmHeaderBytes);
    // Files with the old magic store the end as the number of a 2048-word block. It is converted
    // to a word index: 3 becomes 3 * 2048 + 2047 = 8191.
    if (s.header.magic == StmOldMagic) {
        s.header.magic = StmMagic;
        s.header.lastWord = static_cast<int32_t>(static_cast<int64_t>(s.header.lastWord) * 2048 + 2047);
    }
    // A file of another kind is closed untouched rather than left open to be
    // written over.
    const int32_t failed = s.header.magic != StmMagic ? kBadMagic : status > 0 ? status : 0;
    // A wrong magic takes precedence over a read error, and a negative read status does not fail
    // the open.
    if (failed != 0) {
        dropStream(index);
        *stream = -1;
    }
    return failed;
}

// The flush comes first because it needs both the file slot and the access mode. The file is
// closed even when the flush fails, and the flush error is then returned.
int32_t stmclose(int32_t stream, const char* disposition)
{
    StmStream* s = openStream(stream);
    if (!s)
        return kNotOpen;
    const int32_t first = flushStream(stream, true);
    const int32_t closed = dafileclose(s->fileSlot, disposition ? disposition : "");
    s->access = 0;
    s->fileSlot = -1;
    return first != 0 ? first : closed;
}

int32_t stmflush(int32_t stream)
{
    if (!openStream(stream))
        return kNotOpen;
    return flushStream(stream, false);
}

// Reading is not limited by the data length; blocks past the recorded end come back as zeros with
// status 0.
int32_t stmread(int32_t stream, int32_t words, void* buffer)
{
    if (!openStream(stream))
        return kNotOpen;
    return transfer(stream, words, static_cast<unsigned char*>(buffer), false);
}

int32_t stmwrite(int32_t stream, int32_t words, const void* buffer)
{
    if (!writableStream(stream))
        return kNotOpen;
    // The const is cast away only because transfer serves both directions; when writing it just
    // reads from the buffer.
    return transfer(stream, words, static_cast<unsigned char*>(const_cast<void*>(buffer)), true);
}

int32_t stmreadtext(int32_t stream, int32_t bytes, void* buffer)
{
    if (!openStream(stream))
        return kNotOpen;
    return textTransfer(stream, bytes, static_cast<unsigned char*>(buffer), false);
}

int32_t stmwritetext(int32_t stream, int32_t bytes, const void* text)
{
    if (!writableStream(stream))
        return kNotOpen;
    return textTransfer(stream, bytes, static_cast<unsigned char*>(const_cast<void*>(text)), true);
}

int32_t stmsetpos(int32_t stream, int32_t position)
{
    StmStream* s = openStream(stream);
    if (!s)
        return kNotOpen;
    // The upper limit keeps the sum with the header size within 32 bits. Position 6 becomes the
    // second data word, byte 2.
    if (position < 0 || position > INT32_MAX - StmHeaderBytes)
        return kNegativePosition;
    s->word = (position + StmHeaderBytes) / 4;
    s->byte = (position + StmHeaderBytes) % 4;
    return 0;
}

int32_t stmtell(int32_t stream, int32_t* position)
{
    StmStream* s = openStream(stream);
    if (!s)
        return kNotOpen;
    *position = s->word * 4 + s->byte - StmHeaderBytes;
    return 0;
}

int32_t stmskip(int32_t stream, int32_t bytes)
{
    int32_t position = 0;
    if (const int32_t status = stmtell(stream, &position))
        return status;
    // Computed in 64 bits so that a large skip cannot overflow before the check. Negative skips
    // move back, but not before the start of the data.
    const int64_t target = static_cast<int64_t>(position) + bytes;
    if (target < 0 || target > INT32_MAX - StmHeaderBytes)
        return kNegativePosition;
    return stmsetpos(stream, static_cast<int32_t>(target));
}

// Moves forward only and rounds up to a word first: from position 6, skipping one word leads to
// 12. The rounding stays in effect even if the count is then refused.
int32_t stmskipwords(int32_t stream, int32_t words)
{
    StmStream* s = openStream(stream);
    if (!s)
        return kNotOpen;
    if (s->byte != 0) {
        ++s->word;
        s->byte = 0;
    }
    if (words < 0 || s->word + static_cast<int64_t>(words) > kMaxWord)
        return kNegativePosition;
    s->word += words;
    return 0;
}

// Changes only the header in memory. A null title or user array clears its field; otherwise user
// must supply five values. A title that fills the field is kept without a terminator.
int32_t stmsetheader(int32_t stream, int32_t type, const char* title, const int32_t* user)
{
    StmStream* s = openStream(stream);
    if (!s)
        return kNotOpen;
    s->header.type = type;
    std::memset(s->header.title, 0, sizeof s->header.title);
    if (title)
        std::memcpy(s->header.title, title, strnlen(title, sizeof s->header.title));
    for (int32_t k = 0; k < 5; ++k)
        s->header.user[k] = user ? user[k] : 0;
    return 0;
}

// Null outputs are skipped. Each text buffer needs the full size of its field, since up to one
// character less is copied and then terminated.
int32_t stmgetheader(int32_t stream, int32_t* type, char* title, char* created, char* modified, int32_t* user)
{
    StmStream* s = openStream(stream);
    if (!s)
        return kNotOpen;
    const StmFileHeader& h = s->header;
    if (type)
        *type = h.type;
    auto copy = [](char* out, const char* field, size_t most) {
        const size_t n = strnlen(field, most);
        std::memcpy(out, field, n);
        out[n] = '\0';
    };
    if (title)
        copy(title, h.title, sizeof h.title - 1);
    if (created)
        copy(created, h.created, sizeof h.created - 1);
    if (modified)
        copy(modified, h.modified, sizeof h.modified - 1);
    if (user)
        std::memcpy(user, h.user, sizeof h.user);
    return 0;
}

int32_t stmsettextalign(int32_t stream, int32_t flag)
{
    StmStream* s = openStream(stream);
    if (!s)
        return kNotOpen;
    s->aligned = flag != 0;
    return 0;
}

// Hands out a cache slot number, which stays good only until later calls reuse the slot. The slot
// is not marked dirty for the caller, except when the block lies past the recorded end.
int32_t stmblockget(int32_t stream, int32_t block, int32_t* slot)
{
    if (!openStream(stream))
        return kNotOpen;
    if (block < 0 || block > kMaxWord / StmBlockWords)
        return kNegativePosition;
    return blockGet(stream, block, slot);
}

int32_t stmlength(int32_t stream, int32_t* dataLength, int32_t* fileLength)
{
    StmStream* s = openStream(stream);
    if (!s)
        return kNotOpen;
    if (dataLength)
        *dataLength = s->header.dataLength;
    // This is the size found at opening, less the header; it does not grow with later writes.
    if (fileLength)
        *fileLength = s->fileBytes > StmHeaderBytes ? s->fileBytes - StmHeaderBytes : 0;
    return 0;
}

// Closes the files without flushing, so changed blocks still in the cache are dropped. Streams
// whose data must be kept have to go through stmclose first.
void stmresetall()
{
    for (StmStream& s : g_stm.streams)
        if (s.access != 0)
            dafileclose(s.fileSlot, "");
    initialise();
}
