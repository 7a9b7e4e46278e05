#pragma once

#include <QDialog>

class QListWidget;

namespace tessaly {

// Asks which sheet of a workbook with several to import.
class SheetPickDialog : public QDialog {
    Q_OBJECT
public:
    SheetPickDialog(const QStringList& sheets, QWidget* parent = nullptr);
    int selectedSheet() const;

private:
    QListWidget* m_list;
};

}  // namespace tessaly
