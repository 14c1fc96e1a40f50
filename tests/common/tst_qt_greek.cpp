/*
 * Opens the message, input and file dialogs behind Dialogs, builds the standard context menus of
 * the two text boxes, and compares the texts found there with the Greek ones expected.
 * initTestCase() has to come first, since it installs the texts and swaps in the real dialogs for
 * the tests that follow. The dialog tests hand an opening call to readModal(), which returns the
 * texts once the dialog has closed. The menu test needs no event loop: it reads the actions of a
 * menu that is never shown.
 */
#include "common/ui/dialogs.h"
#include "common/ui/qt_greek.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace orv;

// Qt's own dialogs and menus, opened for real (not scripted), show Greek texts.
class TestQtGreek : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void inputBoxButtons();
    void fileDialog_data();
    void fileDialog();
    void textBoxMenu_data();
    void textBoxMenu();
};

namespace {

// The texts stand in the order findChildren() yields them, with their & mnemonic marks.
struct Shown
{
    QStringList buttons;
    QStringList labels;
};

// Opens a modal dialog with `open`, reads the texts of its visible buttons and labels once it is up,
// then closes it with Escape.
Shown readModal(const std::function<void()> &open)
{
    Shown shown;
    QTimer poll;
    // Capturing locals by reference is sound because open() blocks until the dialog closes, so
    // they outlive each call.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the key press, so that a further tick cannot add the same texts a second
        // time.
        poll.stop();
        for (auto *button : modal->findChildren<QAbstractButton *>())
            if (button->isVisible() && !button->text().isEmpty())
                shown.buttons << button->text();
        for (auto *label : modal->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                shown.labels << label->text();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    // Has to start before open(), which does not return while the dialog is up; the dialog's own
    // event loop then delivers the ticks.
    poll.start(20);
    open();
    return shown;
}

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    // Qt may put the shortcut after a tab in the action's text: "&Αναίρεση\tCtrl+Z" becomes
    // "&Αναίρεση". Disabled entries are kept as well.
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}

} // namespace

void TestQtGreek::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions.
    QVERIFY(installQtGreekTexts(*QCoreApplication::instance()));
    Dialogs::install(nullptr); // the real Qt dialogs
}

void TestQtGreek::messageBoxButtons_data()
{
    // The enum travels as an int and is cast back in the test, so the column needs no meta-type
    // for it.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("ok") << int(Dialogs::Buttons::Ok) << QStringList{"Εντάξει"};
    QTest::newRow("ok-cancel") << int(Dialogs::Buttons::OkCancel) << QStringList{"Εντάξει", "Άκυρο"};
    QTest::newRow("yes-no") << int(Dialogs::Buttons::YesNo) << QStringList{"&Ναι", "Ό&χι"};
    QTest::newRow("retry-cancel") << int(Dialogs::Buttons::RetryCancel) << QStringList{"Επανάληψη", "Άκυρο"};
}

void TestQtGreek::messageBoxButtons()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, expected);
    const Dialogs::Message box{QStringLiteral("Συνέχεια;"), {}, Dialogs::Icon::Question,
                               Dialogs::Buttons(buttons), {}};
    Shown shown = readModal([&] { Dialogs::instance().message(box); });
    // Both lists are sorted because the order of the buttons is not under test, only which ones
    // appear.
    shown.buttons.sort();
    expected.sort();
    QCOMPARE(shown.buttons, expected);
}

void TestQtGreek::inputBoxButtons()
{
    Shown shown = readModal([] { Dialogs::instance().input(QStringLiteral("Όνομα ομάδας"), {}, {}); });
    shown.buttons.sort();
    // The expected list is written in sorted order: QString compares code units, and Ά (U+0386)
    // comes before Ε (U+0395).
    QCOMPARE(shown.buttons, QStringList({"Άκυρο", "Εντάξει"}));
}

void TestQtGreek::fileDialog_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("acceptButton");
    QTest::newRow("open") << int(Dialogs::FileRequest::Mode::Open) << QStringLiteral("Ά&νοιγμα");
    QTest::newRow("save") << int(Dialogs::FileRequest::Mode::Save) << QStringLiteral("Απο&θήκευση");
}

void TestQtGreek::fileDialog()
{
    QFETCH(int, mode);
    QFETCH(QString, acceptButton);
    const Dialogs::FileRequest request{Dialogs::FileRequest::Mode(mode), QStringLiteral("Αρχείο"),
                                       QDir::tempPath(), QStringLiteral("*.txt (*.txt)")};
    const Shown shown = readModal([&] { Dialogs::instance().file(request); });
    // Only looks for the named button, as the dialog may show others too; on failure the message
    // lists those found.
    QVERIFY2(shown.buttons.contains(acceptButton), qPrintable(shown.buttons.join('|')));
    QVERIFY(shown.buttons.contains(QStringLiteral("Άκυρο")));
    for (const char *label : {"Αναζήτηση σε:", "Ό&νομα αρχείου:", "Αρχεία τύπου:"})
        QVERIFY2(shown.labels.contains(QString::fromUtf8(label)), qPrintable(shown.labels.join('|')));
}

void TestQtGreek::textBoxMenu_data()
{
    QTest::addColumn<bool>("multiLine");
    QTest::newRow("line edit") << false;
    QTest::newRow("text edit") << true;
}

void TestQtGreek::textBoxMenu()
{
    QFETCH(bool, multiLine);
    QLineEdit line(QStringLiteral("κείμενο"));
    QTextEdit text(QStringLiteral("κείμενο"));
    // The caller owns the menu. It is declared after both widgets so that it is deleted before
    // them, while a parent widget could not yet have deleted it.
    std::unique_ptr<QMenu> menu(multiLine ? text.createStandardContextMenu() : line.createStandardContextMenu());
    const QStringList texts = menuTexts(menu.get());
    for (const char *entry : {"&Αναίρεση", "&Επανάληψη", "Απο&κοπή", "Αντι&γραφή", "Ε&πικόλληση", "Διαγραφή",
                              "Επιλογή όλων"})
        QVERIFY2(texts.contains(QString::fromUtf8(entry)), qPrintable(texts.join('|')));
}

QTEST_MAIN(TestQtGreek)
#include "tst_qt_greek.moc"
