// The frustrum's file layer over stdio. Paths use '/' where the kernel's
// convention has a backslash; the volume's name length comes from statvfs.
#include "pgm/frustrum_files.h"

#include "pgm/frustrum_graphics.h"
#include "platform/kernel/kernel.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>

namespace {

// Serves the kernel's file and memory callbacks from one shared table of numbered stdio streams.
// An open call turns the key into a file name, opens the file, enters it in the table and then
// skips or writes the header; the stream number goes out only when all of that has worked. Read,
// write, seek and tell look the stream up by number and check its kind and access before they
// touch the file. Apart from abort and registration, the callbacks fail with kFruFailed until
// FrustrumStart has run. Starts nest, and the stop that matches the first one closes whatever is
// still open.
constexpr int kMaxStreams = 32;
constexpr size_t kHeaderLine = 287;  // longest header line read back
constexpr const char* kRollbackFile = "rollback.001";

// ioStream compares these for equality, not as bits, and lets kRollbackAccess through for both
// reading and writing.
enum : int { kRead = 1, kWrite = 2, kRollbackAccess = 3 };

// The id is one-based and owns slot id - 1 of the number table. There is no destructor, so erasing
// a stream does not close fp; whoever drops it closes the file first. The key is the name as the
// kernel gave it, the file the path really opened, and the header records both.
struct Stream {
    int id = 0, kind = 0, format = 0, access = 0;
    std::string file, key;
    FILE* fp = nullptr;
};

// While started, the open count, the list length and the number of taken slots in ids agree;
// openStream and dropStream change all three together. A list is used so that a Stream pointer
// stays valid while other streams come and go.
struct Frustrum {
    int starts = 0;
    int ids[kMaxStreams] = {};
    std::list<Stream> streams;
    int open = 0;
    std::string header[3];
    std::string line;  // shared buffer for text runs and header lines
} g_fru;

std::string repeat(char c, int n)
{
    return std::string(static_cast<size_t>(n), c);
}

// All three lines come out 80 characters long: 2 + 52 letters + 26 stars, then 12 + 32 punctuation
// marks + 10 digits + 26 stars, then 15 + 65 stars. FrustrumSkipHeader recognises a header by the
// first of them, so a change here makes older files look headerless.
void buildHeaderLines()
{
    std::string one = "**";
    for (char c = 'A'; c <= 'Z'; ++c)
        one += c;
    for (char c = 'a'; c <= 'z'; ++c)
        one += c;
    g_fru.header[0] = one + repeat('*', 26);
    std::string two = "**PARASOLID ";
    for (int c = 0x21; c <= 0x7e; ++c)
        if (!std::isalnum(c))
            two += static_cast<char>(c);
    for (char c = '0'; c <= '9'; ++c)
        two += c;
    g_fru.header[1] = two + repeat('*', 26);
    g_fru.header[2] = "**END_OF_HEADER" + repeat('*', 65);
}

Stream* streamOf(int strid)
{
    for (Stream& s : g_fru.streams)
        if (s.id == strid)
            return &s;
    return nullptr;
}

// The lambda takes unsigned char because isprint is undefined for negative values. An empty string
// passes, so callers test for that themselves.
bool printable(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isprint(c); });
}

// Runs on the finished name, because the extension and suffix can push an acceptable key over the
// limit: 250 characters plus ".xmt_txt" makes 258 and is refused.
int finalNameCheck(const std::string& file)
{
    return file.size() > 255 || file.empty() || file[0] == ' ' || !printable(file) ? kFruBadName : 0;
}

