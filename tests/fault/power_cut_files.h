#pragma once

#include "app/storage/durable_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>

#include <optional>

namespace orv::powercut {

// The file calls of the settings writer and the key file with a power cut after a given number
// of them: the call that would come next and every later one fail. restore() then leaves the
// files as a disk that lost its power would: contents not synced are gone (or, torn, half there)
// and renames whose folder was not synced are undone.
class CutFileCalls final : public durablefile::FileCalls
{
public:
    CutFileCalls(int callsBeforeCut, bool tear) : m_left(callsBeforeCut), m_tear(tear)
    {
        durablefile::setCalls(this);
    }
    ~CutFileCalls() override { durablefile::setCalls(nullptr); }
    Q_DISABLE_COPY_MOVE(CutFileCalls)

    bool isCut() const { return m_cut; }

    bool write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions) override
    {
        if (!powered() || !FileCalls::write(path, bytes, permissions))
            return false;
        m_unsynced.insert(path, bytes);
        return true;
    }
    bool sync(const QString &path) override
    {
        if (!powered() || !FileCalls::sync(path))
            return false;
        m_unsynced.remove(path);
        return true;
    }
    bool rename(const QString &from, const QString &to, bool replace) override
    {
        if (!powered())
            return false;
        Rename rename{from, to, std::nullopt};
        QFile old(to);
        if (old.open(QIODevice::ReadOnly))
            rename.replaced = old.readAll();
        old.close();
        if (!FileCalls::rename(from, to, replace))
            return false;
        m_renames.append(rename);
        if (m_unsynced.contains(from))
            m_unsynced.insert(to, m_unsynced.take(from));
        return true;
    }
    bool syncFolder(const QString &folder) override
    {
        if (!powered() || !FileCalls::syncFolder(folder))
            return false;
        m_renames.removeIf([&](const Rename &r) { return QFileInfo(r.to).absolutePath() == folder; });
        return true;
    }
    bool remove(const QString &path) override { return powered() && FileCalls::remove(path); }

    void restore()
    {
        for (auto r = m_renames.crbegin(); r != m_renames.crend(); ++r) {
            QFile::rename(r->to, r->from);
            if (r->replaced)
                writeBytes(r->to, *r->replaced);
            if (m_unsynced.contains(r->to))
                m_unsynced.insert(r->from, m_unsynced.take(r->to));
        }
        for (auto it = m_unsynced.cbegin(); it != m_unsynced.cend(); ++it)
            writeBytes(it.key(), m_tear ? it->left(it->size() / 2) : QByteArray());
        m_renames.clear();
        m_unsynced.clear();
    }

private:
    struct Rename
    {
        QString from;
        QString to;
        std::optional<QByteArray> replaced; // what `to` held before
    };

    bool powered()
    {
        if (!m_cut && m_left-- == 0)
            m_cut = true;
        return !m_cut;
    }
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    int m_left;
    bool m_tear;
    bool m_cut = false;
    QHash<QString, QByteArray> m_unsynced; // by the name the contents have now
    QList<Rename> m_renames;               // not yet made durable by a folder sync
};

} // namespace orv::powercut
