#pragma once

#include "admin/DataRestore.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace tessaly {

class Connection;

// 数据恢复: the backups in back/ with their time and number of people; the chosen one
// replaces the database after a question, the database as it was being backed up first.
class Tfsz_restore : public QDialog {
    Q_OBJECT
public:
    explicit Tfsz_restore(Connection& cn, QWidget* parent = nullptr);

    // Reads back/ again.
    void FillBackups();
    void btnRestoreClick();
    // Whether a backup replaced the database: what the main window shows is out of date.
    bool restored() const { return m_restored; }

    QTreeWidget* lst_back = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnClose = nullptr;

private:
    // The chosen file's own password when it does not open with the database's; false when
    // the clerk gave up.
    bool askOwnPassword(const DataRestore::Backup& backup, QString* password);

    Connection& m_cn;
    QList<DataRestore::Backup> m_backups;
    bool m_restored = false;
};

}  // namespace tessaly