// The key and file name of an open call; 0 or a failure code.
int makeName(int kind, int format, const char* name, int namelen, bool writing, std::string& key,
             std::string& file)
{
    if (!name || namelen <= 0)
        return kFruBadName;
    // The name is counted by namelen and need not end in a zero byte.
    key.assign(name, static_cast<size_t>(namelen));
    file = key;
    if (kind == kFruSchema) {
        int bad = 0;
        FrustrumCheckFileName(key.c_str(), &bad);
        if (bad)
            return bad;
        // A schema key is looked for under P_SCHEMA when the joined path fits in 254 characters;
        // otherwise the bare key is used, relative to the current directory. With P_SCHEMA "/s",
        // the text schema "Sch_1" becomes "/s/sch_1.sch_txt" on a long-name volume.
        const char* dir = std::getenv("P_SCHEMA");
        if (dir && std::strlen(dir) + key.size() + 1 <= 254)
            file = std::string(dir) + "/" + key;
    }
    return frustrumFileName(kind, format, file, writing, FrustrumShortNameVolume(file.c_str()) != 0,
                            file);
}

// The first free stream number, or 0.
int takeId()
{
    // The lowest free number is taken, so a closed stream's number is soon handed out again.
    for (int i = 0; i < kMaxStreams; ++i)
        if (g_fru.ids[i] == 0) {
            g_fru.ids[i] = i + 1;
            return i + 1;
        }
    return 0;
}

// Opens a file as a new stream; the stream number, or 0 with the code.
int openStream(int kind, int format, int access, const std::string& key, const std::string& file,
               const char* mode, int failure, int& ifail)
{
    FILE* fp = std::fopen(file.c_str(), mode);
    if (!fp) {
        ifail = failure;
        return 0;
    }
    Stream s;
    // The number is taken only after fopen succeeded, so a failed open uses none up. It cannot be
    // 0 here, since mayOpen has already refused a full table.
    s.id = takeId();
    s.kind = kind;
    s.format = format;
    s.access = access;
    s.file = file;
    s.key = key;
    s.fp = fp;
    g_fru.streams.push_back(std::move(s));
    ++g_fru.open;
    ifail = 0;
    return g_fru.streams.back().id;
}

bool putText(FILE* fp, const std::string& text)
{
    return std::fputs(text.c_str(), fp) >= 0;
}

int FrustrumWriteXmlHeader(Stream& s)
{
    return putText(s.fp, "<?xml version=\"1.0\" ?>") ? 0 : kFruWriteFailed;
}

int FrustrumWriteHeader(Stream& s, const char* data, int datalen)
{
    // An XML declaration has to stand at the very start of a document, so a debug report gets none
    // of the header lines below.
    if (s.kind == kFruDebugReport)
        return FrustrumWriteXmlHeader(s);
    const char* format = s.format == kFruBinary ? "binary" : s.format == kFruText ? "text" : "unknown";
    std::string text = g_fru.header[0] + "\n" + g_fru.header[1] + "\n**PART1;\n";
    for (const char* l : {"MC=unknown;", "MC_MODEL=unknown;", "MC_ID=unknown;", "OS=unknown;",
                          "OS_RELEASE=unknown;", "FRU=sdl_parasolid_customer_support;",
                          "APPL=parasolid_acceptance_tests;", "SITE=unknown;", "USER=unknown;"})
        text += std::string(l) + "\n";
    text += std::string("FORMAT=") + format + ";\n";
    text += std::string("GUISE=") + FrustrumFileKindName(s.kind) + ";\n";
    text += "KEY=" + s.key + ";\n";
    text += "FILE=" + s.file + ";\n";
    text += "DATE=unknown;\n**PART2;\n";
    // Each piece up to its ';' on a line of its own; a tail without one is dropped.
    const std::string hd = data && datalen > 0 ? std::string(data, static_cast<size_t>(datalen)) : "";
    // For "A=1;B=2;C" the semicolons at 3 and 7 give the lines "A=1;" and "B=2;".
    for (size_t at = 0, semi; (semi = hd.find(';', at)) != std::string::npos; at = semi + 1)
        text += hd.substr(at, semi + 1 - at) + "\n";
    text += "**PART3;\n" + g_fru.header[2] + "\n";
    return putText(s.fp, text) ? 0 : kFruWriteFailed;
}

