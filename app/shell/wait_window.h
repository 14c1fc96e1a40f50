#pragma once

#include <QDialog>

namespace orv {

// frmWait: "Παρακαλώ περιμένετε..." while the main window loads.
class frmWait final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmWait)

public:
    explicit frmWait(QWidget *parent = nullptr);
};

} // namespace orv
