/*
 * Follows sent messages from being saved under a title to being picked again in frmSelectSMS,
 * using a fresh default database for each test. Saving and picking meet in the history table: rows
 * are stored first, then the picker is built and fills its tree from them. Clicks on the tree are
 * imitated by emitting itemClicked, and dialogs are answered by a script that must be set before
 * the call that opens them. The picker's result is read through chosen(), which stays empty until
 * a message has been clicked and confirmed.
 */
#include "app/sending/message_history.h"
#include "app/sending/saved_messages.h"
#include "app/sending/saved_messages_window.h"
#include "common/ui/scripteddialogs.h"
#include "quicksend_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace orv;
using namespace orv::testing;

class TestSavedMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void sameTitleTwiceGivesTwoRowsNewestFirst();
    void nodeClickPreviewsAndRootChangesOnlyTheStatus();
    void choosingAsksAndReturnsTheClickedText();
    void choosingBeforeAnyClickClosesWithoutChange();
    void saveFailureSavesNothingAndSaysWhy();

private:
    // The messages hang below the single root. Qt returns null for an index out of range, so a
    // test must have stored enough rows before using the result.
    QTreeWidgetItem *node(frmSelectSMS &picker, int index) const
    {
        return picker.TreeView1->topLevelItem(0)->child(index);
    }

    ScriptedDialogs *m_dialogs = nullptr;
};

// The Greek locale must be set before a picker is built, because the row captions contain dates
// with Π.Μ. Fresh dialogs and a fresh database keep counts of messages and rows from carrying over
// between tests.
void TestSavedMessages::init()
{
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    m_dialogs = ScriptedDialogs::install();
    freshDefaultDatabase();
}

void TestSavedMessages::sameTitleTwiceGivesTwoRowsNewestFirst()
{
    m_dialogs->answerInput(QStringLiteral("Τιμές"));
    QVERIFY(savedmessages::saveWithTitle(QStringLiteral("ΚΑΦΕ"), QStringLiteral("πρώτο"), nullptr));
    m_dialogs->answerInput(QStringLiteral("Τιμές"));
    QVERIFY(savedmessages::saveWithTitle(QStringLiteral("ΚΑΦΕ"), QStringLiteral("δεύτερο"), nullptr));
    // An input box without an answer does not stop the save: the message is stored with no title,
    // and its row ends in " - " with nothing after it.
    m_dialogs->answerInput(std::nullopt);
    QVERIFY(savedmessages::saveWithTitle(QStringLiteral("ΚΑΦΕ"), QStringLiteral("τρίτο"), nullptr));
    // The title box is preset to the sender and confirmed each time.
    QCOMPARE(m_dialogs->shown().first().message.title, savedmessages::TitleCaption);
    QCOMPARE(m_dialogs->messageTexts().count(savedmessages::SavedMessageText), 3);

    frmSelectSMS picker;
    QCOMPARE(picker.windowTitle(), QStringLiteral("Επιλογή μηνύματος"));
    QTreeWidgetItem *root = picker.TreeView1->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("Απεσταλμένα"));
    QVERIFY(root->isExpanded());
    QCOMPARE(root->childCount(), 3);
    // Index 0 is the untitled third save and index 1 the second, so the newest comes first and
    // equal titles are not merged.
    QVERIFY(node(picker, 0)->text(0).endsWith(QStringLiteral(" - ")));
    QVERIFY(node(picker, 1)->text(0).endsWith(QStringLiteral(" - Τιμές")));
    emit picker.TreeView1->itemClicked(node(picker, 1), 0);
    QCOMPARE(picker.Text1->toPlainText(), QStringLiteral("| ΚΑΦΕ |\nδεύτερο"));
}

