/*
 * Pins down the text rules of quick sending with literal inputs and literal results: how typed
 * numbers reach one international form, when a send is refused, and how gateway replies, amounts,
 * the log and the account address are read or built. Table-driven tests come in pairs: a function
 * ending in _data declares typed columns and adds rows, then the test of the same name runs once
 * per row and fetches values by column name, so both sides must agree on names and types. A
 * refused number is an empty optional, written in the tables as an empty string. The log test
 * works on a real file in the data folder.
 */
#include "app/sending/quick_send_rules.h"
#include "number_forms.h"
#include "quicksend_fixture.h"

#include <QtTest>

using namespace orv;
using namespace orv::quicksend;

class TestQuickSendRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listLinesAreNormalised_data();
    void listLinesAreNormalised();
    void tenThousandMixedLinesSplitIntoSentAndSkipped();
    void blankLinesAreNoNumbers();
    void singleNumberTakesTheNormalForm_data();
    void singleNumberTakesTheNormalForm();
    void everyWrittenFormIsPostedAsTheNumber_data();
    void everyWrittenFormIsPostedAsTheNumber();
    void sendChecksComeInOrder_data();
    void sendChecksComeInOrder();
    void amountReadsTypedOrTextValues_data();
    void amountReadsTypedOrTextValues();
    void damagedLogStillLoads();
    void accountUrlKeepsTypedValuesInsideTheirKeys();
    void listEndCountsOnlyAnsweredMessages();
    void storedIdLosesTheGatewayPrefix_data();
    void storedIdLosesTheGatewayPrefix();
};

// The accepted Greek rows are one number in different spellings, so they share one result:
// 6971234567 gains +30, 306971234567 gains the plus, and 00306971234567 swaps its 00 for the plus.
void TestQuickSendRules::listLinesAreNormalised_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("number"); // empty: refused
    QTest::newRow("ten digits") << "6971234567"
                                << "+306971234567";
    QTest::newRow("international") << "+306971234567"
                                   << "+306971234567";
    QTest::newRow("blank in front of 30") << " 306971234567"
                                          << "+306971234567";
    QTest::newRow("12 without plus") << "306971234567"
                                     << "+306971234567";
    QTest::newRow("14 with 00") << "00306971234567"
                                << "+306971234567";
    // Without the dashes this is 69712345, two digits short of ten. The dashes are not the reason
    // for the refusal, as the en dash row below is accepted.
    QTest::newRow("eight digits with dashes: no number") << "697-123-45"
                                                         << "";
    QTest::newRow("ten digits and a blank") << "6971234567 "
                                            << "+306971234567";
    QTest::newRow("en dashes") << QString::fromUtf8("697\u2013123\u20134567")
                                                    << "+306971234567";
    // These are the digits 6971234567 as fullwidth characters outside ASCII. The result is
    // compared character by character, so they must come out as plain ASCII digits and not merely
    // be recognised as digits.
    QTest::newRow("fullwidth digits")
        << QString::fromUtf8("\uFF16\uFF19\uFF17\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17") << "+306971234567";
    QTest::newRow("other country") << "+44 7700 900123"
                                   << "+447700900123";
    // Ten digits long, just like a valid mobile number, so length alone cannot decide: the leading
    // 2 instead of 69 must lead to the refusal, here and with +30 in front.
    QTest::newRow("landline: no SMS") << "2101234567"
                                      << "";
    QTest::newRow("landline with +30") << "+302101234567"
                                       << "";
    QTest::newRow("garbage") << "abc-de"
                             << "";
    QTest::newRow("empty line") << ""
                                << "";
    QTest::newRow("too short") << "697123"
                               << "";
    // Differs from the accepted 00306971234567 by the plus alone: a plus followed by 00 is
    // refused, not repaired.
    QTest::newRow("15 characters") << "+00306971234567"
                                   << "";
}

void TestQuickSendRules::listLinesAreNormalised()
{
    QFETCH(QString, line);
    QFETCH(QString, number);
    // A refusal becomes a null QString, which Qt treats as equal to the empty string in the table.
    QCOMPARE(normaliseListNumber(line).value_or(QString()), number);
}

