#pragma once
// A disk that fills, without a small file system of its own: a VFS over
// SQLite's default one, made the default while it lives, whose files may
// grow by only so many bytes in all. A write that would grow them past
// what is left fails with SQLITE_FULL and writes nothing; bytes written
// within a file's size cost nothing, and a file truncated or deleted gives
// its bytes back, as on a disk.
#include <cstdint>

class FullDiskVfs
{
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    // From now on the files may grow by bytes more in all. With roomAfter
    // the first write refused frees the disk (as another program's files
    // going would): the writes after it have room again.
    void leave(int64_t bytes, bool roomAfter = false);
    // No limit, as at the start.
    void unlimited();
    // Whether a write was refused since the last leave or unlimited.
    bool refused() const;
};
