/*
 * Wraps SQLite's default VFS and charges the growth of files against one byte budget. Open puts
 * the wrapped VFS's file behind a shim, and the I/O methods reach it through Real; Write spends
 * the budget, Truncate and Delete refund it, and the other calls just forward. All state sits in
 * g_disk, shared by every open file and every FullDiskVfs object. So two objects must not overlap:
 * the second constructor would find the first's VFS as the default and forward to itself.
 */
#include "support/full_disk_vfs.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>

namespace {

struct ShimFile
{
    // Must stay first: SQLite holds a sqlite3_file pointer, which Real and Open cast to ShimFile.
    sqlite3_file base;
    sqlite3_file* real;  // the default VFS's file, right after this one
};

sqlite3_file* Real(sqlite3_file* f)
{
    return reinterpret_cast<ShimFile*>(f)->real;
}

struct DiskState
{
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    sqlite3_io_methods io{};
    // The commit's flusher syncs from a thread of its own.
    std::atomic<bool> limited{false};
    std::atomic<bool> refused{false};
    std::atomic<bool> roomAfter{false};
    // Consulted only while limited is set. Refunds are added even without a limit, but leave
    // overwrites them.
    std::atomic<int64_t> left{0};
} g_disk;

int64_t FileSize(sqlite3_file* real)
{
    sqlite3_int64 size = 0;
    // A size that can't be read counts as 0, so Write charges up to the write's end and Truncate
    // refunds nothing.
    return real->pMethods->xFileSize(real, &size) == SQLITE_OK ? size : 0;
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = Real(f);
    if (g_disk.limited)
    {
        // Only bytes past the present end count: 4096 bytes at offset 8192 of a 10000-byte file
        // grow it by 12288 - 10000 = 2288. A gap left before the offset is charged too.
        const int64_t growth = offset + amount - FileSize(real);
        if (growth > 0)
        {
            // A refused write leaves the budget as it was, so a smaller one may still fit later.
            if (growth > g_disk.left)
            {
                g_disk.refused = true;
                if (g_disk.roomAfter)
                    g_disk.limited = false;
                return SQLITE_FULL;
            }
            g_disk.left -= growth;
        }
    }
    return real->pMethods->xWrite(real, data, amount, offset);
}

int Truncate(sqlite3_file* f, sqlite3_int64 size)
{
    sqlite3_file* real = Real(f);
    // Taken before the call, since the old size is gone afterwards. Cutting 12288 bytes to 4096
    // refunds 8192.
    const int64_t before = FileSize(real);
    const int rc = real->pMethods->xTruncate(real, size);
    if (rc == SQLITE_OK && size < before)
        g_disk.left += before - size;
    return rc;
}

int Close(sqlite3_file* f)
{
    sqlite3_file* real = Real(f);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
{
    return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}
int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int Size(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int Reserved(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int Control(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int Sector(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int Device(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* shim = reinterpret_cast<ShimFile*>(f);
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    // Cleared first, so that an xOpen failing before it sets the methods reads as null below.
    shim->real->pMethods = nullptr;
    const int rc = g_disk.real->xOpen(g_disk.real, name, shim->real, flags, outFlags);
    // SQLite calls xClose even after a failed open if pMethods is set, so the shim's methods are
    // set exactly when the real file's are.
    shim->base.pMethods = shim->real->pMethods ? &g_disk.io : nullptr;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir)
{
    struct stat sb;
    // The size must be read before the file goes; a name that can't be examined refunds 0.
    const int64_t size = ::stat(name, &sb) == 0 ? sb.st_size : 0;
    const int rc = g_disk.real->xDelete(g_disk.real, name, syncDir);
    if (rc == SQLITE_OK)
        g_disk.left += size;
    return rc;
}

int Access(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_disk.real->xAccess(g_disk.real, name, flags, out);
}
int FullPath(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g_disk.real->xFullPathname(g_disk.real, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_disk.real->xDlOpen(g_disk.real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_disk.real->xDlError(g_disk.real, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* name))(void)
{
    return g_disk.real->xDlSym(g_disk.real, h, name);
}
void DlClose(sqlite3_vfs*, void* h) { g_disk.real->xDlClose(g_disk.real, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_disk.real->xRandomness(g_disk.real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return g_disk.real->xSleep(g_disk.real, us); }
int Now(sqlite3_vfs*, double* out) { return g_disk.real->xCurrentTime(g_disk.real, out); }
int LastError(sqlite3_vfs*, int n, char* out) { return g_disk.real->xGetLastError(g_disk.real, n, out); }
int NowInt(sqlite3_vfs*, sqlite3_int64* out) { return g_disk.real->xCurrentTimeInt64(g_disk.real, out); }

} // namespace

FullDiskVfs::FullDiskVfs()
{
    // Must come before the registration below, which makes this VFS the default.
    g_disk.real = sqlite3_vfs_find(nullptr);
    g_disk.limited = false;
    g_disk.refused = false;
    sqlite3_io_methods& io = g_disk.io;
    io = sqlite3_io_methods{};
    // Version 1 has no shared-memory or mapping methods, so SQLite can use WAL here only in
    // exclusive locking mode.
    io.iVersion = 1;
    io.xClose = Close;
    io.xRead = Read;
    io.xWrite = Write;
    io.xTruncate = Truncate;
    io.xSync = Sync;
    io.xFileSize = Size;
    io.xLock = Lock;
    io.xUnlock = Unlock;
    io.xCheckReservedLock = Reserved;
    io.xFileControl = Control;
    io.xSectorSize = Sector;
    io.xDeviceCharacteristics = Device;
    sqlite3_vfs& v = g_disk.vfs;
    v = sqlite3_vfs{};
    v.iVersion = 2;
    // SQLite allocates this many bytes for each file, so it must hold the shim and the real file
    // behind it.
    v.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_disk.real->szOsFile;
    v.mxPathname = g_disk.real->mxPathname;
    v.zName = "f7-full-disk";
    v.xOpen = Open;
    v.xDelete = Delete;
    v.xAccess = Access;
    v.xFullPathname = FullPath;
    v.xDlOpen = DlOpen;
    v.xDlError = DlError;
    v.xDlSym = DlSym;
    v.xDlClose = DlClose;
    v.xRandomness = Randomness;
    v.xSleep = Sleep;
    v.xCurrentTime = Now;
    v.xGetLastError = LastError;
    v.xCurrentTimeInt64 = NowInt;
    sqlite3_vfs_register(&v, 1);
}

FullDiskVfs::~FullDiskVfs()
{
    sqlite3_vfs_unregister(&g_disk.vfs);
    // Registering it again with 1 makes the earlier default the default once more.
    sqlite3_vfs_register(g_disk.real, 1);
}

void FullDiskVfs::leave(int64_t bytes, bool roomAfter)
{
    g_disk.left = bytes;
    g_disk.refused = false;
    g_disk.roomAfter = roomAfter;
    // Set last, so that a write on another thread that sees a limit newly turned on also sees its
    // budget.
    g_disk.limited = true;
}

void FullDiskVfs::unlimited()
{
    g_disk.limited = false;
    g_disk.refused = false;
}

bool FullDiskVfs::refused() const
{
    return g_disk.refused;
}