void TestQuickSendRules::tenThousandMixedLinesSplitIntoSentAndSkipped()
{
    QStringList typed;
    // The LL suffix is needed because 6970000000 does not fit in 32 bits. The cut depends on i %
    // 3: i = 0 keeps ten digits, i = 1 nine and i = 2 eight, and then the pattern repeats.
    for (int i = 0; i < 10000; ++i)
        typed.append(QString::number(6970000000LL + i).left(10 - i % 3)); // lengths 10, 9, 8
    const QStringList lines = listLines(typed.join(QStringLiteral("\r\n")));
    QCOMPARE(lines.size(), 10000);
    int sent = 0;
    for (const QString &line : lines)
        sent += normaliseListNumber(line) ? 1 : 0;
    // Full-length numbers occur at i = 0, 3, 6 up to 9999, which makes 9999 / 3 + 1 = 3334. The
    // shortened ones must all be refused.
    QCOMPARE(sent, 3334);
    // The blanks around the number are gone in the message. A landline gets a different text,
    // because it is a readable number that cannot take an SMS, and it keeps its inner blank as
    // typed.
    QCOMPARE(notPostedMessage(QStringLiteral(" 69712 ")),
             QString::fromUtf8("Το «69712» δεν είναι αριθμός κινητού τηλεφώνου. Γράψτε τον αριθμό με τα 10 ψηφία του "
                               "(69…) ή με τον κωδικό της χώρας (+30…). Το μήνυμα δεν στάλθηκε."));
    QCOMPARE(notPostedMessage(QStringLiteral("210 1234567")),
             QStringLiteral("Το 210 1234567 είναι σταθερό τηλέφωνο και δεν δέχεται SMS. Το μήνυμα δεν στάλθηκε."));
}

// An Enter after the last number, or an empty line between two, adds no number to count or refuse.
void TestQuickSendRules::blankLinesAreNoNumbers()
{
    // Splitting at the line breaks gives seven pieces: four numbers, two empty ones and one
    // holding two blanks. The last kind shows that a line of blanks counts as empty too.
    QCOMPARE(listLines("6971111111\r\n\r\n6972222222\r\n  \r\n6973333333\r\n6974444444\r\n"),
             (QStringList{"6971111111", "6972222222", "6973333333", "6974444444"}));
    // A lone line break must give an empty list, not a list with one empty entry.
    QCOMPARE(listLines("\r\n"), QStringList());
}

void TestQuickSendRules::singleNumberTakesTheNormalForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("posted");
    QTest::newRow("ten digits") << "6971234567" << "+306971234567";
    QTest::newRow("blanks and 0030") << " 0030 697 123 4567 " << "+306971234567";
    QTest::newRow("international") << "+306971234567" << "+306971234567";
    // The bracketed 0 has to go together with its brackets; keeping it would give +3006971234567.
    QTest::newRow("+30 (0)") << "+30 (0) 697 123 4567" << "+306971234567";
    QTest::newRow("tel: and a word after") << QString::fromUtf8("tel:6971234567 κινητό") << "+306971234567";
    QTest::newRow("no number: not posted") << " 12345 " << "";
    // Joined across the word, 6971 and 234567 would form a valid ten-digit mobile number. The row
    // demands a refusal instead, while the row above accepts a word that follows a complete
    // number.
    QTest::newRow("digits after a word: not posted") << QString::fromUtf8("6971 κινητό 234567") << "";
    QTest::newRow("landline: not posted") << "210 123 4567" << "";
}

void TestQuickSendRules::singleNumberTakesTheNormalForm()
{
    QFETCH(QString, typed);
    QFETCH(QString, posted);
    QCOMPARE(singleNumber(typed).value_or(QString()), posted);
    // The end-of-run notification and each list line take the same number.
    QCOMPARE(postedNumber(typed).value_or(QString()), posted);
    QCOMPARE(normaliseListNumber(typed).value_or(QString()), posted);
}

