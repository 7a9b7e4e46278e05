#pragma once

#include <QDialog>

class QTableWidget;

namespace tessaly {

class Connection;

// The window "历史记录": one person's changes from main_log, newest first.
class PersonHistoryDialog : public QDialog {
    Q_OBJECT
public:
    PersonHistoryDialog(Connection& cn, qint64 person, const QString& name,
                        QWidget* parent = nullptr);

    // Shows the history of the person with this key, modal.
    static void showFor(Connection& cn, qint64 person, const QString& name, QWidget* parent);

    QTableWidget* GridHistory = nullptr;

private:
    void fill(Connection& cn, qint64 person);
};

}  // namespace tessaly
