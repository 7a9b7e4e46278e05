/*
 * Collects three hidden entries and hands them to the check the caller passed in. OK leads to
 * btnOKClick, which closes the window with accept() on an empty answer and otherwise puts the
 * answer on the hint line for another try. Nothing is changed here: the caller reads the three
 * boxes after the window has closed and does the work itself.
 */
#include "admin/Tfsz_password.h"

#include "ui/DialogParts.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

namespace tessaly {

Tfsz_password::Tfsz_password(Check check, QWidget* parent)
    : QDialog(parent), m_check(std::move(check)) {
    setObjectName(QStringLiteral("fsz_password"));
    setWindowTitle(QStringLiteral("修改数据库密码"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto field = [this, form](const char* name, const QString& caption) {
        QLineEdit* edit = addPasswordRow(form, this, QString::fromLatin1(name), caption);
        edit->setMinimumWidth(220);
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
    lab_hint = addHintLine(column, this);
    std::tie(btnOK, btnCancel) = addOkCancelRow(column, this, QStringLiteral("btnOK"));
    connect(btnOK, &QPushButton::clicked, this, &Tfsz_password::btnOKClick);
    setMinimumWidth(400);
}

void Tfsz_password::btnOKClick() {
    // The check must hold a callable, since calling an empty std::function throws. A refusal
    // leaves the boxes as typed, so the clerk can correct one entry.
    const QString why = m_check(edt_old->text(), edt_new->text(), edt_new2->text());
    if (why.isEmpty()) {
        accept();
        return;
    }
    lab_hint->setText(why);
}

}  // namespace tessaly
