#pragma once

#include "app/NewOffice.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly {

// Asks what a new office's data needs: the four place names heading the region tree, as the
// settings window names them, and the database's own password, typed twice.
class TFNewData : public QDialog {
    Q_OBJECT
public:
    explicit TFNewData(QWidget* parent = nullptr);

    NewOffice::Places places() const;
    QString password() const;

    // Accepts only with a password typed the same twice; otherwise says why in lab_hint.
    void btnOKClick();

    QLineEdit* edts = nullptr;
    QLineEdit* edtx = nullptr;
    QLineEdit* edtz = nullptr;
    QLineEdit* edtc = nullptr;
    QLineEdit* edt_pass1 = nullptr;
    QLineEdit* edt_pass2 = nullptr;
    QLabel* lab_hint = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace tessaly
