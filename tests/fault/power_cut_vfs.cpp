/*
 * Passes SQLite's file calls on to the default VFS while keeping enough to undo what was not
 * synced. xWrite() and xTruncate() add an Undo to the list of their file's path before they change
 * the file, and xSync() throws that list away instead of syncing. cut() makes the changing calls
 * fail, and restart() plays the remaining lists backwards onto the files with plain POSIX calls.
 * All of them share the one State, whose mutex keeps a record and its write together. install()
 * must come before the connections are opened, and they must be closed before restart() or
 * uninstall().
 */
#include "power_cut_vfs.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace orv::powercut {

namespace {

// The unit for tearing a write in rollBack(); what SQLite is told in xSectorSize() comes from the
// real file instead.
constexpr qint64 kSector = 512;

// One write (or truncation) since its file's last sync: what it replaced, to put it back.
struct Undo
{
    // Counted over all files, so that restart() can tell which file had the latest write.
    qint64 sequence = 0;
    qint64 offset = 0;
    QByteArray before;   // the bytes the write covered (those within the old size)
    qint64 oldSize = 0;  // the file's size before it
    QByteArray written;  // empty for a truncation
};

struct State
{
    // Guards the records, the counter and the hook. `off` is atomic besides, because isCut() and
    // the end of xSync() read it without the lock.
    std::mutex mutex;
    Mode mode = Mode::KeepUnsynced;
    // Null while not installed; install() and uninstall() use it as their flag.
    sqlite3_vfs *real = nullptr;
    sqlite3_vfs vfs{};
    std::atomic<bool> off = false;
    bool tear = false;
    qint64 sequence = 0;
    // Each list is in write order, so its back() is the file's latest write.
    QHash<QString, std::vector<Undo>> unsynced; // by full path
    std::function<void(const QString &, SyncPoint)> hook;
};

State &state()
{
    static State s;
    return s;
}

// The file object SQLite allocates (szOsFile): ours first, the real one right behind it.
struct File
{
    // Must stay the first member: SQLite only knows the sqlite3_file pointer, and fileOf() casts
    // it back to File.
    sqlite3_file base;
    QString path; // empty for SQLite's nameless temporary files, which are not kept
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

File *fileOf(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f);
}

bool keeps(const File *file)
{
    return state().mode == Mode::KeepUnsynced && !file->path.isEmpty();
}

qint64 sizeOf(sqlite3_file *real)
{
    sqlite3_int64 size = 0;
    return real->pMethods->xFileSize(real, &size) == SQLITE_OK ? size : 0;
}

QByteArray readBack(sqlite3_file *real, qint64 offset, qint64 length)
{
    QByteArray bytes(length, '\0');
    // A read past the end fills zeros and reports a short read: the size tells what was there.
    real->pMethods->xRead(real, bytes.data(), int(length), offset);
    return bytes;
}

int xClose(sqlite3_file *f)
{
    File *file = fileOf(f);
    const int rc = file->real()->pMethods ? file->real()->pMethods->xClose(file->real()) : SQLITE_OK;
    // SQLite frees the object as raw memory, so the string is destroyed by hand. The undo records
    // are held by path in State and outlive the close, as restart() needs them then.
    file->path.~QString();
    return rc;
}

// Reads still work after a cut and see the writes made before it, synced or not.
int xRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    return fileOf(f)->real()->pMethods->xRead(fileOf(f)->real(), buffer, amount, offset);
}

int xWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    File *file = fileOf(f);
    State &s = state();
    // Held until the real write is done, so a cut() from another thread falls before or after the
    // whole write, never between the record and the write.
    std::lock_guard lock(s.mutex);
    if (s.off)
        return SQLITE_IOERR_WRITE;
    if (keeps(file)) {
        Undo undo;
        undo.sequence = ++s.sequence;
        undo.offset = offset;
        undo.oldSize = sizeOf(file->real());
        // Only bytes inside the old size need saving. With a file of 1000 bytes, 512 bytes written
        // at 800 cover 200; written at 1000 or beyond they cover none, and the old size alone is
        // enough to undo them.
        const qint64 covered = std::clamp<qint64>(undo.oldSize - offset, 0, amount);
        if (covered > 0)
            undo.before = readBack(file->real(), offset, covered);
        undo.written = QByteArray(static_cast<const char *>(buffer), amount);
        s.unsynced[file->path].push_back(std::move(undo));
    }
    return file->real()->pMethods->xWrite(file->real(), buffer, amount, offset);
}

int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    File *file = fileOf(f);
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (s.off)
        return SQLITE_IOERR_TRUNCATE;
    if (keeps(file)) {
        Undo undo;
        undo.sequence = ++s.sequence;
        // What is saved is the tail to be cut off: from 4096 down to 1024 bytes, that is 3072
        // bytes at offset 1024. `written` stays empty, so a truncation is never torn.
        undo.offset = size;
        undo.oldSize = sizeOf(file->real());
        if (undo.oldSize > size)
            undo.before = readBack(file->real(), size, undo.oldSize - size);
        s.unsynced[file->path].push_back(std::move(undo));
    }
    return file->real()->pMethods->xTruncate(file->real(), size);
}

