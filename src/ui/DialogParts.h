#pragma once

#include <QString>
#include <utility>

class QBoxLayout;
class QDialog;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tessaly {

// Pieces the program's small dialogs share, so they look and read alike.

// A hidden-text field added to the form under its caption ("…："), named for tests and
// screen readers.
QLineEdit* addPasswordRow(QFormLayout* form, QWidget* parent, const QString& name,
                          const QString& caption);

// The red line that says why a dialog stays open.
QLabel* addHintLine(QBoxLayout* column, QWidget* parent);

// 确定 (the default button, first) and 取消 at the right of the dialog's last row; 取消
// rejects the dialog.
std::pair<QPushButton*, QPushButton*> addOkCancelRow(QBoxLayout* column, QDialog* dialog,
                                                     const QString& okName);

}  // namespace tessaly
