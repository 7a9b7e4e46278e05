/*
 * Creates the password field, hint label and button row of a dialog and places them in the
 * caller's layout. Each function returns the widgets it made, so the caller can read or connect
 * them, while their Qt parent owns them.
 */
#include "ui/DialogParts.h"

#include "ui/Named.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessaly {

QLineEdit* addPasswordRow(QFormLayout* form, QWidget* parent, const QString& name,
                          const QString& caption) {
    auto* edit = named(new QLineEdit(parent), name);
    edit->setEchoMode(QLineEdit::Password);
    // The caption's last character, its colon, is left out of the spoken name, so a caption must
    // end in exactly one such character.
    edit->setAccessibleName(caption.chopped(1));
    form->addRow(caption, edit);
    return edit;
}

QLabel* addHintLine(QBoxLayout* column, QWidget* parent) {
    QLabel* hint = named(new QLabel(parent), QStringLiteral("lab_hint"));
    hint->setStyleSheet(QStringLiteral("color: #b00000;"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    return hint;
}

std::pair<QPushButton*, QPushButton*> addOkCancelRow(QBoxLayout* column, QDialog* dialog,
                                                     const QString& okName) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The two characters stand apart by an ideographic space.
    const std::pair buttons{
        named(new QPushButton(QStringLiteral("确　定"), dialog), okName),
        named(new QPushButton(QStringLiteral("取　消"), dialog), QStringLiteral("btnCancel"))};
    // Pressing Enter in the dialog triggers this button.
    buttons.first->setDefault(true);
    row->addWidget(buttons.first);
    row->addWidget(buttons.second);
    column->addLayout(row);
    // Only the cancel button is wired here. The caller connects the first button of the pair,
    // which lets it check the input before accepting.
    QObject::connect(buttons.second, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace tessaly
