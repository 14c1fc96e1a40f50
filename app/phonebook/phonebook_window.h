#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace orv {

class BoundForm;
class Database;
class OptOutList;
class RecordSet;

// frmcust: the phone book, one customer at a time, with search, groups, imports and field creation.
class frmcust final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmcust)

public:
    // Opens the phone-book database (the setting Database when SelItem is 8, else sms.mdb).
    explicit frmcust(QWidget *parent = nullptr);
    ~frmcust() override;

    // The window's record set and its database, for the importers that append through it.
    RecordSet &customers() { return *m_customers; }
    Database &database() { return *m_db; }

    // Narrows the record set to one customer ("select * from customers where customerid=").
    void showOnlyCustomer(const QString &customerId);
    // Moves to the first record of the current set with that CustomerID, without narrowing.
    void moveToCustomer(const QString &customerId);
    // Shows the current record again after rows were added from outside (the importers).
    void refresh();

    // The navigator's caption: "Εγγραφή 3 απο 120".
    static QString navigatorCaption(int position, int count);

    void done(int result) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    enum class State { Browsing, Adding };
    void buildWindow();
    QWidget *buildFieldBlock();
    QWidget *buildImportRow();
    QWidget *buildNavigator();
    void loadGroupList();
    void openRecordSet(const QString &source, const QVariantList &params);

    void Command1_Click();         // Προσθήκη
    void Command2_Click();         // Αποθήκευση
    void Command3_Click();         // Διαγραφή
    void Command5_Click();         // Προβολή - Επεξεργασία ομάδων
    void Command4_Click();         // Εύρεση
    void Command12_Click();        // Εμφάνιση όλων
    void chameleonbutton1_Click(); // Δημιουργία πεδίων
    void cmdOptOut_Click();        // Δεν επιθυμεί μηνύματα
    void cmdOptOutList_Click();    // Λίστα διαγραφής

    void runImport(void (*importer)(frmcust &));
    void moveBy(bool (RecordSet::*move)());
    // Bound-form rule: what was typed into the current (or new) record is written before a move.
    void showCurrent();
    void normaliseMobileBox();
    void showMobileWarning();
    void bindBirthDate();
    void showBirthDateWarning();
    void setState(State state);
    // After entries were deleted from outside: the whole table again, near the place it was.
    void reopenNear(int position);

    std::unique_ptr<Database> m_db;
    std::unique_ptr<RecordSet> m_customers;
    BoundForm *m_form;
    std::unique_ptr<Database> m_optOutDb;
    std::unique_ptr<OptOutList> m_optOut;

    QLineEdit *Text2;
    QLabel *lblCode;
    QLabel *lblMobileWarning;
    QLineEdit *Text3;
    QLineEdit *Text1;
    QLineEdit *Text4;
    QLineEdit *Text5;
    QLineEdit *Text6;
    QLabel *lblBirthDate;
    QLineEdit *txtBirthDate;
    QLabel *lblBirthDateWarning;
    QComboBox *DBCombo1;
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;
    QPushButton *Command5;
    QPushButton *cmdOptOut;
    QLabel *lblOptedOut;
    QLineEdit *Text12;
    QPushButton *Command4;
    QToolButton *Command6;
    QToolButton *Command7;
    QToolButton *Command13;
    QToolButton *cmdCsvImport;
    QToolButton *cmdVCardImport;
    QToolButton *Command12;
    QPushButton *chameleonbutton1;
    QPushButton *cmdOptOutList;
    QLabel *Data1;
    QPlainTextEdit *txtNote;
};

} // namespace orv
