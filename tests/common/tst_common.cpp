#include "common/folders.h"
#include "common/net/codepage.h"
#include "common/ui/scripteddialogs.h"

#include <QFile>
#include <QtTest>

using namespace orv;

class TestCommon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windows1253RoundTripsGreek();
    void windows1253TurnsUnmappableIntoQuestionMark();
    void dataFileMatchesNamesWithoutCase();
    void scriptedDialogsRecordAndAnswer();
};

void TestCommon::windows1253RoundTripsGreek()
{
    const QString text = QStringLiteral("Γειά σου! ΆΈΉ ϊΰ €");
    const QByteArray bytes = codepage::toWindows1253(text);
    QCOMPARE(bytes.size(), text.size());
    QCOMPARE(bytes.left(4), QByteArray("\xC3\xE5\xE9\xDC"));
    QCOMPARE(codepage::fromWindows1253(bytes), text);
}

void TestCommon::windows1253TurnsUnmappableIntoQuestionMark()
{
    QCOMPARE(codepage::toWindows1253(QStringLiteral("aЖb😀c")), QByteArray("a?b?c"));
    QVERIFY(!codepage::representable(QChar(0x0416)));
    QVERIFY(codepage::representable(QChar(0x03A9)));
}

void TestCommon::dataFileMatchesNamesWithoutCase()
{
    QFile file(folders::dataDir() + QStringLiteral("/SMS.MDB"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(folders::dataFile(QStringLiteral("\\sms.mdb")), file.fileName());
    QCOMPARE(folders::dataFile(QStringLiteral("other.txt")), folders::dataDir() + QStringLiteral("/other.txt"));
    file.remove();
}

void TestCommon::scriptedDialogsRecordAndAnswer()
{
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    dialogs->answer(Dialogs::Answer::No);
    QVERIFY(!askYesNo(QStringLiteral("Συνέχεια;")));
    QVERIFY(askYesNo(QStringLiteral("Ξανά;"))); // empty queue: the default answer
    showMessage(QStringLiteral("Τέλος"), Dialogs::Icon::Information, QStringLiteral("Τίτλος"));
    QCOMPARE(dialogs->messageTexts(), QStringList({"Συνέχεια;", "Ξανά;", "Τέλος"}));
    QCOMPARE(dialogs->last().message.icon, Dialogs::Icon::Information);
    QCOMPARE(dialogs->last().message.title, QStringLiteral("Τίτλος"));
    QCOMPARE(Dialogs::instance().input("?", "", ""), std::nullopt);
}

QTEST_MAIN(TestCommon)
#include "tst_common.moc"
