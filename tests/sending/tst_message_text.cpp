/*
 * Checks how the text of a message is measured, filled in, escaped and edited. A template goes
 * from the edit box, which holds it to a maximum of stored characters, through personalise(),
 * which fills in name, greeting and variables, to escapeMessage(), which prepares it for sending.
 * Two measures are in play and must not be mixed: count() weighs some characters double to find
 * the number of SMS, while the limit of the box goes by stored characters, a line break being two.
 */
#include "app/sending/message_text.h"
#include "app/sending/vocative.h"
#include "app/sending/message_text_edit.h"

#include <QClipboard>
#include <QMimeData>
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
    void placeholdersAreFoundAndRemoved_data();
    void greetingIsTheFirstNameInTheVocative_data();
    void greetingIsTheFirstNameInTheVocative();
    void placeholdersAreFoundAndRemoved();
    void escapeMessageEscapesBlanksAndPercentsFirst_data();
    void escapeMessageEscapesBlanksAndPercentsFirst();
    void escapeSenderEscapesBlanksAndPercentsOnly();
    void messageBoxRefusesCharactersPastLimit();
    void messageBoxKeepsLineBreaksAsCrLf();
    void everyWayIntoTheBoxEndsAtTheLimit_data();
    void everyWayIntoTheBoxEndsAtTheLimit();
    void placeholderThatDoesNotFitIsNotInserted();
    void footerGoesOnALineOfItsOwn_data();
    void footerGoesOnALineOfItsOwn();
};

// The rows fix the two rules of count(): the number of messages is the weight divided by 160,
// rounded down, plus 1, and a few characters weigh 2.
void TestMessageText::countWeighsSpecialCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("messages");

    // An empty text still counts as one message.
    QTest::newRow("empty") << QString() << 0 << 1;
    QTest::newRow("159 letters") << QString(159, u'α') << 159 << 1;
    // A weight of exactly 160 already makes two messages: 160 / 160 + 1 = 2, whereas 159 gives 0 +
    // 1.
    QTest::newRow("160 letters") << QString(160, u'α') << 160 << 2;
    QTest::newRow("80 euro signs") << QString(80, u'€') << 160 << 2;
    // The CR weighs 2 and the LF 1, so the four letters and the break come to 7.
    QTest::newRow("typed line break") << QStringLiteral("ab\r\ncd") << 7 << 1;
    QTest::newRow("lone LF counts 1") << QStringLiteral("a\nb") << 3 << 1;
    // Eight characters of weight 2 each. A character added to the double ones belongs in this row,
    // with 2 more in the sum.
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
    // The two windows word the same count differently, with and without a colon, so each has its
    // own caption functions.
    const Count empty = count(QString());
    QCOMPARE(sendWindowCharactersCaption(empty), QStringLiteral("Χαρακτήρες : 0"));
    QCOMPARE(sendWindowMessagesCaption(empty), QStringLiteral("Μηνύματα 1"));
    QCOMPARE(quickSendCharactersCaption(empty), QStringLiteral("Χαρακτήρες 0"));
    QCOMPARE(quickSendMessagesCaption(count(QString(160, u'a'))), QStringLiteral("Μηνύματα 2"));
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
    // The caret is an offset into the text, from 0 up to its length. The token goes in there
    // without blanks around it and is reported as the selection, so start and length must describe
    // the new text, not the old one.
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
    // Only the variables are trimmed. The blanks around the name stay, and a variable of one blank
    // leaves nothing between the brackets.
    QTest::newRow("variables trimmed, name as stored")
        << QStringLiteral("[|ΟΝΟΜΑ|][|ΜΕΤΑΒΛΗΤΗ1|][|ΜΕΤΑΒΛΗΤΗ2|]") << QStringLiteral(" Άννα ")
        << QStringList{"  x  ", " ", ""} << QStringLiteral("[ Άννα ][x][]");
    // The name is filled in before the variables, so a variable token that arrives with the name
    // is replaced too: first "Γεια A|ΜΕΤΑΒΛΗΤΗ1|", then "Γεια AB". Another order of replacement
    // would leave the token in the message.
    QTest::newRow("name carrying a variable token")
        << QStringLiteral("Γεια |ΟΝΟΜΑ|") << QStringLiteral("A|ΜΕΤΑΒΛΗΤΗ1|") << QStringList{"B", "", ""}
        << QStringLiteral("Γεια AB");
    // Tokens match by exact case; the one in small letters is ordinary text and is sent as it
    // stands.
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

