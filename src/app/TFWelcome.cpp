/*
 * Lets the clerk pick where an office's data comes from and hands the resulting folder back
 * through folder(). Each click handler does its own work first and calls finish() only when that
 * succeeded, so a cancelled or failed attempt leaves the dialog open for another choice. The new
 * and demo choices end with AppPath as the folder, so AppPath must be set before the dialog is
 * built. Opening an existing folder returns that folder and leaves AppPath as it is.
 */
#include "app/TFWelcome.h"

#include "app/NewOffice.h"
#include "app/TFNewData.h"
#include "core/AppFolder.h"
#include "core/AppState.h"
#include "demo/DemoMaker.h"
#include "ui/Dialogs.h"
#include "ui/Icons.h"
#include "ui/Named.h"
#include "ui/SharedRoutines.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

TFWelcome::TFWelcome(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FWelcome"));
    setWindowTitle(QStringLiteral("欢迎使用"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);

    auto* head = new QHBoxLayout;
    auto* logo = new QLabel(this);
    logo->setPixmap(Icons::program().pixmap(48, 48));
    logo->setAccessibleName(QStringLiteral("社区Tessaly"));
    head->addWidget(logo);
    auto* title = new QLabel(QStringLiteral("欢迎使用社区Tessaly"), this);
    QFont big = title->font();
    big.setPixelSize(18);
    big.setBold(true);
    title->setFont(big);
    head->addWidget(title, 1);
    column->addLayout(head);

    lab_folder = named(new QLabel(this), QStringLiteral("lab_folder"));
    lab_folder->setWordWrap(true);
    lab_folder->setText(QStringLiteral("数据文件夹 %1 中还没有社区数据。请选择：")
                            .arg(QDir::toNativeSeparators(QDir(AppPath).absolutePath())));
    column->addWidget(lab_folder);

    auto button = [this, column](const char* name, const QString& caption, const char* icon) {
        auto* b =
            named(new QPushButton(Icons::tool(icon), caption, this), QString::fromLatin1(name));
        b->setIconSize(QSize(24, 24));
        b->setMinimumHeight(40);
        // Push buttons in a dialog are auto-default, so Enter would press one of them; with that
        // off, Enter starts none of the three choices by accident.
        b->setAutoDefault(false);
        column->addWidget(b);
        return b;
    };
    btn_new = button("btn_new", QStringLiteral("新建社区数据"), "new");
    btn_demo = button("btn_demo", QStringLiteral("打开演示数据"), "demo");
    btn_open = button("btn_open", QStringLiteral("选择已有数据文件夹"), "folder");
    connect(btn_new, &QPushButton::clicked, this, &TFWelcome::btn_newClick);
    connect(btn_demo, &QPushButton::clicked, this, &TFWelcome::btn_demoClick);
    connect(btn_open, &QPushButton::clicked, this, &TFWelcome::btn_openClick);
    setMinimumWidth(420);
}

void TFWelcome::finish(const QString& folder) {
    m_folder = folder;
    accept();
}

void TFWelcome::btn_newClick() {
    TFNewData form(this);
    if (Dialogs::exec(&form) != QDialog::Accepted) {
        return;
    }
    if (reportErrors([&] { NewOffice::create(form.places(), form.password()); })) {
        finish(AppPath);
    }
}

void TFWelcome::btn_demoClick() {
    // The label doubles as the progress line, so its prompt is kept and put back on success and on
    // failure.
    const QString prompt = lab_folder->text();
    lab_folder->setText(QStringLiteral("正在生成演示数据，请稍候……"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // make() runs on this thread, so pending paints are handled now or the notice would not show
    // in time. User input is held back, because a second click handled here would enter this
    // handler again.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool made = reportErrors([] { DemoMaker().make(AppPath); });
    // Override cursors are stacked, so each set needs one restore; this line is also reached after
    // an error that reportErrors() has caught.
    QApplication::restoreOverrideCursor();
    lab_folder->setText(prompt);
    if (made) {
        finish(AppPath);
    } else if (!QFile::exists(AppPath + QStringLiteral("vemra.udl"))) {
        // The folder held no data before; a half-written demo must not make it look like some.
        QFile::remove(AppPath + QStringLiteral("inittree.ini"));
    }
}

void TFWelcome::btn_openClick() {
    const QString folder =
        Dialogs::folderName(this, QStringLiteral("选择已有数据文件夹"), QDir::homePath());
    if (folder.isEmpty()) {
        return;
    }
    // Checked before remember(), so that a folder without data is not recorded for the next start.
    if (!AppFolder::holdsData(folder)) {
        Dialogs::plain(QStringLiteral("所选文件夹中没有社区数据（vemra.udl 或 inittree.ini）：") +
                       QDir::toNativeSeparators(folder));
        return;
    }
    AppFolder::remember(folder);
    finish(folder);
}

}  // namespace tessaly
