#pragma once

#include <QByteArray>
#include <QString>

namespace orv::codepage {

// Text exchanged with the gateway travels in Windows-1253 (Greek), one byte per character.
// A character the code page cannot represent becomes "?".
QByteArray toWindows1253(QStringView text);
QString fromWindows1253(const QByteArray &bytes);

// True when `ch` has a byte of its own in Windows-1253.
bool representable(QChar ch);

} // namespace orv::codepage