int xSync(sqlite3_file *f, int)
{
    File *file = fileOf(f);
    State &s = state();
    // The hook runs from a copy with the lock released, because it may call cut() or
    // pendingWrites(), which take the same non-recursive mutex.
    std::function<void(const QString &, SyncPoint)> hook;
    {
        std::lock_guard lock(s.mutex);
        if (s.off)
            return SQLITE_IOERR_FSYNC;
        hook = s.hook;
    }
    if (hook && !file->path.isEmpty())
        hook(file->path, SyncPoint::Before);
    {
        std::lock_guard lock(s.mutex);
        // The Before call may have cut the power. The records then stay, and restart() undoes the
        // writes this sync would have kept.
        if (s.off)
            return SQLITE_IOERR_FSYNC;
        s.unsynced.remove(file->path);
    }
    if (hook && !file->path.isEmpty())
        hook(file->path, SyncPoint::After);
    // After a cut in the After call the records are already gone, so the data survives although
    // SQLite gets an error.
    return s.off ? SQLITE_IOERR_FSYNC : SQLITE_OK;
}

// This call and those down to xShmUnmap() pass straight through, power or not, so a connection can
// still release its locks and close after a cut.
int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return fileOf(f)->real()->pMethods->xFileSize(fileOf(f)->real(), size);
}
int xLock(sqlite3_file *f, int level)
{
    return fileOf(f)->real()->pMethods->xLock(fileOf(f)->real(), level);
}
int xUnlock(sqlite3_file *f, int level)
{
    return fileOf(f)->real()->pMethods->xUnlock(fileOf(f)->real(), level);
}
int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return fileOf(f)->real()->pMethods->xCheckReservedLock(fileOf(f)->real(), out);
}
int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return fileOf(f)->real()->pMethods->xFileControl(fileOf(f)->real(), op, arg);
}
int xSectorSize(sqlite3_file *f)
{
    return fileOf(f)->real()->pMethods->xSectorSize(fileOf(f)->real());
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return fileOf(f)->real()->pMethods->xDeviceCharacteristics(fileOf(f)->real());
}
// The WAL index lives in shared memory, which a power cut loses anyway: SQLite rebuilds it from
// the log when the first connection opens the file again.
int xShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    return fileOf(f)->real()->pMethods->xShmMap(fileOf(f)->real(), region, size, extend, out);
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return fileOf(f)->real()->pMethods->xShmLock(fileOf(f)->real(), offset, n, flags);
}
void xShmBarrier(sqlite3_file *f)
{
    fileOf(f)->real()->pMethods->xShmBarrier(fileOf(f)->real());
}
int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return fileOf(f)->real()->pMethods->xShmUnmap(fileOf(f)->real(), deleteFlag);
}
int xFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    // No memory-mapped reads: every read goes through xRead.
    (void)f, (void)offset, (void)amount;
    *out = nullptr;
    // With a null page and SQLITE_OK SQLite falls back on xRead().
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file *, sqlite3_int64, void *)
{
    return SQLITE_OK;
}

// Filled by position, so the order must be that of sqlite3_io_methods. Version 3 is what makes
// SQLite look at xFetch and xUnfetch.
const sqlite3_io_methods kMethods = {3,          xClose,    xRead,     xWrite,      xTruncate,
                                     xSync,      xFileSize, xLock,     xUnlock,     xCheckReservedLock,
                                     xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
                                     xShmBarrier, xShmUnmap, xFetch,   xUnfetch};

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = fileOf(f);
    // SQLite hands over raw memory, so the string has to be constructed in place before it is
    // used.
    new (&file->path) QString(name ? QString::fromUtf8(name) : QString());
    State &s = state();
    const int rc = s.real->xOpen(s.real, name, file->real(), flags, outFlags);
    // SQLite calls xClose() whenever pMethods is set, even after a failed open. So it is set just
    // when the real file needs closing; otherwise the path is destroyed here, as no close will
    // follow.
    file->base.pMethods = file->real()->pMethods ? &kMethods : nullptr;
    if (!file->base.pMethods)
        file->path.~QString();
    return rc;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    State &s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.off)
            return SQLITE_IOERR_DELETE;
        // A deletion counts as lasting at once. Without this, restart() could write the old file's
        // bytes into a new one of the same name.
        s.unsynced.remove(QString::fromUtf8(name));
    }
    return s.real->xDelete(s.real, name, syncDir);
}

