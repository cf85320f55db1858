// CAD model transmit files: the blob written to a load file that the kernel
// reads a part from, and the temporary transmit files of parts that gained
// model tags, read back into their models' blobs at commit and close.
#include "pgm/xmt_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/geometry_table.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "pgm/frustrum_files.h"
#include "pgm/kernel_session.h"
#include "pgm/kernel_status.h"
#include "pgm/part_set.h"
#include "platform/kernel/kernel.h"
#include "sgm/db/model_tags.h"
#include "utilities/io/file_names.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kModelNumberOffset = 1032;
constexpr int32_t kModelBlobOffset = 1052;
constexpr int32_t kModelNameLength = 512;
constexpr int32_t kParasolidCompany = 101867;
constexpr int32_t kBlobBlock = 524288;
constexpr int32_t kListApplication = 15;
constexpr int32_t kNoMemory = 1000025;
constexpr int32_t kReceivedWithProblems = 21011124;
constexpr int32_t kWarning = 2;
constexpr int32_t kGeometryBase = 38000000;
constexpr char kTempInfix[] = "_new__Brevik_C_version_xmt__xmt";
constexpr char kTempSuffix[] = ".xmt_txt";

// Kernel codes the load reacts to.
constexpr int32_t kKiRetryA = 937;
constexpr int32_t kKiRetryB = 58;
constexpr int32_t kKiPartLoaded = 528;
constexpr int32_t kKiReceiveInstead = 555;

// One temporary file: the part it belongs to, the model whose blob takes its bytes, and its path,
// which gets its suffix only when the files are stored.
struct XmtTempFile {
    int32_t part;
    int32_t model;
    char path[1024];
};

// The list holds exactly as many entries as it counts and is reallocated for each new one, so a
// pointer into it lasts only until the next add or drop.
struct XmtFiles {
    XmtTempFile* entries = nullptr;
    int32_t count = 0;
} g_files;

// The name field of a record, which need not hold a terminating zero.
std::string recordName(const void* record)
{
    const char* name = static_cast<const char*>(record) + kDbCadModelNameOffset;
    return std::string(name, strnlen(name, kModelNameLength));
}

int32_t recordWord(const void* record, int32_t offset)
{
    // Copied byte by byte, so the offset need not be aligned for a 32-bit read.
    int32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
    return v;
}

DbPersistentPtr blobPointer(const void* record)
{
    DbPersistentPtr p{};
    std::memcpy(&p, static_cast<const uint8_t*>(record) + kModelBlobOffset, sizeof p);
    return p;
}

void setBlobPointer(void* record, DbPersistentPtr p)
{
    std::memcpy(static_cast<uint8_t*>(record) + kModelBlobOffset, &p, sizeof p);
}

// Segment and offset must both be zero; a model with such a pointer has no blob yet.
bool isNull(DbPersistentPtr p)
{
    return p.segment == 0 && p.offset == 0;
}

// Everything after the last directory separator.
std::string fileNamePart(const std::string& path)
{
    // Both slash styles, a colon, a tilde and a closing bracket count as separators: "jobs/bolt"
    // gives "bolt", and a path ending in a separator gives an empty name.
    const size_t last = path.find_last_of("~/:\\]");
    return last == std::string::npos ? path : path.substr(last + 1);
}

int32_t byteCount(const void* blob)
{
    // A blob opens with a 4-byte count of the bytes that follow it; the count leaves out its own 4
    // bytes.
    return recordWord(blob, 0);
}

void deleteIfPresent(const char* path)
{
    if (fileexists(path)) {
        filedelete(path);
    }
}

int getPart(const std::string& key, int32_t* part)
{
    // The kernel call takes its arguments by address and the key with an explicit length, which
    // excludes the terminating zero.
    int keylen = static_cast<int>(key.size());
    int ifail = 0;
    GETMOD(&keylen, key.c_str(), part, &ifail);
    return ifail;
}