// On success the file stands at the first byte of data. A file without a header is rewound and
// counts as success, so nothing of it is lost; one that ends before the end line, or is empty,
// gives kFruEndOfFile.
int FrustrumSkipHeader(Stream& s)
{
    char buf[kHeaderLine + 1];
    bool first = true;
    for (;;) {
        if (!std::fgets(buf, sizeof buf, s.fp))
            return std::feof(s.fp) ? kFruEndOfFile : kFruReadError;
        const std::string l(buf);
        // Only the length of the fixed line is compared, which leaves the line ending out of it.
        if (first && l.compare(0, g_fru.header[0].size(), g_fru.header[0]) != 0) {
            std::rewind(s.fp);
            return 0;
        }
        first = false;
        if (l.rfind("**END_OF_HEADER", 0) == 0)
            return 0;
    }
}

// The caller has already closed the file. The slot is freed first because the iterator is dead
// after the erase.
void dropStream(std::list<Stream>::iterator it)
{
    g_fru.ids[it->id - 1] = 0;
    g_fru.streams.erase(it);
    --g_fru.open;
}

// Text streams write one byte as a character and longer runs as text
// (up to a zero byte); binary streams every byte.
int FrustrumWriteBytes(Stream& s, int n, const char* buffer)
{
    bool ok = true;
    if (s.format != kFruText) {
        ok = std::fwrite(buffer, 1, static_cast<size_t>(n), s.fp) == static_cast<size_t>(n);
    } else if (n == 1) {
        // A single byte goes through fputc so that even a zero byte is written, which fputs would
        // take as the end of the text.
        ok = std::fputc(buffer[0], s.fp) != EOF;
    } else if (n > 1) {
        g_fru.line.assign(buffer, static_cast<size_t>(n));
        ok = std::fputs(g_fru.line.c_str(), s.fp) >= 0;
    }
    // Journals and debug reports are flushed on each write, so what was written has left the stdio
    // buffer if the process dies.
    if (ok && (s.kind == kFruJournal || s.kind == kFruDebugReport))
        ok = std::fflush(s.fp) == 0;
    return ok ? 0 : kFruWriteFailed;
}

// A stream whose header failed: the kernel gets the code and no stream.
void closeQuietly(int id)
{
    auto it = std::find_if(g_fru.streams.begin(), g_fru.streams.end(),
                           [&](const Stream& s) { return s.id == id; });
    // The id must belong to a live stream. The result of fclose is ignored because the caller
    // already holds the header's failure code.
    std::fclose(it->fp);
    dropStream(it);
}

// Every open starts with no stream; it needs a started frustrum and a
// free stream number.
bool mayOpen(int* strid, int* ifail)
{
    *strid = -1;
    *ifail = g_fru.starts <= 0 ? kFruFailed : g_fru.open >= kMaxStreams ? kFruNoStream : 0;
    return *ifail == 0;
}

// The stream of a read or write call when it is of the kind and access.
Stream* ioStream(const int* kind, const int* strid, int access)
{
    if (g_fru.starts <= 0 || !kind || !strid)
        return nullptr;
    Stream* s = streamOf(*strid);
    // The kernel's kind must agree with the one given at the open, so a number reused for another
    // kind of file is refused.
    if (!s || s->kind != *kind || (s->access != access && s->access != kRollbackAccess))
        return nullptr;
    return s;
}

} // namespace

const char* FrustrumFileKindName(int kind)
{
    switch (kind) {
    case kFruRollback: return "rollback";
    case kFruSnapshot: return "snapshot";
    case kFruJournal: return "journal";
    case kFruTransmit: return "transmit";
    case kFruSchema: return "schema";
    case kFruPartition: return "transmit_partition";
    case kFruDeltas: return "transmit_deltas";
    case kFruDebugReport: return "debug_report";
    default: return "unknown";
    }
}

// A rollback kind gets no extension; FrustrumOpenRollback uses its fixed file name and does not
// come through here.
const char* FrustrumFileExtension(int kind, int shortNames)
{
    switch (kind) {
    case kFruSnapshot: return shortNames ? ".N" : ".snp";
    case kFruJournal: return shortNames ? ".J" : ".jnl";
    case kFruTransmit: return shortNames ? ".X" : ".xmt";
    case kFruUnknown: return ".xmt";
    case kFruSchema: return shortNames ? ".S" : ".sch";
    case kFruPartition: return shortNames ? ".P" : ".xmp";
    case kFruDeltas: return shortNames ? ".D" : ".xmd";
    case kFruDebugReport: return shortNames ? ".XML" : ".xml";
    default: return "";
    }
}

