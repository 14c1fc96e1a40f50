#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv {

class ServerChoiceBox;

// Form1: the database choice window, which sets the file the phone-book and recipient windows use,
// or the database server that holds the program's database for several desks.
class Form1 final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    // What the window reaches in the phone book, which lives above this folder.
    struct Hooks
    {
        // Opens the phone book modally ("Επεξεργασία").
        std::function<void(QWidget *parent)> editPhoneBook;
        // Called with each file found with "Εύρεση"; true when it copied that file's phone book into
        // the default database, and the window then selects the default database.
        std::function<bool(const QString &path, QWidget *parent)> offerPhoneBookCopy;
    };

    explicit Form1(Hooks hooks = {}, QWidget *parent = nullptr);

    // The values OK stored (and the ones read at opening until then).
    int selItem() const { return m_selItem; }
    QString databasePath() const { return m_databasePath; }

    QRadioButton *option(int selItem) const;

private:
    void loadChoice();
    void presetClicked(int selItem);
    void defaultClicked();
    void Command1_Click();
    void Command2_Click();
    void cmdNav_Click();
    void cmdRestore_Click();
    // OK with the server chosen: connects, stores it and makes its tables; false (told) when it fails.
    bool chooseServer();
    // "Μεταφορά του καταλόγου": chooses the server, then copies the desk's phone book to it.
    void moveToServer();
    int selectedOption() const;

    Hooks m_hooks;
    int m_selItem = 0;
    QString m_databasePath;

    QRadioButton *m_options[11] = {};
    ServerChoiceBox *m_serverBox;
    QPushButton *Command1;
    QPushButton *Command2;
    QLabel *Label2;
    QLineEdit *Text1;
    QPushButton *cmdNav;
    QPushButton *cmdRestore;
};

} // namespace orv
