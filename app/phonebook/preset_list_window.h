#pragma once

#include "app/phonebook/preset_recipients.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace orv {

// Form3: picks recipients from a sibling product's database (a preset) into the send queue.
class Form3 final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form3)

public:
    // Reads the settings Database and SelItem and the preset's Access file (a Windows path is
    // looked up inside the Wine prefix).
    explicit Form3(QWidget *parent = nullptr);
    // Lists the rows of `source` as preset `selItem`.
    Form3(std::shared_ptr<const RowSource> source, int selItem, QWidget *parent = nullptr);

    inline static const QString NoDatabaseText = QStringLiteral("Επιλέξτε πρώτα την βάση δεδομένων");
    inline static const QString SearchNeedsCustomersText =
        QStringLiteral(" - Η δυνατότητα αυτή υποστηρίζεται μόνο στη κενή βάση δεδομένων");

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void load();
    void Text1_Change();
    void listChosen(presets::PresetList list);
    void Command2_Click(); // Επιλογή όλων
    void Command1_Click(); // OK

    void fill(const QList<presets::PresetEntry> &entries);
    void showTicked();

    std::shared_ptr<const RowSource> m_source;
    int m_selItem = 0;
    bool m_noDatabase = false; // said once the window is on screen, so the box stands over it
    QString m_shownPath;
    QList<presets::PresetEntry> m_entries;

    QLineEdit *Text1;
    QPushButton *Command2;
    QListWidget *List1;
    QRadioButton *Option5;
    QRadioButton *Option6;
    QLabel *Label5;
    QLabel *Label3;
    QLabel *lblPath;
    QPushButton *Command1;
};

} // namespace orv
