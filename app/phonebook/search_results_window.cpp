/*
 * Shows the customers found by a search in a modal table and reports by signal which one the user
 * wants. The constructor calls fill() once, which puts the customer id in column 0, where both
 * signals get it: one from the clicked row, the other from the current row through currentCode().
 * The widgets are placed by hand without a layout, so resizeEvent() has to fit them to the window.
 */
#include "app/phonebook/search_results_window.h"

#include "app/phonebook/greek_sorted_item.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTreeWidget>

namespace orv {

namespace {

// The list leaves this much of the window's height to the status bar.
constexpr int kBelowList = 52;

} // namespace

SearchResults::SearchResults(const QList<CustomerMatch> &matches, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Αποτελέσματα αναζήτησης"));
    setModal(true);
    // Qt holds back the resize event of a window not yet shown, so resizeEvent() does not run
    // while the widget pointers are still unset.
    resize(560, 340);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setHeaderLabels(
        {QStringLiteral("Κωδικός"), QStringLiteral("Όνομα"), QStringLiteral("Τηλέφωνο"), QStringLiteral("Ομάδα")});
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setSortIndicatorShown(false);
    // Keys go to the list itself, which takes the focus, and not to its viewport.
    ListView1->installEventFilter(this);
    ListView1->setGeometry(0, 0, width(), height() - kBelowList);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    m_countPanel = new QLabel(StatusBar1);
    m_countPanel->setObjectName(QStringLiteral("Panel1"));
    StatusBar1->addWidget(m_countPanel, 1);

    connect(ListView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { Q_EMIT customerClicked(item->text(0)); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ListView1->sortItems(column, Qt::AscendingOrder); });
    fill(matches);
}

void SearchResults::fill(const QList<CustomerMatch> &matches)
{
    QList<QTreeWidgetItem *> items;
    items.reserve(matches.size());
    for (const CustomerMatch &match : matches)
        items.append(new GreekSortedItem(QStringList{match.customerId, match.name, match.mobile, match.groupName}));
    ListView1->addTopLevelItems(items);
    // At the starting width of 560 each of the four columns gets 140.
    const int quarter = ListView1->width() / 4;
    for (int column = 0; column < 4; ++column)
        ListView1->setColumnWidth(column, quarter);
    m_countPanel->setText(QStringLiteral("Εγγραφές : %1").arg(matches.size()));
}

// Empty when no row is current; Enter then emits nothing but still closes the window.
QString SearchResults::currentCode() const
{
    const QTreeWidgetItem *item = ListView1->currentItem();
    return item ? item->text(0) : QString();
}

// Keys reach the window before the list: Enter picks the current row, Esc closes.
bool SearchResults::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Emitted before accept(), so a directly connected receiver runs while the window is
            // still open.
            const QString code = currentCode();
            if (!code.isEmpty())
                Q_EMIT customerChosen(code);
            accept();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The list keeps its width and takes the window's height less the status bar's share.
void SearchResults::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A height of 340 gives the list 288; below 52 the limit keeps it at 0 instead of a negative
    // size.
    ListView1->resize(ListView1->width(), std::max(0, height() - kBelowList));
    StatusBar1->setGeometry(0, height() - StatusBar1->sizeHint().height(), width(), StatusBar1->sizeHint().height());
}

} // namespace orv
