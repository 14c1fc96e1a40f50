#pragma once

#include "app/phonebook/phonebook_database.h"

#include <QDialog>

class QLabel;
class QStatusBar;
class QTreeWidget;

namespace orv {

// SearchResults: the customers found by the phone book's search; brings one up in the phone book.
class SearchResults final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchResults)

public:
    explicit SearchResults(const QList<CustomerMatch> &matches, QWidget *parent = nullptr);

Q_SIGNALS:
    // A click on a row: the phone book narrows to that customer.
    void customerClicked(const QString &customerId);
    // Enter on a row: the phone book moves to that customer; the window then closes.
    void customerChosen(const QString &customerId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fill(const QList<CustomerMatch> &matches);
    QString currentCode() const;

    QTreeWidget *ListView1;
    QStatusBar *StatusBar1;
    QLabel *m_countPanel;
};

} // namespace orv
