#include "admin/Tfsz_password.h"

#include "ui/Named.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

Tfsz_password::Tfsz_password(Check check, QWidget* parent)
    : QDialog(parent), m_check(std::move(check)) {
    setObjectName(QStringLiteral("fsz_password"));
    setWindowTitle(QStringLiteral("修改数据库密码"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto field = [this, form](const char* name, const QString& caption) {
        auto* edit = named(new QLineEdit(this), QString::fromLatin1(name));
        edit->setEchoMode(QLineEdit::Password);
        edit->setAccessibleName(caption.chopped(1));
        edit->setMinimumWidth(220);
        form->addRow(caption, edit);
        return edit;
    };
    edt_old = field("edt_old", QStringLiteral("原密码："));
    edt_new = field("edt_new", QStringLiteral("新密码："));
    edt_new2 = field("edt_new2", QStringLiteral("再次输入新密码："));
    column->addLayout(form);

    auto* note = new QLabel(QStringLiteral("修改前先做一次数据备份，备份仍用原密码打开。"
                                           "修改期间请关闭其他正在使用这个数据库的程序。"
                                           "请牢记新密码：忘记密码后数据无法打开。"),
                            this);
    note->setWordWrap(true);
    column->addWidget(note);
    lab_hint = named(new QLabel(this), QStringLiteral("lab_hint"));
    lab_hint->setStyleSheet(QStringLiteral("color: #b00000;"));
    lab_hint->setWordWrap(true);
    column->addWidget(lab_hint);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = named(new QPushButton(QStringLiteral("确　定"), this), QStringLiteral("btnOK"));
    btnCancel = named(new QPushButton(QStringLiteral("取　消"), this), QStringLiteral("btnCancel"));
    btnOK->setDefault(true);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &Tfsz_password::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(400);
}

void Tfsz_password::btnOKClick() {
    const QString why = m_check(edt_old->text(), edt_new->text(), edt_new2->text());
    if (why.isEmpty()) {
        accept();
        return;
    }
    lab_hint->setText(why);
}

}  // namespace tessaly