// Each row gives a full name and the form used to address the person. The expected greeting holds
// the first name only, so a surname in the input must vanish.
void TestMessageText::greetingIsTheFirstNameInTheVocative_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("greeting");
    // -ος: -ο with the accent just before it, -ε further back, -έ on -ός itself.
    QTest::newRow("Γιώργος") << "Γιώργος Παπαδόπουλος" << "Γιώργο";
    QTest::newRow("Νίκος") << "Νίκος" << "Νίκο";
    QTest::newRow("Σταύρος") << "Σταύρος Ρήγας" << "Σταύρο";
    QTest::newRow("Κυριάκος") << "Κυριάκος" << "Κυριάκο";
    // The accent is on the third syllable from the end, not on the one before -ος, so the ending
    // is -ε, unlike in "Νίκος".
    QTest::newRow("Άγγελος") << "Άγγελος" << "Άγγελε";
    QTest::newRow("Γεώργιος") << "Γεώργιος Νίκου" << "Γεώργιε";
    QTest::newRow("Νικόλαος") << "Νικόλαος" << "Νικόλαε";
    QTest::newRow("Χαράλαμπος") << "Χαράλαμπος" << "Χαράλαμπε";
    QTest::newRow("Στυλιανός") << "Στυλιανός" << "Στυλιανέ";
    // The common names that break the rule.
    QTest::newRow("Κωνσταντίνος") << "Κωνσταντίνος" << "Κωνσταντίνε";
    // The accent is not just before the ending, so the rule would give -ε; the name is an
    // exception in the other direction from "Κωνσταντίνος", where the rule would give -ο.
    QTest::newRow("Στέλιος") << "Στέλιος" << "Στέλιο";
    QTest::newRow("Ματθαίος") << "Ματθαίος" << "Ματθαίε";
    // -ης, -ας, and the endings that do not change.
    QTest::newRow("Θεμιστοκλής") << "Θεμιστοκλής Παπαδόπουλος" << "Θεμιστοκλή";
    QTest::newRow("Γιάννης") << "Γιάννης" << "Γιάννη";
    QTest::newRow("Κώστας") << "Κώστας" << "Κώστα";
    QTest::newRow("Λουκάς") << "Λουκάς" << "Λουκά";
    QTest::newRow("Μαρία") << "Μαρία Νίκου" << "Μαρία";
    QTest::newRow("Ελένη") << "Ελένη" << "Ελένη";
    QTest::newRow("Σπυρίδων") << "Σπυρίδων" << "Σπυρίδων";
    QTest::newRow("Μιχαήλ") << "Μιχαήλ" << "Μιχαήλ";
    // Capitals, surname first after a comma, Latin letters, nothing.
    QTest::newRow("capitals") << "ΓΙΩΡΓΟΣ ΝΙΚΟΥ" << "ΓΙΩΡΓΟ";
    // Capitals carry no accent to decide between -ο and -ε, yet this name must come out with -Ε
    // and "ΓΙΩΡΓΟΣ" with -Ο.
    QTest::newRow("formal in capitals") << "ΔΗΜΗΤΡΙΟΣ" << "ΔΗΜΗΤΡΙΕ";
    QTest::newRow("exception in capitals") << "ΣΤΕΛΙΟΣ" << "ΣΤΕΛΙΟ";
    QTest::newRow("capitals -ης") << "ΘΕΜΙΣΤΟΚΛΗΣ" << "ΘΕΜΙΣΤΟΚΛΗ";
    QTest::newRow("surname, name") << "Παπαδόπουλος, Γιώργος" << "Γιώργο";
    // A Latin name loses its surname but keeps its ending, since only Greek endings are changed.
    QTest::newRow("Latin") << "Giorgos Papadopoulos" << "Giorgos";
    QTest::newRow("empty") << "  " << "";
}

void TestMessageText::greetingIsTheFirstNameInTheVocative()
{
    QFETCH(QString, name);
    QFETCH(QString, greeting);
    QCOMPARE(messagetext::vocativeOfFirstName(name), greeting);
    // The greeting must also reach the message through its token, worked out from the full name
    // that personalise() receives. With a blank name nothing stands between the blank and the
    // exclamation mark.
    QCOMPARE(messagetext::personalise("Χρόνια πολλά |ΠΡΟΣΦΩΝΗΣΗ|!", name, {}, {}, {}),
             "Χρόνια πολλά " + greeting + "!");
}

