#pragma once

#include "io/ExportTable.h"

#include <QDate>
#include <QDialog>
#include <QList>

namespace tessaly {

class ResultSet;

// The people of a register result whose identity numbers fail the check or contradict their
// sex, listed with what is wrong and exportable like the register.
class IdentityCheckWindow : public QDialog {
    Q_OBJECT
public:
    struct Finding {
        QString building;
        QString room;
        QString name;
        QString sex;
        QString number;
        QString problem;
    };
    // People without a number are not listed: an empty field is no wrong number.
    static QList<Finding> find(const ResultSet& people, const QDate& today);

    IdentityCheckWindow(QList<Finding> findings, int checked, QWidget* parent = nullptr);

    ExportTable exportTable() const;
    void btnExportClick();

private:
    QList<Finding> m_findings;
};

}  // namespace tessaly