// The rows come from a shared helper, which has to declare a QString column called typed, since
// the test fetches that name. Each row must spell the number +306971000018.
void TestQuickSendRules::everyWrittenFormIsPostedAsTheNumber_data()
{
    orv::testing::addNumberForms();
}

void TestQuickSendRules::everyWrittenFormIsPostedAsTheNumber()
{
    QFETCH(QString, typed);
    QCOMPARE(singleNumber(typed).value_or(QString()), QStringLiteral("+306971000018"));
    QCOMPARE(normaliseListNumber(typed).value_or(QString()), QStringLiteral("+306971000018"));
}

void TestQuickSendRules::sendChecksComeInOrder_data()
{
    QTest::addColumn<float>("available");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("scheduled");
    QTest::addColumn<QString>("hour");
    QTest::addColumn<int>("check");
    using C = SendCheck;
    // Everything is missing in this row, yet the result is NoCredits, so the balance is checked
    // ahead of sender, text and recipients. The failing rows below break one thing each.
    QTest::newRow("no credits before anything") << 0.01f << ""
                                                << ""
                                                << "" << false << "" << int(C::NoCredits);
    // A balance equal to the minimum still passes. The f suffix matters: the column is declared as
    // float, and Qt Test checks the type of each value against its column.
    QTest::newRow("exactly the minimum") << 0.015f << "S"
                                         << "T"
                                         << "1" << false << "" << int(C::Ok);
    // A sender made of one blank counts as missing, although the string is not empty.
    QTest::newRow("no sender") << 1.f << " "
                               << "T"
                               << "1" << false << "" << int(C::NoSender);
    QTest::newRow("no text") << 1.f << "S"
                             << ""
                             << "1" << false << "" << int(C::NoText);
    QTest::newRow("no recipients") << 1.f << "S"
                                   << "T"
                                   << "" << false << "" << int(C::NoRecipients);
    // The empty hour is a fault here because scheduled is true; the rows above leave it empty as
    // well, but with scheduled false.
    QTest::newRow("scheduled without hour") << 1.f << "S"
                                            << "T"
                                            << "1" << true << "" << int(C::NoScheduleTime);
    QTest::newRow("scheduled with hour") << 1.f << "S"
                                         << "T"
                                         << "1" << true << "09" << int(C::Ok);
}

void TestQuickSendRules::sendChecksComeInOrder()
{
    QFETCH(float, available);
    QFETCH(QString, sender);
    QFETCH(QString, text);
    QFETCH(QString, number);
    QFETCH(bool, scheduled);
    QFETCH(QString, hour);
    QFETCH(int, check);
    // Values are matched by position and several neighbours are strings, so a changed member order
    // in SendInput could still compile and feed the checks the wrong texts.
    SendInput input{available, sender, text, number, QString(), scheduled, hour, QStringLiteral("05")};
    QCOMPARE(int(checkSend(input)), check);
    // After the swap the number box is empty and the list holds its text. With no recipients both
    // are empty, so that row still expects NoRecipients.
    std::swap(input.number, input.list);
    QCOMPARE(int(checkSend(input)), check); // the list stands for the number box
}

void TestQuickSendRules::amountReadsTypedOrTextValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("amount"); // -1: none
    QTest::newRow("typed") << QVariant(12.5) << 12.5;
    QTest::newRow("text with point") << QVariant(QStringLiteral(" 0.01 ")) << 0.01;
    QTest::newRow("null") << QVariant() << -1.0;
    QTest::newRow("no number") << QVariant(QStringLiteral("n/a")) << -1.0;
}

void TestQuickSendRules::amountReadsTypedOrTextValues()
{
    QFETCH(QVariant, value);
    QFETCH(double, amount);
    QCOMPARE(amountValue(value).value_or(-1.0), amount);
}

