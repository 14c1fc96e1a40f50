#include "app/sending/message_text.h"
#include "app/sending/message_text_edit.h"

#include <QtTest>

using namespace orv;
using namespace orv::messagetext;

class TestMessageText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countWeighsSpecialCharacters_data();
    void countWeighsSpecialCharacters();
    void countCaptionsOfBothWindows();
    void insertPlaceholderAtCaretSelectsToken_data();
    void insertPlaceholderAtCaretSelectsToken();
    void personaliseReplacesInOrder_data();
    void personaliseReplacesInOrder();
    void escapeMessageEscapesBlanksAndPercentsFirst_data();
    void escapeMessageEscapesBlanksAndPercentsFirst();
    void escapeSenderEscapesBlanksAndPercentsOnly();
    void messageBoxRefusesCharactersPastLimit();
    void messageBoxKeepsLineBreaksAsCrLf();
};

void TestMessageText::countWeighsSpecialCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("messages");

    QTest::newRow("empty") << QString() << 0 << 1;
    QTest::newRow("159 letters") << QString(159, u'α') << 159 << 1;
    QTest::newRow("160 letters") << QString(160, u'α') << 160 << 2;
    QTest::newRow("80 euro signs") << QString(80, u'€') << 160 << 2;
    QTest::newRow("typed line break") << QStringLiteral("ab\r\ncd") << 7 << 1;
    QTest::newRow("lone LF counts 1") << QStringLiteral("a\nb") << 3 << 1;
    QTest::newRow("every double character") << QStringLiteral("€&[]\\{}\r") << 16 << 1;
    QTest::newRow("319 and 320") << QString(319, u'x') << 319 << 2;
    QTest::newRow("320") << QString(320, u'x') << 320 << 3;
}

void TestMessageText::countWeighsSpecialCharacters()
{
    QFETCH(QString, text);
    const Count c = count(text);
    QTEST(c.characters, "characters");
    QTEST(c.messages, "messages");
}

void TestMessageText::countCaptionsOfBothWindows()
{
    const Count empty = count(QString());
    QCOMPARE(sendWindowCharactersCaption(empty), QStringLiteral("χαρακτήρες : 0"));
    QCOMPARE(sendWindowMessagesCaption(empty), QStringLiteral("Μηνύματα 1"));
    QCOMPARE(quickSendCharactersCaption(empty), QStringLiteral("Χαρακτήρες 0"));
    QCOMPARE(quickSendMessagesCaption(count(QString(160, u'a'))), QStringLiteral("Μυνήματα 2"));
}

void TestMessageText::insertPlaceholderAtCaretSelectsToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("expected");

    QTest::newRow("middle") << QStringLiteral("abcdefghij") << 5 << QStringLiteral("abcde|ΟΝΟΜΑ|fghij");
    QTest::newRow("start") << QStringLiteral("abcdefghij") << 0 << QStringLiteral("|ΟΝΟΜΑ|abcdefghij");
    QTest::newRow("end") << QStringLiteral("abc") << 3 << QStringLiteral("abc|ΟΝΟΜΑ|");
    QTest::newRow("empty") << QString() << 0 << QStringLiteral("|ΟΝΟΜΑ|");
}

void TestMessageText::insertPlaceholderAtCaretSelectsToken()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    const Insertion done = insertPlaceholder(text, caret, NameToken);
    QTEST(done.text, "expected");
    QCOMPARE(done.selectionStart, caret);
    QCOMPARE(done.selectionLength, NameToken.size());
    QCOMPARE(done.text.mid(done.selectionStart, done.selectionLength), NameToken);
}

