#include "admin/PasswordPrompt.h"

#include "ui/Named.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

PasswordPrompt::PasswordPrompt(const QString& caption, const QString& question, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fpassword"));
    setWindowTitle(caption);
    auto* column = new QVBoxLayout(this);
    lab_question = named(new QLabel(question, this), QStringLiteral("lab_question"));
    lab_question->setWordWrap(true);
    column->addWidget(lab_question);
    edt_password = named(new QLineEdit(this), QStringLiteral("edt_password"));
    edt_password->setEchoMode(QLineEdit::Password);
    edt_password->setAccessibleName(QStringLiteral("密码"));
    lab_question->setBuddy(edt_password);
    column->addWidget(edt_password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = named(new QPushButton(QStringLiteral("确　定"), this), QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("取　消"), this), QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, sizeHint().height());
}

QString PasswordPrompt::password() const {
    return edt_password->text();
}

}  // namespace tessaly
