#include "server/SqliteLogVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace TorvikServer {

namespace {

constexpr int kFrameHeaderBytes = 24;
// A batch's frames, a few hundred pages, go in one write; a larger one in writes of this size.
constexpr size_t kGatherBytes = 1 << 20;
// SQLite's Unix layer writes less than 128 KiB a call.
constexpr size_t kWriteBytes = 31 * 4096;

// What a log's writes wait in. The sync thread syncs the log beside the writer, hence the lock.
struct Gathered {
    std::mutex mutex;
    std::vector<char> bytes;
    sqlite3_int64 start = 0;   // the file offset of bytes[0]
    bool throughNext = false;  // the page after a commit's frame header goes straight on
};

struct File {
    sqlite3_file base;
    sqlite3_file* real;
    Gathered* log;  // null for every file but a write-ahead log
};

// Whatever is SQLite's default when called (a test may put a layer of its own there), so the
// layer wraps the same files a plain connection would open.
sqlite3_vfs* Real(sqlite3_vfs* self) {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    return real && real != self ? real : sqlite3_vfs_find("unix");
}

File* Of(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}

const sqlite3_io_methods* Methods(File* file) {
    return file->real->pMethods;
}

// Under the log's lock.
int Flush(File* file) {
    Gathered& log = *file->log;
    for (size_t done = 0; done < log.bytes.size();) {
        const size_t n = std::min(log.bytes.size() - done, kWriteBytes);
        const int rc =
            Methods(file)->xWrite(file->real, log.bytes.data() + done, static_cast<int>(n),
                                  log.start + static_cast<sqlite3_int64>(done));
        if (rc != SQLITE_OK) {
            return rc;  // all kept: a later commit writes them again or fails too, never without
        }
        done += n;
    }
    log.start += static_cast<sqlite3_int64>(log.bytes.size());
    log.bytes.clear();
    return SQLITE_OK;
}

int FlushLocked(File* file) {
    if (!file->log) {
        return SQLITE_OK;
    }
    std::lock_guard lock(file->log->mutex);
    return Flush(file);
}

// A frame header's second word is the database's size after a commit, zero on other frames.
bool IsCommitHeader(const void* data, int n) {
    if (n != kFrameHeaderBytes) {
        return false;
    }
    const auto* b = static_cast<const unsigned char*>(data);
    return (b[4] | b[5] | b[6] | b[7]) != 0;
}

int Close(sqlite3_file* f) {
    File* file = Of(f);
    int rc = FlushLocked(file);
    const int closed = Methods(file)->xClose(file->real);
    delete file->log;
    file->log = nullptr;
    sqlite3_free(file->real);
    file->real = nullptr;
    return rc != SQLITE_OK ? rc : closed;
}

int Read(sqlite3_file* f, void* data, int n, sqlite3_int64 offset) {
    File* file = Of(f);
    if (const int rc = FlushLocked(file); rc != SQLITE_OK) {
        return rc;
    }
    return Methods(file)->xRead(file->real, data, n, offset);
}

int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
    File* file = Of(f);
    if (!file->log) {
        return Methods(file)->xWrite(file->real, data, n, offset);
    }
    Gathered& log = *file->log;
    std::lock_guard lock(log.mutex);
    const bool follows =
        offset == log.start + static_cast<sqlite3_int64>(log.bytes.size()) && !log.throughNext;
    if (!follows || log.bytes.size() + static_cast<size_t>(n) > kGatherBytes) {
        if (const int rc = Flush(file); rc != SQLITE_OK) {
            return rc;
        }
        log.start = offset;
    }
    if (log.throughNext || static_cast<size_t>(n) > kWriteBytes) {
        // The last page of a commit: on the disk's cache before SQLite tells any reader of it.
        log.throughNext = false;
        log.start = offset + n;
        return Methods(file)->xWrite(file->real, data, n, offset);
    }
    const char* bytes = static_cast<const char*>(data);
    log.bytes.insert(log.bytes.end(), bytes, bytes + n);
    if (IsCommitHeader(data, n)) {
        // Also where SQLite rewrites the checksums of a commit's frames, header by header, and
        // nothing follows the last of them.
        log.throughNext = true;
        return Flush(file);
    }
    return SQLITE_OK;
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    File* file = Of(f);
    if (const int rc = FlushLocked(file); rc != SQLITE_OK) {
        return rc;
    }
    return Methods(file)->xTruncate(file->real, size);
}

int Sync(sqlite3_file* f, int flags) {
    File* file = Of(f);
    // Not under the lock: the writer goes on gathering while the disk syncs.
    if (const int rc = FlushLocked(file); rc != SQLITE_OK) {
        return rc;
    }
    return Methods(file)->xSync(file->real, flags);
}