// Reads the part under the key and gives its first tag. The output is written only when the kernel
// reports success and at least one part.
PK_ERROR_code_t receivePart(const std::string& key, int32_t* part)
{
    const PK_PART_receive_o_t options{2, 18220, 0, 23441};
    int32_t n = 0;
    PK_TAG_t* parts = nullptr;
    PK_ERROR_code_t rc = PK_PART_receive(key.c_str(), &options, &n, &parts);
    const char* strings[1] = {key.c_str()};
    msgtoformc(kReceivedWithProblems, kWarning, kGeometryBase, nullptr, nullptr, 1, strings);
    // For these two codes interface parameter 6 is set to 1 and the call is made once more; a
    // second failure is returned as it is.
    if (rc == kKiRetryA || rc == kKiRetryB) {
        edsPsSetInterfaceParameter(6, 1);
        rc = PK_PART_receive(key.c_str(), &options, &n, &parts);
    }
    if (rc == 0 && n > 0 && parts != nullptr) {
        *part = parts[0];
    }
    if (parts != nullptr) {
        // The tag array belongs to the kernel's allocator, and the wanted tag has been copied out
        // of it by now.
        PK_MEMORY_free(parts);
    }
    return rc;
}

// Deletes every listed file under its path as it stands and empties the list.
void dropFiles()
{
    for (int32_t i = 0; i < g_files.count; ++i) {
        deleteIfPresent(g_files.entries[i].path);
    }
    MemFree(kListApplication, g_files.entries, __FILE__, __LINE__);
    // Back to a null block and a count of zero, so the next add starts a new list instead of
    // reallocating freed memory.
    g_files = XmtFiles{};
}

} // namespace

// Model "jobs/bolt" with number 7 gets the key "./bolt-ps0007"; a number above 9999 simply takes
// more digits. An empty file name tells the caller that no name could be formed.
void edsPsLoadFileName(const char* modelName, int32_t modelNumber, std::string& key, std::string& file)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04d", modelNumber);
    key = "./" + fileNamePart(modelName ? modelName : "") + "-ps" + number;
    // The frustrum folds the base name as the volume keeps names; write the
    // file under the spelling it will open.
    if (frustrumFileName(kFruTransmit, kFruText, key, false, FrustrumShortNameVolume(key.c_str()) != 0, file) !=
        0) {
        file.clear();
    }
}

// Writes the bytes after the count word to the path, replacing an existing file. The file is
// created only after the blob has been found and its count checked.
int32_t SgmDbCadBlobToXmtFile(int32_t model, const char* path)
{
    void* record = nullptr;
    if (const int32_t st = mDbGetModelReadKeyId(model, &record); st != 0) {
        return st;
    }
    const DbPersistentPtr pointer = blobPointer(record);
    if (isNull(pointer)) {
        return kDbNotFound;
    }
    void* blob = nullptr;
    // The length is not known yet, so the first request covers just the count word; the second
    // covers the whole blob, 1004 bytes for a count of 1000.
    if (const int32_t st = dbRecordAddress(pointer, 4, 0, &blob); st != 0) {
        return st;
    }
    const int32_t count = byteCount(blob);
    if (count < 0) {
        return kDbDamaged;
    }
    if (const int32_t st = dbRecordAddress(pointer, 4 + count, 0, &blob); st != 0) {
        return st;
    }
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return kXmtCannotOpen;
    }
    const char* bytes = static_cast<const char*>(blob) + 4;
    int64_t written = 0;
    // One write may take fewer bytes than asked, so the rest is offered again until everything is
    // out or a call makes no progress.
    while (written < count) {
        const ssize_t n = write(fd, bytes + written, static_cast<size_t>(count - written));
        if (n <= 0) {
            break;
        }
        written += n;
    }
    // The close result counts too, because some file systems report a failed write only then.
    const bool closed = close(fd) == 0;
    return written == count && closed ? 0 : kXmtShortTransfer;
}

