#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly {

// Asks for the database password: the old one and the new one twice, each hidden. OK accepts
// only what the check lets pass; otherwise lab_hint says why and the window stays open.
class Tfsz_password : public QDialog {
    Q_OBJECT
public:
    // What is wrong with old, new and repeated, or an empty text.
    using Check = std::function<QString(const QString&, const QString&, const QString&)>;

    explicit Tfsz_password(Check check, QWidget* parent = nullptr);

    void btnOKClick();

    QLineEdit* edt_old = nullptr;
    QLineEdit* edt_new = nullptr;
    QLineEdit* edt_new2 = nullptr;
    QLabel* lab_hint = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    Check m_check;
};

}  // namespace tessaly
