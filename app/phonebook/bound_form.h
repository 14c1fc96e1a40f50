#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;

namespace orv {

class RecordSet;

// Binds edit boxes and drop-downs to the fields of a record set's current row, with the rules of
// a bound form: what the user changes is written when the form moves to another row or closes;
// a new row is written once something was typed into it.
class BoundForm final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoundForm)

public:
    explicit BoundForm(QObject *parent = nullptr);

    // `toStored`, when given, turns the typed text into the value written; `toShown` the stored
    // value into the text the box shows.
    void bind(QLineEdit *box, const QString &field, std::function<QString(const QString &)> toStored = {},
              std::function<QString(const QString &)> toShown = {});
    // The drop-down shows the item whose data equals the field and stores the chosen item's data.
    void bind(QComboBox *box, const QString &field);

    void setRecordSet(RecordSet *records);

    // True when the record set has a current row (not before the first, not after the last).
    bool hasCurrent() const;
    // Shows the current row (empty boxes when there is none or a new row is being typed).
    void show();
    // Starts a new row; false (the record set's lastError()) when it cannot be started.
    bool addNew();
    bool isAdding() const { return m_adding; }
    // Writes what was typed; false, with the edit still pending, when it could not be written.
    bool store();
    void discard();
    // For moves and closing, which ignore a failure to store: the edit is dropped then.
    void storeOrDiscard();

private:
    struct Binding
    {
        QLineEdit *box = nullptr;
        QComboBox *combo = nullptr;
        QString field;
        std::function<QString(const QString &)> toStored;
        std::function<QString(const QString &)> toShown;
    };

    void edited();

    RecordSet *m_records = nullptr;
    QList<Binding> m_bindings;
    QList<QComboBox *> m_changedCombos;
    bool m_adding = false;
    bool m_edited = false;
    bool m_showing = false;
};

} // namespace orv