void TestMessageText::personaliseReplacesInOrder_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all tokens, repeated")
        << QStringLiteral("|ΟΝΟΜΑ| |ΜΕΤΑΒΛΗΤΗ1|-|ΜΕΤΑΒΛΗΤΗ2|-|ΜΕΤΑΒΛΗΤΗ3| |ΟΝΟΜΑ|") << QStringLiteral("Νίκος")
        << QStringList{"1", "2", "3"} << QStringLiteral("Νίκος 1-2-3 Νίκος");
    QTest::newRow("variables trimmed, name as stored")
        << QStringLiteral("[|ΟΝΟΜΑ|][|ΜΕΤΑΒΛΗΤΗ1|][|ΜΕΤΑΒΛΗΤΗ2|]") << QStringLiteral(" Άννα ")
        << QStringList{"  x  ", " ", ""} << QStringLiteral("[ Άννα ][x][]");
    QTest::newRow("name carrying a variable token")
        << QStringLiteral("Γεια |ΟΝΟΜΑ|") << QStringLiteral("A|ΜΕΤΑΒΛΗΤΗ1|") << QStringList{"B", "", ""}
        << QStringLiteral("Γεια AB");
    QTest::newRow("case-sensitive match") << QStringLiteral("|όνομα| |ΟΝΟΜΑ|") << QStringLiteral("Ν")
                                          << QStringList{"", "", ""} << QStringLiteral("|όνομα| Ν");
    QTest::newRow("no tokens") << QStringLiteral("Καλή χρονιά") << QString() << QStringList{"", "", ""}
                               << QStringLiteral("Καλή χρονιά");
}

void TestMessageText::personaliseReplacesInOrder()
{
    QFETCH(QString, templateText);
    QFETCH(QString, name);
    QFETCH(QStringList, variables);
    QTEST(personalise(templateText, name, variables.at(0), variables.at(1), variables.at(2)), "expected");
}

void TestMessageText::escapeMessageEscapesBlanksAndPercentsFirst_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("personalised sample") << personalise(QStringLiteral("|ΟΝΟΜΑ| 50% & +"), QStringLiteral("Μαρία"), {},
                                                        {}, {})
                                         << QStringLiteral("Μαρία%2050%25%20~%20|");
    QTest::newRow("line break: CR kept, LF escaped") << QStringLiteral("a\r\nb") << QStringLiteral("a\r%0Ab");
    QTest::newRow("escaped percent not escaped again") << QStringLiteral("%20") << QStringLiteral("%2520");
    QTest::newRow("others unchanged") << QStringLiteral("€=?#|") << QStringLiteral("€=?#|");
}

void TestMessageText::escapeMessageEscapesBlanksAndPercentsFirst()
{
    QFETCH(QString, text);
    QTEST(escapeMessage(text), "expected");
}

void TestMessageText::escapeSenderEscapesBlanksAndPercentsOnly()
{
    QCOMPARE(escapeSender(QStringLiteral("My Shop 5%&+")), QStringLiteral("My%20Shop%205%25&+"));
    QCOMPARE(escapeSender(QString()), QString());
}

void TestMessageText::messageBoxRefusesCharactersPastLimit()
{
    MessageTextEdit box;
    box.setText(QString(305, u'a'));
    box.moveCaretToEnd();
    QTest::keyClicks(&box, QStringLiteral("bc"));
    QCOMPARE(box.text().size(), MaxMessageLength);
    QVERIFY(box.text().endsWith(u'b'));

    // At 305 a line break (two stored characters) does not fit.
    box.setText(QString(305, u'a'));
    box.moveCaretToEnd();
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.text(), QString(305, u'a'));

    box.setText(QString(400, u'a'));
    QCOMPARE(box.text().size(), MaxMessageLength);
}

void TestMessageText::messageBoxKeepsLineBreaksAsCrLf()
{
    MessageTextEdit box;
    box.setText(QStringLiteral("ab\r\ncd"));
    QCOMPARE(box.text(), QStringLiteral("ab\r\ncd"));
    box.moveCaretToEnd();
    QCOMPARE(box.caretPosition(), 6);
    box.select(4, 2);
    QCOMPARE(box.textCursor().selectedText(), QStringLiteral("cd"));
}

QTEST_MAIN(TestMessageText)
#include "tst_message_text.moc"
