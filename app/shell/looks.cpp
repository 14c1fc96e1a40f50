/*
 * Maps the stored "Skin" text to an entry of a fixed table and turns that entry's file into the
 * application's style sheet. numberOf reads the text and gives 0 for what it does not know;
 * lookFor and nextLook replace that 0 before lookNumbered indexes the table. Nothing is cached, so
 * apply reads the file again on every call.
 */
#include "app/shell/looks.h"

#include "common/folders.h"

#include <QApplication>
#include <QFile>

#include <array>

namespace orv::looks {

namespace {

struct LookEntry
{
    const char *file;
    const char *displayName;
};

// A look's number is its position plus one: "3" reads kLooks[2]. The settings store the number, so
// reordering entries changes what a saved choice means.
constexpr std::array<LookEntry, kLookCount> kLooks{{
    {"vista.style", "Theme Vista"},
    {"iTunes/Normalitunes.ini", "Theme ITunes"},
    {"Le5/Normalblue.ini", "Theme Normal Blue"},
    {"luna.style", "Theme Luna"},
    {"office2007.style", "Theme Office 2007"},
    {"royale.style", "Theme Royale"},
}};

Look lookNumbered(int number)
{
    const LookEntry &entry = kLooks[size_t(number - 1)];
    return {number, QString::fromLatin1(entry.file), QString::fromLatin1(entry.displayName)};
}

// Only the exact texts "1" to "6" name a look.
int numberOf(const QString &skin)
{
    if (skin.size() == 1 && skin[0] >= QLatin1Char('1') && skin[0] <= QLatin1Char('0' + kLookCount))
        return skin[0].unicode() - '0';
    return 0;
}

QString readSheet(const QString &relativePath)
{
    QString path = looksDir();
    for (const QString &part : relativePath.split(QLatin1Char('/')))
        path = folders::fileIn(path, part);
    QFile file(path);
    // Empty text stands for a file that cannot be opened; styleSheet tests for it.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

Look lookFor(const QString &skin)
{
    const int number = numberOf(skin);
    return lookNumbered(number == 0 ? kDefaultLook : number);
}

Look nextLook(const QString &skin)
{
    const int number = numberOf(skin);
    return lookNumbered(number == 0 || number == kLookCount ? 1 : number + 1);
}

QString looksDir()
{
    return folders::resourceFile(QStringLiteral("looks"));
}

QString styleSheet(const Look &look)
{
    const QString sheet = readSheet(look.file);
    if (!sheet.isEmpty() || look.number == kDefaultLook)
        return sheet;
    return readSheet(lookNumbered(kDefaultLook).file);
}

void apply(const Look &look)
{
    qApp->setStyleSheet(styleSheet(look));
}

} // namespace orv::looks