void TestSavedMessages::nodeClickPreviewsAndRootChangesOnlyTheStatus()
{
    Database db(folders::defaultDatabase());
    QVERIFY(messagehistory::add(db, QDateTime(QDate(2026, 3, 5), QTime(9, 5, 7)), QStringLiteral("S"),
                                QStringLiteral("α\r\nβ"), QStringLiteral("Τ")));
    frmSelectSMS picker;
    QCOMPARE(picker.StatusPanel1->text(), QStringLiteral("Vellamo Software - Orvanta"));
    // Day, month and hour have no leading zero, while minutes and seconds do: 09:05:07 on 5 March
    // becomes 5/3/2026 9:05:07 Π.Μ.
    QCOMPARE(node(picker, 0)->text(0), QStringLiteral("5/3/2026 9:05:07 Π.Μ. - Τ"));
    emit picker.TreeView1->itemClicked(node(picker, 0), 0);
    QCOMPARE(picker.StatusPanel1->text(), QStringLiteral("Αποστολή της : 5/3/2026 9:05:07 Π.Μ. - Τ"));
    QCOMPARE(picker.Text1->toPlainText(), QStringLiteral("| S |\nα\nβ"));
    // Clicking the root puts its own caption in the status line but leaves the preview of the last
    // message in place.
    emit picker.TreeView1->itemClicked(picker.TreeView1->topLevelItem(0), 0);
    QCOMPARE(picker.StatusPanel1->text(), QStringLiteral("Αποστολή της : Απεσταλμένα"));
    QCOMPARE(picker.Text1->toPlainText(), QStringLiteral("| S |\nα\nβ"));
}

void TestSavedMessages::choosingAsksAndReturnsTheClickedText()
{
    Database db(folders::defaultDatabase());
    QVERIFY(messagehistory::add(db, QDateTime::currentDateTime(), QStringLiteral("S"), QStringLiteral("κείμενο"),
                                QString()));
    frmSelectSMS picker;
    picker.show();
    emit picker.TreeView1->itemClicked(node(picker, 0), 0);
    // No keeps the window open, so another message can still be picked; the same button answered
    // with Yes closes it.
    m_dialogs->answer(Dialogs::Answer::No);
    picker.Command1->click();
    QCOMPARE(m_dialogs->last().message.text, savedmessages::ChooseQuestion);
    QVERIFY(picker.isVisible());
    m_dialogs->answer(Dialogs::Answer::Yes);
    picker.Command1->click();
    QVERIFY(!picker.isVisible());
    QVERIFY(picker.chosen());
    // The chosen message has sender and text apart, not the combined "| S |" form shown in the
    // preview.
    QCOMPARE(picker.chosen()->sender, QStringLiteral("S"));
    QCOMPARE(picker.chosen()->text, QStringLiteral("κείμενο"));
}

void TestSavedMessages::choosingBeforeAnyClickClosesWithoutChange()
{
    Database db(folders::defaultDatabase());
    QVERIFY(messagehistory::add(db, QDateTime::currentDateTime(), QStringLiteral("S"), QStringLiteral("x"), QString()));
    frmSelectSMS picker;
    picker.show();
    m_dialogs->answer(Dialogs::Answer::Yes);
    picker.Command1->click();
    QVERIFY(!picker.isVisible());
    // Even after Yes there is no result, so a caller has to test chosen() before reading it.
    QVERIFY(!picker.chosen());
}

void TestSavedMessages::saveFailureSavesNothingAndSaysWhy()
{
    {
        // The inner block ends this connection before the save is tried on the database that now
        // lacks its table.
        Database db(folders::defaultDatabase());
        QVERIFY(db.execute(QStringLiteral("DROP TABLE history")));
    }
    m_dialogs->answerInput(QStringLiteral("Τ"));
    QVERIFY(!savedmessages::saveWithTitle(QStringLiteral("S"), QStringLiteral("x"), nullptr));
    const ScriptedDialogs::Shown &shown = m_dialogs->last();
    QCOMPARE(shown.message.icon, Dialogs::Icon::Critical);
    // The error text must be a number, a dash and then a character that is not a blank, as in
    // "1-no such table".
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+-\\S")).match(shown.message.text).hasMatch(),
             qPrintable(shown.message.text));

    frmSelectSMS picker; // a missing table is reported, the picker still opens
    QCOMPARE(picker.TreeView1->topLevelItem(0)->childCount(), 0);
    QCOMPARE(m_dialogs->last().message.icon, Dialogs::Icon::Critical);
}

QTEST_MAIN(TestSavedMessages)
#include "tst_saved_messages.moc"
