/*
 * Checks the shared helpers: Windows-1253 conversion, data file lookup, scripted message boxes and
 * window placement. The conversion is compared with fixed bytes and with Qt's own codec. The
 * dialog tests install a scripted service first, so boxes are answered by the test and do not wait
 * for a user; the window tests need a platform that really exposes windows.
 */
#include "common/folders.h"
#include "common/net/codepage.h"
#include "common/ui/centring.h"
#include "common/ui/scripteddialogs.h"
#include "common/ui/tray_window.h"

#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

using namespace orv;

class TestCommon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windows1253RoundTripsGreek();
    void windows1253TurnsUnmappableIntoQuestionMark();
    void windows1253AgreesWithIcuOnEveryByteAndCharacter();
    void dataFileMatchesNamesWithoutCase();
    void scriptedDialogsRecordAndAnswer();
    void boxBringsBackAWindowTheUserCannotSee();
    void secondaryWindowIsCentredOverItsOpener();
};

void TestCommon::windows1253RoundTripsGreek()
{
    const QString text = QStringLiteral("Γειά σου! ΆΈΉ ϊΰ €");
    const QByteArray bytes = codepage::toWindows1253(text);
    // Each character here is one UTF-16 unit and one byte, so the sizes agree.
    QCOMPARE(bytes.size(), text.size());
    // The four bytes of "Γειά", the accented letter having its own code.
    QCOMPARE(bytes.left(4), QByteArray("\xC3\xE5\xE9\xDC"));
    QCOMPARE(codepage::fromWindows1253(bytes), text);
}

void TestCommon::windows1253TurnsUnmappableIntoQuestionMark()
{
    // The emoji is two UTF-16 units but must give a single "?".
    QCOMPARE(codepage::toWindows1253(QStringLiteral("aЖb😀c")), QByteArray("a?b?c"));
    QVERIFY(!codepage::representable(QChar(0x0416)));
    QVERIFY(codepage::representable(QChar(0x03A9)));
}

void TestCommon::windows1253AgreesWithIcuOnEveryByteAndCharacter()
{
    // Stateless, so each one-character conversion stands alone and nothing carries over to the
    // next.
    QStringDecoder decoder("windows-1253", QStringConverter::Flag::Stateless);
    QStringEncoder encoder("windows-1253", QStringConverter::Flag::Stateless);
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        QCOMPARE(codepage::fromWindows1253(byte), decoder.decode(byte));
    }
    // Stops before the surrogates, which are not characters by themselves. Characters outside the
    // code page are skipped, as the two converters need not share a replacement.
    for (char16_t u = 1; u < 0xD800; ++u) {
        const QChar ch(u);
        if (codepage::representable(ch))
            QCOMPARE(codepage::toWindows1253(QStringView(&ch, 1)), QByteArray(encoder.encode(QStringView(&ch, 1))));
    }
}

void TestCommon::dataFileMatchesNamesWithoutCase()
{
    // The lookup compares with names on disk, so the file has to exist first.
    QFile file(folders::dataDir() + QStringLiteral("/SMS.MDB"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The leading backslash is dropped and the result has the spelling on disk; a name without a
    // match, as below, comes back as given under the data folder.
    QCOMPARE(folders::dataFile(QStringLiteral("\\sms.mdb")), file.fileName());
    QCOMPARE(folders::dataFile(QStringLiteral("other.txt")), folders::dataDir() + QStringLiteral("/other.txt"));
    file.remove();
}

void TestCommon::scriptedDialogsRecordAndAnswer()
{
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    // One answer for two questions: the first takes No, the second finds the queue empty.
    dialogs->answer(Dialogs::Answer::No);
    QVERIFY(!askYesNo(QStringLiteral("Συνέχεια;")));
    QVERIFY(askYesNo(QStringLiteral("Ξανά;"))); // empty queue: the default answer
    showMessage(QStringLiteral("Τέλος"), Dialogs::Icon::Information, QStringLiteral("Τίτλος"));
    QCOMPARE(dialogs->messageTexts(), QStringList({"Συνέχεια;", "Ξανά;", "Τέλος"}));
    QCOMPARE(dialogs->last().message.icon, Dialogs::Icon::Information);
    QCOMPARE(dialogs->last().message.title, QStringLiteral("Τίτλος"));
    // With no scripted input the result is nullopt, not the empty initial text.
    QCOMPARE(Dialogs::instance().input("?", "", ""), std::nullopt);
}

void TestCommon::boxBringsBackAWindowTheUserCannotSee()
{
    ScriptedDialogs::install();
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A child is passed as the box's parent to show that its top-level window is found. Declared
    // after the window, it is destroyed before it, so the window never deletes this stack object.
    QLabel child(&window);

    hideToTray(window);
    QVERIFY(isHiddenToTray(window));
    showMessage(QStringLiteral("Υπόλοιπο μηδέν"), Dialogs::Icon::Warning, QString(), &child);
    QVERIFY(window.isVisible());
    QVERIFY(!isHiddenToTray(window));

    window.showMinimized();
    // Window states may change with a delay, so the check is retried.
    QTRY_VERIFY(window.isMinimized());
    QVERIFY(askYesNo(QStringLiteral("Συνέχεια;"), QString(), &window));
    QVERIFY(!window.isMinimized());

    // A window the program closed itself stays closed: only a window sent to the tray comes back.
    window.hide();
    showMessage(QStringLiteral("Τέλος"), Dialogs::Icon::None, QString(), &window);
    QVERIFY(window.isHidden());
}

void TestCommon::secondaryWindowIsCentredOverItsOpener()
{
    QWidget opener;
    opener.setGeometry(100, 100, 800, 600);
    opener.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opener));
    QWidget secondary(&opener, Qt::Dialog);
    secondary.resize(300, 200);
    // If the opener has no frame and sits where asked, its centre is (499, 399), which puts the
    // 300 by 200 window at (350, 300).
    centreOver(secondary, &opener);
    QCOMPARE(secondary.frameGeometry().center(), opener.frameGeometry().center());

    QWidget noOpener;
    noOpener.resize(300, 200);
    // Without an opener the window is centred in the usable area of its screen.
    centreOver(noOpener, nullptr);
    QCOMPARE(noOpener.geometry().center(), noOpener.screen()->availableGeometry().center());
}

// Supplies main with the application object the widgets need and runs each private slot as a test.
QTEST_MAIN(TestCommon)
#include "tst_common.moc"