void TestMessageText::placeholdersAreFoundAndRemoved_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("removed");
    QTest::newRow("none") << "Έκπτωση 20%" << QStringList() << "Έκπτωση 20%";
    // The blank before the token goes with it, otherwise the comma would be left standing after a
    // blank.
    QTest::newRow("name before a comma") << "Γεια σου |ΟΝΟΜΑ|, έκπτωση!" << QStringList{"|ΟΝΟΜΑ|"}
                                         << "Γεια σου, έκπτωση!";
    // The found tokens come in the fixed order of the tokens, not of the text, and a repeated one
    // is listed once. Removing the first word also leaves no blank at the start.
    QTest::newRow("two, in token order") << "|ΜΕΤΑΒΛΗΤΗ2| και |ΟΝΟΜΑ| |ΟΝΟΜΑ| τέλος"
                                         << QStringList{"|ΟΝΟΜΑ|", "|ΜΕΤΑΒΛΗΤΗ2|"} << "και τέλος";
    // The blank before the break goes, but the CR LF itself must not be swallowed as if it were a
    // blank.
    QTest::newRow("line break kept") << "Γεια |ΟΝΟΜΑ|\r\nΤο κατάστημα" << QStringList{"|ΟΝΟΜΑ|"}
                                     << "Γεια\r\nΤο κατάστημα";
    QTest::newRow("bars that are no token") << "a|b|c" << QStringList() << "a|b|c";
}

void TestMessageText::placeholdersAreFoundAndRemoved()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QFETCH(QString, removed);
    QCOMPARE(messagetext::placeholdersIn(text), found);
    QCOMPARE(messagetext::withoutPlaceholders(text), removed);
}

// Besides blanks and percent signs, the first row shows that "&" turns into "~" and "+" into "|".
void TestMessageText::escapeMessageEscapesBlanksAndPercentsFirst_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("personalised sample") << personalise(QStringLiteral("|ΟΝΟΜΑ| 50% & +"), QStringLiteral("Μαρία"), {},
                                                        {}, {})
                                         << QStringLiteral("Μαρία%2050%25%20~%20|");
    QTest::newRow("line break: CR kept, LF escaped") << QStringLiteral("a\r\nb") << QStringLiteral("a\r%0Ab");
    // The percent sign typed by the user becomes %25, giving "%2520". Percents must be escaped
    // before blanks: the other way round, the %20 made from a blank would itself be escaped again.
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
    // Unlike in a message, "&" and "+" stay as they are in a sender.
    QCOMPARE(escapeSender(QStringLiteral("My Shop 5%&+")), QStringLiteral("My%20Shop%205%25&+"));
    QCOMPARE(escapeSender(QString()), QString());
}

void TestMessageText::messageBoxRefusesCharactersPastLimit()
{
    MessageTextEdit box;
    box.setText(QString(305, u'a'));
    box.moveCaretToEnd();
    // The limit is 306 stored characters: the "b" is the last that fits, the "c" is refused.
    QTest::keyClicks(&box, QStringLiteral("bc"));
    QCOMPARE(box.text().size(), MaxMessageLength);
    QVERIFY(box.text().endsWith(u'b'));

    // At 305 a line break (two stored characters) does not fit.
    box.setText(QString(305, u'a'));
    box.moveCaretToEnd();
    // The break would bring the text to 307, and it is refused as a whole rather than cut to a
    // lone CR.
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
    // Positions of the box count a line break as two, as in the stored text, so the end is 6. The
    // document inside QTextEdit counts the break as one and would say 5.
    QCOMPARE(box.caretPosition(), 6);
    // In stored positions "c" is at 4, after two letters, the CR and the LF; the box has to
    // translate this for its cursor.
    box.select(4, 2);
    QCOMPARE(box.textCursor().selectedText(), QStringLiteral("cd"));
}

// How text enters the box in everyWayIntoTheBoxEndsAtTheLimit.
enum class Entry { Paste, Drop, InsertFromCode, SetPlainTextFromCode };