// The forwards from here on pass the real VFS its own object, not ours, since it may keep private
// data there.
int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return state().real->xAccess(state().real, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return state().real->xFullPathname(state().real, name, size, out);
}
void *vfsDlOpen(sqlite3_vfs *, const char *name)
{
    return state().real->xDlOpen(state().real, name);
}
void vfsDlError(sqlite3_vfs *, int size, char *out)
{
    state().real->xDlError(state().real, size, out);
}
void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return state().real->xDlSym(state().real, handle, symbol);
}
void vfsDlClose(sqlite3_vfs *, void *handle)
{
    state().real->xDlClose(state().real, handle);
}
int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return state().real->xRandomness(state().real, size, out);
}
int vfsSleep(sqlite3_vfs *, int microseconds)
{
    return state().real->xSleep(state().real, microseconds);
}
int vfsCurrentTime(sqlite3_vfs *, double *out)
{
    return state().real->xCurrentTime(state().real, out);
}
int vfsGetLastError(sqlite3_vfs *, int size, char *out)
{
    return state().real->xGetLastError(state().real, size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return state().real->xCurrentTimeInt64(state().real, out);
}

// Puts back what a file held at its last sync; the write `torn` (if it is one of them) is then
// written again up to the middle of its last sector.
void rollBack(const QString &path, const std::vector<Undo> &undos, const Undo *torn)
{
    // Opened outside SQLite: restart() holds the mutex at this point, and xWrite() would wait for
    // it for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    if (fd < 0)
        return; // deleted since, as far as the disk knows
    // Newest first. Say A appends 100 bytes to 1000 and B overwrites them: undoing B brings back
    // A's bytes, then undoing A cuts the file to 1000. The other way round, A's bytes would
    // remain.
    for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo) {
        if (!undo->before.isEmpty() && ::pwrite(fd, undo->before.constData(), size_t(undo->before.size()), undo->offset) < 0)
            break;
        if (::ftruncate(fd, undo->oldSize) != 0)
            break;
    }
    if (torn && !torn->written.isEmpty()) {
        const qint64 length = torn->written.size();
        // For 4096 bytes the last sector starts at 3584 and 3840 bytes are kept; for 100 bytes,
        // 50. A single byte gives 0, and nothing is written.
        const qint64 lastSector = (length - 1) / kSector * kSector;
        const qint64 kept = lastSector + (length - lastSector) / 2;
        if (kept > 0 && ::pwrite(fd, torn->written.constData(), size_t(kept), torn->offset) < 0)
            ::perror("power cut: torn write");
    }
    ::close(fd);
}

} // namespace

void install(Mode mode)
{
    State &s = state();
    // A second call changes nothing, not even the mode.
    if (s.real)
        return;
    s.mode = mode;
    // Looked up before ours is registered as the default, or it would find itself and forward in a
    // circle.
    s.real = sqlite3_vfs_find(nullptr);
    s.vfs.iVersion = 2;
    // Room for our File and the real file object behind it, where File::real() expects it.
    s.vfs.szOsFile = int(sizeof(File)) + s.real->szOsFile;
    s.vfs.mxPathname = s.real->mxPathname;
    s.vfs.zName = "powercut";
    s.vfs.xOpen = vfsOpen;
    s.vfs.xDelete = vfsDelete;
    s.vfs.xAccess = vfsAccess;
    s.vfs.xFullPathname = vfsFullPathname;
    s.vfs.xDlOpen = vfsDlOpen;
    s.vfs.xDlError = vfsDlError;
    s.vfs.xDlSym = vfsDlSym;
    s.vfs.xDlClose = vfsDlClose;
    s.vfs.xRandomness = vfsRandomness;
    s.vfs.xSleep = vfsSleep;
    s.vfs.xCurrentTime = vfsCurrentTime;
    s.vfs.xGetLastError = vfsGetLastError;
    s.vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    sqlite3_vfs_register(&s.vfs, 1);
}

void uninstall()
{
    State &s = state();
    if (!s.real)
        return;
    sqlite3_vfs_unregister(&s.vfs);
    sqlite3_vfs_register(s.real, 1);
    // Lets install() run again. A connection still open would now forward its VFS calls through a
    // null pointer.
    s.real = nullptr;
}

void setSyncHook(std::function<void(const QString &, SyncPoint)> hook)
{
    // A sync already under way may still call the hook it copied before.
    std::lock_guard lock(state().mutex);
    state().hook = std::move(hook);
}

void cut(bool tear)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // The first cut stands, with its choice of tearing.
    if (s.off)
        return;
    s.off = true;
    s.tear = tear;
}

bool isCut()
{
    return state().off;
}

int restart()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    const Undo *last = nullptr;
    int dropped = 0;
    // Only one write can be the last before the cut, so the lists' ends are compared over all
    // files. `last` points into a list and stays valid until the clear() below.
    for (const std::vector<Undo> &undos : std::as_const(s.unsynced)) {
        dropped += int(undos.size());
        if (!undos.empty() && (!last || undos.back().sequence > last->sequence))
            last = &undos.back();
    }
    for (auto it = s.unsynced.cbegin(); it != s.unsynced.cend(); ++it) {
        // Compared by address, so only the file that holds the last write gets it torn. The others
        // are rolled back whole.
        const Undo *torn = s.tear && last && !it->empty() && &it->back() == last ? last : nullptr;
        rollBack(it.key(), *it, torn);
    }
    s.unsynced.clear();
    s.tear = false;
    s.off = false;
    return dropped;
}

int pendingWrites()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Truncations count too. In SkipSyncsOnly mode nothing is recorded and the result stays 0.
    int writes = 0;
    for (const std::vector<Undo> &undos : std::as_const(s.unsynced))
        writes += int(undos.size());
    return writes;
}

} // namespace orv::powercut
