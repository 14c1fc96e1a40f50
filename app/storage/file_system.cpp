#include "app/storage/file_system.h"

#include <QFile>
#include <QFileInfo>

#include <sys/vfs.h>

#include <array>

namespace orv::filesystem {

namespace {

// statfs f_type values of the file systems that are shared between machines or served by a
// user-space process (linux/magic.h and the file systems' own headers).
constexpr std::array<qint64, 15> kSharedTypes = {
    0x6969,     // NFS
    0x517B,     // SMB (smbfs)
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2 (cifs with SMB2/3)
    0x65735546, // FUSE
    0x5346414F, // AFS
    0x6B414653, // kAFS
    0x73757245, // Coda
    0x564C,     // NCP (NetWare)
    0x00C36400, // Ceph
    0x01021997, // 9p (v9fs)
    0x01161970, // GFS2
    0x7461636F, // OCFS2
    0x0BD00BD0, // Lustre
    0x19830326, // FhGFS / BeeGFS
};

} // namespace

bool isSharedFileSystemType(qint64 magic)
{
    const qint64 type = magic & 0xFFFFFFFF; // f_type is signed on some platforms
    for (const qint64 shared : kSharedTypes) {
        if (type == shared)
            return true;
    }
    return false;
}

bool isOnSharedFileSystem(const QString &path)
{
    const QFileInfo info(path);
    const QString probe = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    struct statfs fs = {};
    if (statfs(QFile::encodeName(probe).constData(), &fs) != 0)
        return false;
    return isSharedFileSystemType(qint64(fs.f_type));
}

} // namespace orv::filesystem