// Each way in gets far more text than fits, and the box must end at exactly 306 stored characters.
// What is cut is the end of the added text, never what was there before and is not replaced.
void TestMessageText::everyWayIntoTheBoxEndsAtTheLimit_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selectionStart"); // -1: caret at the end
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("expected");
    const QString many = QString(400, u'x');
    // Each repeat is 6 characters here but 8 once its two breaks are stored as CR LF, so 60
    // repeats make 480.
    const QString lines = QStringLiteral("ab\ncd\n").repeated(60); // 480 stored characters
    for (const auto &[entry, name] : {std::pair{Entry::Paste, "paste"}, std::pair{Entry::Drop, "drop"},
                                      std::pair{Entry::InsertFromCode, "insert from code"}}) {
        // The column holds an int because the enum is not declared to Qt's meta-type system; the
        // test casts it back.
        const int e = int(entry);
        QTest::addRow("%s into an empty box", name) << e << QString() << -1 << 0 << many << QString(306, u'x');
        // A drop lands at the drop point and leaves a selection elsewhere alone.
        QTest::addRow("%s over the whole text", name)
            << e << QStringLiteral("old text") << 0 << 8 << many
            << (entry == Entry::Drop ? QStringLiteral("old text") + QString(298, u'x') : QString(306, u'x'));
        // The 6 letters already there leave room for 300, and "def" after the caret must survive.
        QTest::addRow("%s in the middle", name)
            << e << QStringLiteral("abcdef") << 3 << 0 << many << QStringLiteral("abc") + QString(300, u'x') + "def";
        // 38 repeats of 8 make 304, and the next "ab" fills the limit exactly.
        QTest::addRow("%s of lines into an empty box", name)
            << e << QString() << -1 << 0 << lines
            << QStringLiteral("ab\r\ncd\r\n").repeated(38) + "ab"; // 306 stored characters
    }
    // Setting the text replaces all of it, so "old" takes up no room and a selection makes no
    // difference.
    QTest::newRow("plain text set from code") << int(Entry::SetPlainTextFromCode) << QStringLiteral("old") << -1 << 0
                                              << many << QString(306, u'x');
}

void TestMessageText::everyWayIntoTheBoxEndsAtTheLimit()
{
    QFETCH(int, entry);
    QFETCH(QString, before);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, added);
    QFETCH(QString, expected);
    MessageTextEdit box;
    box.resize(300, 200);
    box.show();
    // The drop below needs a laid-out box with a real caret rectangle, so the window has to be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText(before);
    if (selectionStart < 0)
        box.moveCaretToEnd();
    else
        box.select(selectionStart, selectionLength);
    auto *mime = new QMimeData;
    mime->setText(added);
    switch (Entry(entry)) {
    case Entry::Paste:
        // The clipboard takes ownership of the data, so this case must not delete it; the other
        // cases delete it themselves.
        QGuiApplication::clipboard()->setMimeData(mime);
        box.paste();
        break;
    case Entry::Drop: {
        // The drop lands where the caret is; move the caret there as a drag would.
        const QPoint at = box.cursorRect().center();
        // A drop is played as the full sequence of enter, move and drop, sent to the viewport,
        // where QTextEdit receives its mouse and drag events.
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box.viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box.viewport(), &drop);
        delete mime;
        break;
    }
    case Entry::InsertFromCode:
        box.insertPlainText(added);
        delete mime;
        break;
    case Entry::SetPlainTextFromCode:
        box.setPlainText(added);
        delete mime;
        break;
    }
    QCOMPARE(box.text(), expected);
}

void TestMessageText::placeholderThatDoesNotFitIsNotInserted()
{
    MessageTextEdit box;
    box.setText(QString(300, u'a'));
    box.moveCaretToEnd();
    QVERIFY(!box.insertToken(NameToken)); // 7 more would make 307
    QCOMPARE(box.text(), QString(300, u'a'));
    // 299 and the 7 characters of the token make exactly 306, so here it fits.
    box.setText(QString(299, u'a'));
    // A selection of length 0 only places the caret, after the second letter.
    box.select(2, 0);
    QVERIFY(box.insertToken(NameToken));
    QCOMPARE(box.text(), QStringLiteral("aa") + NameToken + QString(297, u'a'));
    // After a successful insertion the token is selected, as insertPlaceholder() reports it.
    QCOMPARE(box.textCursor().selectedText(), NameToken);
}

void TestMessageText::footerGoesOnALineOfItsOwn_data()
{
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("cost");
    QTest::newRow("none") << "" << "Γεια" << 0;
    // A footer of blanks is no footer: it adds no line break and costs nothing.
    QTest::newRow("blanks only") << "   " << "Γεια" << 0;
    // The footer is trimmed to 10 characters, and the CR LF before it brings the cost to 12. This
    // is the stored length, not the weight of count(), where the CR would weigh 2.
    QTest::newRow("text") << " STOP 54000 " << "Γεια\r\nSTOP 54000" << 12;
}

void TestMessageText::footerGoesOnALineOfItsOwn()
{
    QFETCH(QString, footer);
    QFETCH(QString, sent);
    QFETCH(int, cost);
    QCOMPARE(messagetext::withFooter("Γεια", footer), sent);
    QCOMPARE(messagetext::footerCost(footer), cost);
}

QTEST_MAIN(TestMessageText)
#include "tst_message_text.moc"