int FrustrumShortNameVolume(const char* name)
{
    const std::string n = name ? name : "";
    const size_t slash = n.rfind('/');
    // A file directly under the root needs "/" spelled out, as the text before its slash is empty.
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : n.substr(0, slash);
    struct statvfs v;
    // A directory that cannot be queried counts as one with long names, and so does a reported
    // limit of 0.
    if (statvfs(dir.c_str(), &v) != 0)
        return 0;
    return v.f_namemax >= 1 && v.f_namemax <= 12 ? 1 : 0;
}

void FrustrumCheckFileName(const char* name, int* ifail)
{
    const std::string n = name ? name : "";
    *ifail = n.size() >= 256 || n.empty() || n[0] == ' ' || !printable(n) ? kFruBadName : 0;
}

int frustrumFileName(int kind, int format, const std::string& key, bool writing, bool shortNames,
                     std::string& file)
{
    // makeName passes the same string as key and file, so key must not be read after this line.
    file = key;
    const size_t slash = file.rfind('/');
    // Only the base name is folded; directories keep their case. The text transmit key
    // "parts/Block" becomes "parts/block.xmt_txt", or "parts/BLOCK.X_T" on a short-name volume.
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    for (size_t i = base; i < file.size(); ++i) {
        const auto c = static_cast<unsigned char>(file[i]);
        file[i] = static_cast<char>(shortNames ? std::toupper(c) : std::tolower(c));
    }
    file += FrustrumFileExtension(kind, shortNames);
    const bool suffix = kind != kFruUnknown && !(writing && kind == kFruDebugReport);
    if (suffix && format == kFruBinary)
        file += shortNames ? "_B" : "_bin";
    if (suffix && format == kFruText)
        file += shortNames ? "_T" : "_txt";
    return finalNameCheck(file);
}

const std::string& frustrumHeaderLine(int which)
{
    // Builds the lines on demand, so this also works before the first start. An index out of range
    // is clamped: 7 gives the last line.
    if (g_fru.header[0].empty())
        buildHeaderLines();
    return g_fru.header[std::clamp(which, 0, 2)];
}

int frustrumOpenStreams()
{
    return g_fru.open;
}

int frustrumStarts()
{
    return g_fru.starts;
}