void TestQuickSendRules::damagedLogStillLoads()
{
    const QString path = folders::dataFile(LogFileName);
    QByteArray bytes = "ID=1|+306971111111\r\n";
    bytes += QByteArray(200000, 'x') + "\n";
    // The explicit length 8 is required because the first byte is zero; without it QByteArray
    // would stop there and the line would be empty.
    bytes += QByteArray("\x00\x01\xff\xfe|bin", 8) + "\n";
    bytes += "ID=2|+306972222222"; // no line break at the end
    testing::writeFile(path, bytes);
    const QStringList lines = readLog(path);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("ID=1|+306971111111"));
    // The 200000 characters come back cut to MaxLogEntryLength, and the entries after them are
    // still read.
    QCOMPARE(lines.at(1), QString(MaxLogEntryLength, u'x'));
    QVERIFY(!lines.at(2).contains(QChar(0)));
    QVERIFY(lines.at(2).endsWith(QStringLiteral("|bin")));
    QCOMPARE(lines.at(3), QStringLiteral("ID=2|+306972222222"));

    // The file ends without a line break, so appending has to start a new line first. Otherwise
    // the new entry would join ID=2 and the count would stay at 4 instead of 5.
    QVERIFY(appendLog(path, logLine(QStringLiteral("ID=3"), QStringLiteral("+306973333333"))));
    QCOMPARE(readLog(path).size(), 5);
    QCOMPARE(readLog(path).last(), QStringLiteral("ID=3|+306973333333"));
}

void TestQuickSendRules::accountUrlKeepsTypedValuesInsideTheirKeys()
{
    QCOMPARE(accountDataUrl(QStringLiteral("h:81"), QStringLiteral("demo"), QStringLiteral("pw")),
             QStringLiteral("http://h:81/sms/data.asp?mUsername=demo&mPassword=pw"));
    // Encoding & as %26 and = as %3D keeps the whole password inside mPassword. Left as typed, its
    // tail would become a second mUsername parameter.
    QCOMPARE(accountDataUrl(QStringLiteral("h"), QStringLiteral("a&b"), QStringLiteral("x=1&mUsername=z")),
             QStringLiteral("http://h/sms/data.asp?mUsername=a%26b&mPassword=x%3D1%26mUsername%3Dz"));
}

void TestQuickSendRules::listEndCountsOnlyAnsweredMessages()
{
    // A count of zero adds no line of its own: (3, 0) gives the first sentence alone, and (2, 0,
    // 3) goes straight to the line about numbers that are not mobiles. The wording also switches
    // between singular for 1 and plural for 2 or 3.
    QCOMPARE(listDoneMessage(3, 0), QStringLiteral("Η αποστολή τελείωσε. Στάλθηκαν 3 μηνύματα"));
    QVERIFY(listDoneMessage(1, 2).startsWith(QStringLiteral("Η αποστολή τελείωσε. Στάλθηκε 1 μήνυμα\r\n")));
    QVERIFY(listDoneMessage(1, 2).endsWith(QStringLiteral(": 2")));
    QCOMPARE(listDoneMessage(2, 0, 3),
             QStringLiteral("Η αποστολή τελείωσε. Στάλθηκαν 2 μηνύματα\r\nΔεν στάλθηκαν, γιατί δεν είναι αριθμοί "
                            "κινητών (σταθερά τηλέφωνα ή αριθμοί που δεν διαβάζονται): 3"));
}

void TestQuickSendRules::storedIdLosesTheGatewayPrefix_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("single");
    QTest::addColumn<QString>("list");
    QTest::newRow("id") << "ID=12345" << "12345" << "12345";
    QTest::newRow("id with blank") << "ID= 77" << "77" << "77";
    QTest::newRow("other reply") << "ERR: 102" << "ERR: 102" << "ERR: 102";
    // With no id left, the single send stores one blank while the list send stores an empty
    // string, so the two functions cannot replace each other. A bare "ID=" is treated the same
    // way.
    QTest::newRow("empty") << "" << " " << "";
    QTest::newRow("bare prefix") << "ID=" << " " << "";
}

void TestQuickSendRules::storedIdLosesTheGatewayPrefix()
{
    QFETCH(QString, reply);
    // QTEST compares with the named column directly, which is why single and list are not fetched
    // above.
    QTEST(singleMsgid(reply), "single");
    QTEST(listMsgid(reply), "list");
}

// No widgets are used, so the tests run without a GUI application. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestQuickSendRules)
#include "tst_quick_send_rules.moc"
