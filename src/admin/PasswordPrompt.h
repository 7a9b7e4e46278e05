#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly {

// Asks for one password. What is typed is never shown, and never leaves the window but through
// password().
class PasswordPrompt : public QDialog {
    Q_OBJECT
public:
    PasswordPrompt(const QString& caption, const QString& question, QWidget* parent = nullptr);

    QString password() const;

    QLabel* lab_question = nullptr;
    QLineEdit* edt_password = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace tessaly
