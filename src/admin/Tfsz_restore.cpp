/*
 * Lists the backups DataRestore finds and puts the chosen one in place of the database.
 * FillBackups fills m_backups and the tree in the same order, so a row number serves as index into
 * both. btnRestoreClick settles which password opens the file, asks for confirmation and runs the
 * restore, with a second run on offer when backing up the present database fails. m_restored tells
 * the caller afterwards whether the database was replaced, which can be true even after an error.
 */
#include "admin/Tfsz_restore.h"

#include "admin/PasswordPrompt.h"
#include "core/AppState.h"
#include "data/Connection.h"
#include "data/PgConnection.h"
#include "ui/Dialogs.h"
#include "ui/Named.h"
#include "ui/SharedRoutines.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// A negative number means the people could not be counted. With 0 the column shows "0"; with -1 it
// shows 需要密码 for a file database and 无法读取 for a server.
QString peopleText(qint64 people, bool server) {
    if (people >= 0) {
        return QString::number(people);
    }
    return server ? QStringLiteral("无法读取") : QStringLiteral("需要密码");
}

QString takenText(const QDateTime& taken) {
    return taken.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

Tfsz_restore::Tfsz_restore(Connection& cn, QWidget* parent) : QDialog(parent), m_cn(cn) {
    setObjectName(QStringLiteral("fsz_restore"));
    setWindowTitle(QStringLiteral("数据恢复"));
    setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(this);
    auto* hint = new QLabel(
        QStringLiteral("备份文件夹：") + QDir::toNativeSeparators(AppPath + QStringLiteral("back")),
        this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    lst_back = named(new QTreeWidget(this), QStringLiteral("lst_back"));
    lst_back->setHeaderLabels(
        {QStringLiteral("备份文件"), QStringLiteral("备份时间"), QStringLiteral("人数")});
    lst_back->setRootIsDecorated(false);
    lst_back->setAllColumnsShowFocus(true);
    lst_back->setAccessibleName(QStringLiteral("备份文件列表"));
    lst_back->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    column->addWidget(lst_back, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnRestore =
        named(new QPushButton(QStringLiteral("恢复所选备份"), this), QStringLiteral("btnRestore"));
    btnRestore->setAutoDefault(false);
    btnClose = named(new QPushButton(QStringLiteral("关　闭"), this), QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnClose);
    column->addLayout(buttons);
    connect(btnRestore, &QPushButton::clicked, this, &Tfsz_restore::btnRestoreClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lst_back, &QTreeWidget::itemDoubleClicked, this, &Tfsz_restore::btnRestoreClick);
    resize(480, 340);
    // Last, because it fills lst_back and switches btnRestore, which must both exist by now.
    FillBackups();
}

void Tfsz_restore::FillBackups() {
    m_backups = DataRestore(m_cn).list();
    lst_back->clear();
    for (const DataRestore::Backup& b : m_backups) {
        // A null encryptedFile() marks a server connection, which decides the wording for an
        // unknown count.
        auto* item = new QTreeWidgetItem(
            lst_back,
            {b.name, takenText(b.taken), peopleText(b.people, m_cn.encryptedFile() == nullptr)});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (!m_backups.isEmpty()) {
        lst_back->setCurrentItem(lst_back->topLevelItem(0));
    }
    btnRestore->setEnabled(!m_backups.isEmpty());
}

// Tries the typed password on the file before handing it back: peopleIn throws when the file does
// not open, so *password is written only after a successful read. Cancelling or leaving the box
// empty gives false without a message.
bool Tfsz_restore::askOwnPassword(const DataRestore::Backup& backup, QString* password) {
    PasswordPrompt prompt(QStringLiteral("备份文件的密码"),
                          QStringLiteral("备份文件“%1”不能用现在的数据库密码打开，"
                                         "它可能是修改密码以前的备份。\n请输入这个备份文件的密码：")
                              .arg(backup.name),
                          this);
    if (Dialogs::exec(&prompt) != QDialog::Accepted || prompt.password().isEmpty()) {
        return false;
    }
    try {
        DataRestore::peopleIn(backup.path, prompt.password());
    } catch (const AppError& e) {
        Dialogs::error(QStringLiteral("用输入的密码也打不开备份文件“%1”，数据库没有改动。\n%2")
                           .arg(backup.name, e.message()));
        return false;
    }
    *password = prompt.password();
    return true;
}

void Tfsz_restore::btnRestoreClick() {
    // Without a current item the index is -1, which the range check turns away; a double click
    // comes through here as well.
    const int row = lst_back->indexOfTopLevelItem(lst_back->currentItem());
    if (row < 0 || row >= m_backups.size()) {
        return;
    }
    const DataRestore::Backup backup = m_backups[row];
    QString ownPassword;
    // No password can help with a server archive, so none is asked for. The archive is read once
    // more to get the error text for the clerk, and the method ends here either way.
    if (backup.people < 0 && !m_cn.encryptedFile()) {
        try {
            PgConnection::archivePeople(backup.path);
        } catch (const AppError& e) {
            Dialogs::error(QStringLiteral("数据恢复失败，当前数据库没有改动。\n") + e.message());
        }
        return;
    }
    // ownPassword stays empty when the count was already known, that is, when the file could be
    // read without asking.
    if (backup.people < 0 && !askOwnPassword(backup, &ownPassword)) {
        return;
    }
    const qint64 people =
        backup.people >= 0 ? backup.people : DataRestore::peopleIn(backup.path, ownPassword);
    if (!AskConfirm(QStringLiteral("确认要用备份“%1”（%2，%3 人）恢复数据库吗？\n"
                                   "恢复以前，现在的数据库会先备份到 back 文件夹。")
                        .arg(backup.name, takenText(backup.taken))
                        .arg(people),
                    QStringLiteral("数据恢复"))) {
        return;
    }
    DataRestore restore(m_cn);
    QString kept;
    try {
        // The inner handler deals with a failed backup of the present database alone. Its second
        // call, with true, runs inside that handler, so an AppError from it goes to the outer one,
        // as does an AppError from the first call.
        try {
            kept = restore.restore(backup.path, ownPassword);
        } catch (const DataRestore::BackupFailed& e) {
            if (!AskConfirm(QStringLiteral("现在的数据库无法备份：\n%1\n\n仍然恢复吗？"
                                           "现在的数据库文件会原样复制到 back 文件夹。")
                                .arg(e.message()),
                            QStringLiteral("数据恢复"))) {
                return;
            }
            kept = restore.restore(backup.path, ownPassword, true);
        }
    } catch (const AppError& e) {
        // An error does not prove the old database is still in place, so replaced() is asked
        // instead of assuming false.
        m_restored = restore.replaced();
        Dialogs::error(e.message());
        FillBackups();
        return;
    }
    m_restored = true;
    FillBackups();
    ShowInfo(QStringLiteral("数据恢复完成。恢复以前的数据库保存在") +
             QDir::toNativeSeparators(kept));
}

}  // namespace tessaly
