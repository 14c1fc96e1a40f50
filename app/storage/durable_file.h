#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace orv::durablefile {

// The file-system calls a durable write is made of. The base class makes the real ones; a test
// installs a subclass that plays a power cut between them.
class FileCalls
{
public:
    virtual ~FileCalls() = default;
    // Creates `path`, which must not exist, holding `bytes` (not yet synced).
    virtual bool write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions);
    // Puts the file's contents on the disk.
    virtual bool sync(const QString &path);
    // Renames; without `replace` it fails when `to` exists.
    virtual bool rename(const QString &from, const QString &to, bool replace);
    // Puts the folder's entries (names made, renamed, removed) on the disk.
    virtual bool syncFolder(const QString &folder);
    virtual bool remove(const QString &path);
};

// The calls every durable write goes through; `calls` null puts the real ones back (tests).
void setCalls(FileCalls *calls);

// Replaces the file at `path` with `bytes`: written to a temporary file beside it, synced, renamed
// over it and the folder synced. A reader, and a power cut at any moment, finds the old file or the
// new one whole, never a part of either. An existing file keeps its permissions.
bool replace(const QString &path, const QByteArray &bytes,
             QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
// Creates `path` holding `bytes` the same way; false when it exists already (it is left alone).
bool create(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions);
// Removes the temporary files of writes to `path` that a power cut or a crash left behind (those
// of a process that no longer runs).
void removeLeftovers(const QString &path);
// Puts a finished file (made under a temporary name beside `path`) in place the same way: synced,
// renamed, the folder synced; without `replace` an existing `path` is left alone and it fails.
bool moveIntoPlace(const QString &temporary, const QString &path, bool replace);

} // namespace orv::durablefile
