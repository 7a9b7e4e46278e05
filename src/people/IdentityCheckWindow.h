#pragma once

#include "data/IdentityCheck.h"
#include "io/ExportTable.h"

#include <QDialog>
#include <QList>

namespace tessaly {

// The people of a register result whose identity numbers fail the check or contradict their
// sex, listed with what is wrong and exportable like the register.
class IdentityCheckWindow : public QDialog {
    Q_OBJECT
public:
    using Finding = IdentityCheck::Finding;

    IdentityCheckWindow(QList<Finding> findings, int checked, QWidget* parent = nullptr);

    ExportTable exportTable() const;
    void btnExportClick();

private:
    QList<Finding> m_findings;
};

}  // namespace tessaly
