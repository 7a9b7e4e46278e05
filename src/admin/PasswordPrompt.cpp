/*
 * Asks for a password in a small dialog with the question, a masked field and the button row in
 * one column. The entry is not checked here, so a caller that accepts the dialog's result must
 * expect password() to be empty.
 */
#include "admin/PasswordPrompt.h"

#include "ui/DialogParts.h"
#include "ui/Named.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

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
    std::tie(btnOk, btnCancel) = addOkCancelRow(column, this, QStringLiteral("btnOk"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Taken last, when the layout holds all its parts and can tell the height it needs.
    resize(420, sizeHint().height());
}

QString PasswordPrompt::password() const {
    return edt_password->text();
}

}  // namespace tessaly
