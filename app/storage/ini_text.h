#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace orv::ini {

// One section of a settings file and its keys, in the order of the file. The keys outside any
// section have the section name "" (written as [General], the way Qt's own INI files do).
struct Section
{
    QString name;
    QList<QPair<QString, QString>> values;
};
using Document = QList<Section>;

// The text of a settings file in the INI form QSettings writes (UTF-8, names with %XX and %UXXXX
// escapes, quoted values with backslash escapes, "@@" for a leading "@"), as text values. Lines
// that are no section header, key, comment or empty line make it unreadable: nothing.
std::optional<Document> parse(const QByteArray &bytes);
// The same form, which QSettings reads back value for value.
QByteArray write(const Document &document);

// The value of a key, names compared without regard to case; nothing when absent.
std::optional<QString> find(const Document &document, const QString &section, const QString &key);
// Sets a key, keeping the spelling of a section and key already there.
void set(Document &document, const QString &section, const QString &key, const QString &value);
int keyCount(const Document &document);

} // namespace orv::ini