extern "C" {

void FrustrumStart(int* ifail)
{
    if (g_fru.starts++ == 0) {
        // The last stop clears the stream list but not the numbers, so they are released here.
        std::fill(std::begin(g_fru.ids), std::end(g_fru.ids), 0);
        buildHeaderLines();
    }
    *ifail = 0;
}

void FrustrumAbort(int* ifail)
{
    *ifail = 0;
}

void FrustrumStop(int* ifail)
{
    if (g_fru.starts <= 0) {
        *ifail = kFruFailed;
        return;
    }
    --g_fru.starts;
    // Swapping with an empty string gives the buffer's memory back, which clear() need not do. It
    // is safe at a nested stop, since reads and writes size the buffer again.
    std::string().swap(g_fru.line);
    if (g_fru.starts == 0) {
        for (Stream& s : g_fru.streams)
            std::fclose(s.fp);
        g_fru.streams.clear();
        g_fru.open = 0;
    }
    *ifail = 0;
}

// A request of zero or fewer bytes still gets one byte, so a null result can only mean that memory
// ran out.
void FrustrumMemAlloc(int* nbytes, char** pointer, int* ifail)
{
    *pointer = nullptr;
    if (g_fru.starts <= 0) {
        *ifail = kFruFailed;
        return;
    }
    *pointer = static_cast<char*>(std::malloc(*nbytes > 0 ? static_cast<size_t>(*nbytes) : 1));
    *ifail = *pointer ? 0 : kFruNoMemory;
}

// The pointer must come from FrustrumMemAlloc, as it goes straight to free. The size is not used,
// and the caller's pointer keeps its old value.
void FrustrumMemFree(int*, char** pointer, int* ifail)
{
    if (g_fru.starts <= 0) {
        *ifail = kFruFailed;
        return;
    }
    std::free(*pointer);
    *ifail = 0;
}

void FrustrumOpenRead(int* kind, int* format, const char* name, int* namelen, int* skipheader,
                      int* strid, int* ifail)
{
    if (!mayOpen(strid, ifail))
        return;
    std::string key, file;
    if ((*ifail = makeName(*kind, *format, name, *namelen, false, key, file)) != 0)
        return;
    const int id = openStream(*kind, *format, kRead, key, file, *format == kFruBinary ? "rb" : "r",
                              kFruCannotRead, *ifail);
    if (!id)
        return;
    // Only the value 1 asks for skipping; otherwise the header is left for the kernel to read as
    // data.
    if (skipheader && *skipheader == 1 && (*ifail = FrustrumSkipHeader(*streamOf(id))) != 0) {
        closeQuietly(id);
        return;
    }
    *strid = id;
}

void FrustrumOpenWrite(int* kind, int* format, const char* name, int* namelen,
                       const char* headerdata, int* headerlen, int* strid, int* ifail)
{
    if (!mayOpen(strid, ifail))
        return;
    std::string key, file;
    if ((*ifail = makeName(*kind, *format, name, *namelen, true, key, file)) != 0)
        return;
    // Text files are opened in binary mode too, so line ends go out untranslated. An existing file
    // of that name is emptied.
    const int id = openStream(*kind, *format, kWrite, key, file, "wb", kFruCannotWrite, *ifail);
    if (!id)
        return;
    if ((*ifail = FrustrumWriteHeader(*streamOf(id), headerdata, headerlen ? *headerlen : 0)) != 0) {
        closeQuietly(id);
        return;
    }
    *strid = id;
}

void FrustrumOpenRollback(int* kind, int*, int* maxsize, int* actualsize, int* strid, int* ifail)
{
    if (!mayOpen(strid, ifail))
        return;
    if (*kind != kFruRollback) {
        *ifail = kFruFailed;
        return;
    }
    // The mode "wb+" empties the file and allows both reading and writing. The name is fixed, so a
    // second rollback stream would open the same file.
    const int id = openStream(kFruRollback, kFruBinary, kRollbackAccess, "rollback", kRollbackFile,
                              "wb+", kFruNoStream, *ifail);
    if (!id)
        return;
    *strid = id;
    *actualsize = *maxsize;
}

void FrustrumClose(int*, int* strid, int* action, int* ifail)
{
    if (g_fru.starts <= 0) {
        *ifail = kFruFailed;
        return;
    }
    auto it = std::find_if(g_fru.streams.begin(), g_fru.streams.end(),
                           [&](const Stream& s) { return s.id == *strid; });
    if (it == g_fru.streams.end()) {
        *ifail = kFruCloseFailed;
        return;
    }
    // A rollback file is deleted at every close, a written file only for action 2, and a file
    // opened for reading is kept whatever the action.
    const bool remove = it->access == kRollbackAccess || (it->access == kWrite && *action == 2);
    const std::string file = it->file;
    const bool closed = std::fclose(it->fp) == 0;
    // The stream goes even when fclose failed, because the FILE may not be used again. The name
    // was copied beforehand, as erasing the stream destroys it.
    dropStream(it);
    *ifail = closed && (!remove || std::remove(file.c_str()) == 0) ? 0 : kFruCloseFailed;
}

void FrustrumRead(int* kind, int* strid, int* nmax, char* buffer, int* nactual, int* ifail)
{
    *nactual = 0;
    Stream* s = ioStream(kind, strid, kRead);
    if (!s || !nmax || *nmax < 1 || !buffer) {
        *ifail = kFruFailed;
        return;
    }
    size_t got = 0;
    if (s->format != kFruText) {
        // A short count is still a success; the end of the file is reported only by a call that
        // gets nothing.
        got = std::fread(buffer, 1, static_cast<size_t>(*nmax), s->fp);
    } else if (*nmax == 1) {
        const int c = std::fgetc(s->fp);
        if (c != EOF) {
            buffer[0] = static_cast<char>(c);
            got = 1;
        }
    } else {
        // The extra byte holds the zero that fgets appends. The buffer only grows here, so
        // repeated reads do not allocate again.
        g_fru.line.resize(std::max(g_fru.line.size(), static_cast<size_t>(*nmax) + 1));
        // fgets stops after a newline, so one call returns at most one line: with *nmax 4,
        // "abcdef\n" arrives as 4 bytes and then 3.
        if (std::fgets(g_fru.line.data(), *nmax + 1, s->fp))
            got = std::strlen(g_fru.line.data());
        std::memcpy(buffer, g_fru.line.data(), got);
    }
    if (got == 0) {
        *ifail = std::feof(s->fp) ? kFruEndOfFile : kFruReadError;
        return;
    }
    *nactual = static_cast<int>(got);
    *ifail = 0;
}

void FrustrumWrite(int* kind, int* strid, int* n, const char* buffer, int* ifail)
{
    Stream* s = ioStream(kind, strid, kWrite);
    // A count of zero is accepted even with a null buffer.
    if (!s || !n || *n < 0 || (*n > 0 && !buffer)) {
        *ifail = kFruFailed;
        return;
    }
    *ifail = FrustrumWriteBytes(*s, *n, buffer);
}

// The C library requires repositioning or a flush between writing and reading the same update-mode
// file, and this call provides it for the rollback stream.
void FrustrumSeek(int* kind, int* strid, int* position, int* ifail)
{
    Stream* s = *kind == kFruRollback ? ioStream(kind, strid, kRollbackAccess) : nullptr;
    *ifail = s && s->access == kRollbackAccess && std::fseek(s->fp, *position, SEEK_SET) == 0
                 ? 0 : kFruFailed;
}

void FrustrumTell(int* kind, int* strid, int* position, int* ifail)
{
    Stream* s = *kind == kFruRollback ? ioStream(kind, strid, kRollbackAccess) : nullptr;
    const long at = s && s->access == kRollbackAccess ? std::ftell(s->fp) : -1;
    *ifail = at >= 0 ? 0 : kFruFailed;
    // On failure the caller's position is left untouched.
    if (at >= 0)
        *position = static_cast<int>(at);
}

void EdsPsRegisterFrustrum()
{
    // Value initialisation leaves every slot not assigned below null.
    PK_SESSION_frustrum_t t{};
    t.fstart = FrustrumStart;
    t.fabort = FrustrumAbort;
    t.fstop = FrustrumStop;
    t.fmallo = FrustrumMemAlloc;
    t.fmfree = FrustrumMemFree;
    // The graphics callbacks have parameter lists of their own, hence the casts to the slot's
    // general function type.
    t.gosgmt = reinterpret_cast<PK_FRU_any_f>(FrustrumGraphicsSegment);
    t.goopsg = reinterpret_cast<PK_FRU_any_f>(FrustrumGraphicsOpen);
    t.goclsg = reinterpret_cast<PK_FRU_any_f>(FrustrumGraphicsClose);
    t.gopixl = t.gooppx = t.goclpx = reinterpret_cast<PK_FRU_any_f>(FrustrumNoGraphics);
    t.ffoprd = FrustrumOpenRead;
    t.ffopwr = FrustrumOpenWrite;
    t.ffclos = FrustrumClose;
    t.ffread = FrustrumRead;
    t.ffwrit = FrustrumWrite;
    t.ffoprb = FrustrumOpenRollback;
    t.ffseek = FrustrumSeek;
    t.fftell = FrustrumTell;
    t.fgcrcu = FrustrumForeignCurveKey;
    t.fgcrsu = FrustrumForeignSurfaceKey;
    t.fgevcu = FrustrumForeignEvalCurve;
    t.fgevsu = FrustrumForeignEvalSurface;
    t.fgprcu = FrustrumForeignCurveRange;
    t.fgprsu = FrustrumForeignSurfaceRange;
    PK_SESSION_register_frustrum(&t);
}

} // extern "C"