// Puts the file's bytes into the model's blob, reusing the present block when its stored count is
// large enough and otherwise freeing it and allocating another. Each early return after the open
// closes the file first.
int32_t SgmDbCadXmtFileToBlob(int32_t model, const char* path)
{
    void* record = nullptr;
    if (const int32_t st = mDbGetModelWriteKeyId(model, &record); st != 0) {
        return st;
    }
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return kXmtCannotOpen;
    }
    struct stat info {};
    if (fstat(fileno(f), &info) != 0 || info.st_size > INT32_MAX - kBlobBlock) {
        std::fclose(f);
        return kXmtCannotOpen;
    }
    const auto size = static_cast<int32_t>(info.st_size);
    DbPersistentPtr pointer = blobPointer(record);
    if (!isNull(pointer)) {
        void* blob = nullptr;
        int32_t st = dbRecordAddress(pointer, 4, 0, &blob);
        // The stored count, not the block's real size, decides: a blob of 1000 bytes is
        // overwritten by a file of 900, but is freed for one of 1001 even if the block had room.
        if (st == 0 && byteCount(blob) < size) {
            st = dbFree(0, pointer);
            if (st == 0) {
                // The record is fetched again after the free, and its pointer cleared at once, so
                // that a failed allocation below does not leave the model pointing at freed
                // storage.
                st = mDbGetModelWriteKeyId(model, &record);
            }
            if (st == 0) {
                pointer = DbPersistentPtr{};
                setBlobPointer(record, pointer);
            }
        }
        if (st != 0) {
            std::fclose(f);
            return st;
        }
    }
    // Reached both by a model that had no blob and by one whose blob was just freed.
    if (isNull(pointer)) {
        // Rounds the count word plus the file up to whole blocks of 524288 bytes: a file of 524284
        // bytes fits in one block, and one byte more takes two.
        const int32_t blockBytes = (4 + size + kBlobBlock - 1) / kBlobBlock * kBlobBlock;
        if (const int32_t st = dbMalloc(0, blockBytes, &pointer); st != 0) {
            std::fclose(f);
            return st;
        }
        // The allocation may have moved the store's pages.
        if (const int32_t st = mDbGetModelWriteKeyId(model, &record); st != 0) {
            std::fclose(f);
            return st;
        }
        setBlobPointer(record, pointer);
    }
    void* blob = nullptr;
    // The third argument is 1 here, where the blob is written, and 0 where it is only read.
    if (const int32_t st = dbRecordAddress(pointer, 4 + size, 1, &blob); st != 0) {
        std::fclose(f);
        return st;
    }
    std::memcpy(blob, &size, 4);
    const size_t read = std::fread(static_cast<char*>(blob) + 4, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    return read == static_cast<size_t>(size) ? 0 : kXmtShortTransfer;
}

// Writes the model's blob to a load file, has the kernel read a part from it and deletes the file
// again. Returns early when the file cannot be named or written.
int32_t EdsPsLoadXmtFile(CadModelRecord* model, int32_t* part)
{
    const std::string name = recordName(model);
    std::string key, file;
    edsPsLoadFileName(name.c_str(), recordWord(model, kModelNumberOffset), key, file);
    if (file.empty()) {
        return kXmtCannotOpen;
    }
    if (const int32_t st = SgmDbCadBlobToXmtFile(recordWord(model, 0), file.c_str()); st != 0) {
        if (st == kXmtShortTransfer) {
            deleteIfPresent(file.c_str());  // no half-written file stays behind
        }
        return st;
    }
    int32_t result = 0;
    // The part is first asked for by key; the two retry codes lead to one more attempt with
    // parameter 6 set to 1.
    int ifail = getPart(key, part);
    if (ifail == kKiRetryA || ifail == kKiRetryB) {
        edsPsSetInterfaceParameter(6, 1);
        ifail = getPart(key, part);
    }
    // The kernel already holds this part, so its tag is looked up by file name among the pending
    // and loaded parts. The other code means that the receive call must read the file instead.
    if (ifail == kKiPartLoaded) {
        EdsPsFindLoadedPart(fileNamePart(name).c_str(), part);
        result = kXmtPartAlreadyLoaded;
    } else if (ifail == kKiReceiveInstead) {
        ifail = receivePart(key, part);
    }
    // A part already loaded is an expected outcome with a result of its own, so its code does not
    // go to the status hook.
    if (result != kXmtPartAlreadyLoaded) {
        EdsPsCheckStatus(ifail);
    }
    // For a marker model the part is also given the full record name, directories included.
    if (edsPsIsMarkerName(reinterpret_cast<const char*>(model) + kDbCadModelNameOffset)) {
        SgmPsSetXmtName(*part, name.c_str());
    }
    deleteIfPresent(file.c_str());
    return result;
}