int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    File* file = Of(f);
    if (const int rc = FlushLocked(file); rc != SQLITE_OK) {
        return rc;
    }
    return Methods(file)->xFileSize(file->real, size);
}

int Lock(sqlite3_file* f, int level) {
    return Methods(Of(f))->xLock(Of(f)->real, level);
}

int Unlock(sqlite3_file* f, int level) {
    return Methods(Of(f))->xUnlock(Of(f)->real, level);
}

int CheckReservedLock(sqlite3_file* f, int* out) {
    return Methods(Of(f))->xCheckReservedLock(Of(f)->real, out);
}

int FileControl(sqlite3_file* f, int op, void* arg) {
    File* file = Of(f);
    if (const int rc = FlushLocked(file); rc != SQLITE_OK) {
        return rc;
    }
    return Methods(file)->xFileControl(file->real, op, arg);
}

int SectorSize(sqlite3_file* f) {
    return Methods(Of(f))->xSectorSize(Of(f)->real);
}

int DeviceCharacteristics(sqlite3_file* f) {
    return Methods(Of(f))->xDeviceCharacteristics(Of(f)->real);
}

int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Methods(Of(f))->xShmMap(Of(f)->real, region, size, extend, out);
}

int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Methods(Of(f))->xShmLock(Of(f)->real, offset, n, flags);
}

void ShmBarrier(sqlite3_file* f) {
    Methods(Of(f))->xShmBarrier(Of(f)->real);
}

int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Methods(Of(f))->xShmUnmap(Of(f)->real, deleteFlag);
}

int Fetch(sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
    return Methods(Of(f))->xFetch(Of(f)->real, offset, n, out);
}

int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return Methods(Of(f))->xUnfetch(Of(f)->real, offset, page);
}

const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = Of(f);
    file->base.pMethods = nullptr;  // SQLite closes only what opened
    file->log = nullptr;
    sqlite3_vfs* real = Real(vfs);
    file->real = real ? static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile)) : nullptr;
    if (!file->real) {
        return SQLITE_NOMEM;
    }
    std::memset(file->real, 0, static_cast<size_t>(real->szOsFile));
    const int rc = real->xOpen(real, name, file->real, flags, outFlags);
    if (!file->real->pMethods) {
        sqlite3_free(file->real);
        file->real = nullptr;
        return rc;
    }
    file->base.pMethods = &kMethods;
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_WAL)) {
        file->log = new (std::nothrow) Gathered;  // without it the log is written as it comes
    }
    return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return Real(vfs)->xDelete(Real(vfs), name, syncDir);
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Real(vfs)->xAccess(Real(vfs), name, flags, out);
}

int FullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
    return Real(vfs)->xFullPathname(Real(vfs), name, n, out);
}

void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    return Real(vfs)->xDlOpen(Real(vfs), name);
}

void DlError(sqlite3_vfs* vfs, int n, char* out) {
    Real(vfs)->xDlError(Real(vfs), n, out);
}

void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return Real(vfs)->xDlSym(Real(vfs), handle, symbol);
}

void DlClose(sqlite3_vfs* vfs, void* handle) {
    Real(vfs)->xDlClose(Real(vfs), handle);
}

int Randomness(sqlite3_vfs* vfs, int n, char* out) {
    return Real(vfs)->xRandomness(Real(vfs), n, out);
}

int Sleep(sqlite3_vfs* vfs, int micros) {
    return Real(vfs)->xSleep(Real(vfs), micros);
}

int CurrentTime(sqlite3_vfs* vfs, double* out) {
    return Real(vfs)->xCurrentTime(Real(vfs), out);
}

int GetLastError(sqlite3_vfs* vfs, int n, char* out) {
    return Real(vfs)->xGetLastError(Real(vfs), n, out);
}

int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* real = Real(vfs);
    if (real->iVersion < 2 || !real->xCurrentTimeInt64) {
        double days = 0;
        const int rc = real->xCurrentTime(real, &days);
        *out = static_cast<sqlite3_int64>(days * 86400000.0);
        return rc;
    }
    return real->xCurrentTimeInt64(real, out);
}

sqlite3_vfs* Register() {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    if (!real) {
        return nullptr;
    }
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(File));
    vfs.mxPathname = real->mxPathname;
    vfs.zName = "torvik-log";
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
}

}  // namespace

const char* SqliteLogVfs::Name() {
    static sqlite3_vfs* vfs = Register();
    return vfs ? vfs->zName : nullptr;
}

}  // namespace TorvikServer
