#pragma once

#include <QString>

namespace orv::filesystem {

// True for a network file system (NFS, SMB/CIFS, AFS, Ceph, 9p, ...) or a FUSE one (sshfs,
// GlusterFS...), told by the statfs magic number: SQLite's WAL mode needs shared memory that
// such a file system does not share between machines.
bool isSharedFileSystemType(qint64 magic);

// True when `path` (the file, or its folder when the file does not exist yet) lies on such a
// file system; false when it is local or cannot be told.
bool isOnSharedFileSystem(const QString &path);

} // namespace orv::filesystem