// Scans the models in id order and takes the first of the wanted company whose file name equals
// the name exactly; the directories of the model name are ignored. A null name is compared as an
// empty one.
int32_t EdsPsFindModelByPartName(const char* name, int32_t* model, int32_t* modelNumber)
{
    const std::string wanted = name ? name : "";
    int32_t id = 0;
    int32_t st = mDbGetFirstModelId(&id);
    for (; st == 0; st = mDbGetNextModelId(&id)) {
        void* record = nullptr;
        // A record that cannot be read ends the search with its status.
        if (const int32_t rd = mDbGetModelReadKeyId(id, &record); rd != 0) {
            return rd;
        }
        if (recordWord(record, kDbCadModelCodeOffset) == kParasolidCompany &&
            fileNamePart(recordName(record)) == wanted) {
            *model = id;
            *modelNumber = recordWord(record, kModelNumberOffset);
            return 0;
        }
    }
    // The loop ends only on a nonzero status, so no match is told apart from success, and both
    // outputs are left untouched.
    return st;
}

// Lists a temporary file for the part. A part already listed keeps its first entry, even when
// another model is given.
int32_t EdsPsAddXmtFile(int32_t part, int32_t model)
{
    for (int32_t i = g_files.count - 1; i >= 0; --i) {
        if (g_files.entries[i].part == part) {
            return 0;
        }
    }
    auto* grown = static_cast<XmtTempFile*>(MemReAlloc(
        kListApplication, g_files.entries, sizeof(XmtTempFile) * static_cast<uint64_t>(g_files.count + 1), __FILE__,
        __LINE__));
    if (grown == nullptr) {
        return kNoMemory;
    }
    // Stored at once, since the old block may be gone after the reallocation. The count rises only
    // when the entry is complete, so a failed name read leaves the list as it was, with one unused
    // slot.
    g_files.entries = grown;
    char name[kModelNameLength + 1] = {};
    if (const int32_t st = mDbGetModelName(model, name, kModelNameLength); st != 0) {
        return st;
    }
    // The name's file-name part up to its first blank, so that the file stays
    // in the current directory whatever directories the name holds.
    std::string stem = fileNamePart(name);
    // A name without a blank is kept whole, because the search then yields the largest position.
    stem = stem.substr(0, stem.find(' '));
    XmtTempFile& e = g_files.entries[g_files.count];
    // The entry's index closes the name, so two parts of one model get different files.
    std::snprintf(e.path, sizeof e.path, "%s%s%d", stem.c_str(), kTempInfix, g_files.count);
    e.part = part;
    e.model = model;
    ++g_files.count;
    return 0;
}

// Reads each listed file into its model's blob and then empties the list. With nothing listed the
// marker model is left alone too.
int32_t EdsPsStoreXmtFiles()
{
    if (g_files.count == 0) {
        return 0;
    }
    const int32_t marker = EdsPsMarkerModelId();
    const bool listed = std::any_of(g_files.entries, g_files.entries + g_files.count,
                                    [&](const XmtTempFile& e) { return e.model == marker; });
    if (!listed) {
        // The marker model joins under part 0 when no entry names it. This comes before the loop,
        // as the add may move the list and raises the count the loop runs to.
        EdsPsAddXmtFile(0, marker);
    }
    int32_t st = 0;
    for (int32_t i = 0; i < g_files.count; ++i) {
        XmtTempFile& e = g_files.entries[i];
        // The part-transmit step writes nothing in this system.
        std::strncat(e.path, kTempSuffix, sizeof e.path - std::strlen(e.path) - 1);
        st = SgmDbCadXmtFileToBlob(e.model, e.path);
    }
    // The paths now end in the suffix, so the files deleted here are the ones just read.
    dropFiles();
    return st;
}

// Drops the files without reading them back, so the models' blobs stay as they are.
int32_t EdsPsCleanXmtFiles()
{
    dropFiles();
    return 0;
}

void EdsPsResetXmtFiles()
{
    // The tag-making state is reset along with the list.
    SgmPsTagMakingReset();
    dropFiles();
}

int32_t edsPsXmtFileCount()
{
    return g_files.count;
}

const char* edsPsXmtFilePath(int32_t index)
{
    // Null for an index outside the list. The path lies inside the entry, so a caller that needs
    // it beyond the next add or drop must copy it.
    return index >= 0 && index < g_files.count ? g_files.entries[index].path : nullptr;
}
