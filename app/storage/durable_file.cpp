/*
 * Puts whole files on the disk under their final name. replace and create go through writeThrough,
 * which writes a temporary file and then syncs, renames and syncs the folder; moveIntoPlace does
 * the last three steps for a file its caller has built. The order matters: a rename before the
 * sync could leave the final name on contents that never reached the disk, and the rename itself
 * lasts only once the folder is synced. These three functions take their system calls from
 * g_calls, which setCalls can point elsewhere.
 */
#include "app/storage/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::durablefile {

namespace {

FileCalls g_systemCalls;
// Not owned: an installed object must outlive its use here.
std::atomic<FileCalls *> g_calls{&g_systemCalls};
// Tells apart writes to the same path within one process.
std::atomic<int> g_temporaryCounter{0};

mode_t modeOf(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    if (permissions & QFileDevice::ReadOwner)
        mode |= S_IRUSR;
    if (permissions & QFileDevice::WriteOwner)
        mode |= S_IWUSR;
    if (permissions & QFileDevice::ReadGroup)
        mode |= S_IRGRP;
    if (permissions & QFileDevice::WriteGroup)
        mode |= S_IWGRP;
    if (permissions & QFileDevice::ReadOther)
        mode |= S_IROTH;
    if (permissions & QFileDevice::WriteOther)
        mode |= S_IWOTH;
    return mode;
}

bool syncDescriptorOf(const QString &path, int flags)
{
    // fsync accepts a read-only descriptor, so the file need not be writable.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString temporaryNameFor(const QString &path)
{
    // Process 812 on its third write gives "name.tmp-812-3"; removeLeftovers reads the process
    // number back from this form.
    return path + QStringLiteral(".tmp-%1-%2").arg(::getpid()).arg(++g_temporaryCounter);
}

// Writes `bytes` to a temporary file, syncs it and renames it to `path`, then syncs the folder.
bool writeThrough(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions, bool replace)
{
    // Loaded once, so a write finishes with the calls it began with.
    FileCalls &calls = *g_calls.load();
    const QString temporary = temporaryNameFor(path);
    if (!calls.write(temporary, bytes, permissions))
        return false;
    if (!calls.sync(temporary) || !calls.rename(temporary, path, replace)) {
        calls.remove(temporary);
        return false;
    }
    // False here comes after the rename: `path` already has the new contents, but they may not
    // survive a power cut.
    return calls.syncFolder(QFileInfo(path).absolutePath());
}

} // namespace

bool FileCalls::write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    // O_EXCL makes an existing file of this name a failure instead of writing into it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          modeOf(permissions));
    if (fd < 0)
        return false;
    // The mode as asked, whatever the umask says.
    bool ok = ::fchmod(fd, modeOf(permissions)) == 0;
    // One call may take only part: if 4096 of 10000 bytes go, the next starts at offset 4096. An
    // interrupted call is repeated, and empty `bytes` skips the loop and leaves an empty file.
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    // close comes first in the expression so that it runs after a failed write too; it can itself
    // report a write error.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(QFile::encodeName(path).constData());
    return ok;
}

bool FileCalls::sync(const QString &path)
{
    return syncDescriptorOf(path, O_RDONLY);
}

bool FileCalls::rename(const QString &from, const QString &to, bool replace)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (replace)
        return ::rename(source.constData(), target.constData()) == 0;
    // The test for an existing target and the rename are one step, so no other process can create
    // `to` in between.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These two mean the flag is not supported; other errors, such as an existing target, are
    // final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link fails the same way when `to` exists.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    // The file already stands under `to`, so a failed unlink does not change the result.
    return true;
}

bool FileCalls::syncFolder(const QString &folder)
{
    return syncDescriptorOf(folder, O_RDONLY | O_DIRECTORY);
}

bool FileCalls::remove(const QString &path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

void setCalls(FileCalls *calls)
{
    g_calls = calls ? calls : &g_systemCalls;
}

bool replace(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    const QFileInfo existing(path);
    // The User bits describe the current process's access, not the stored mode, so they are
    // dropped.
    if (existing.isFile())
        permissions = existing.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    return writeThrough(path, bytes, permissions, true);
}

bool create(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    // An existing `path` is noticed only at the rename, after the temporary file is written.
    return writeThrough(path, bytes, permissions, false);
}

void removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QStringLiteral(".tmp-");
    // Hidden is needed to find leftovers of files whose name starts with a dot.
    for (const QFileInfo &file : info.dir().entryInfoList({prefix + u'*'}, QDir::Files | QDir::Hidden)) {
        bool ok = false;
        const pid_t pid = file.fileName().mid(prefix.size()).section(u'-', 0, 0).toInt(&ok);
        // Signal 0 only asks whether the process exists. ESRCH means it does not; a process of
        // another user gives EPERM, and its file stays. Zero and negative numbers would address
        // process groups.
        if (ok && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            QFile::remove(file.absoluteFilePath());
    }
}

bool moveIntoPlace(const QString &temporary, const QString &path, bool replace)
{
    FileCalls &calls = *g_calls.load();
    // Stops at the first failure and leaves `temporary` for the caller to remove.
    return calls.sync(temporary) && calls.rename(temporary, path, replace) &&
           calls.syncFolder(QFileInfo(path).absolutePath());
}

} // namespace orv::durablefile
