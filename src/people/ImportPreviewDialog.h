#pragma once

#include "io/HeaderMatcher.h"
#include "io/SheetRow.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tessaly {

// Shows how the sheet's columns map to the register's fields and how the first rows will look;
// each field can take another column or none ("（不导入）").
class ImportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // required: indices of the fields of which at least one must be mapped (building, name).
    ImportPreviewDialog(const QString& source, const QStringList& fields,
                        const QStringList& captions, const HeaderMatcher::Result& match,
                        const QList<SheetRow>& rows, const QList<int>& required,
                        QWidget* parent = nullptr);

    // Per field the chosen source column, -1 for none.
    QList<int> sourceColumns() const;
    QComboBox* mappingBox(const QString& field) const;

    static constexpr int kPreviewRows = 20;
    // Columns offered in each list.
    static constexpr int kMaxColumns = 1024;

private:
    void refreshColumn(int field);
    void refreshState();
    // The warning about an identity-number column left out while the sheet has columns that
    // no field takes, or an empty text.
    QString identityWarning(const QList<int>& columns) const;

    QStringList m_fields;
    QList<int> m_required;
    QList<SheetRow> m_rows;
    QStringList m_headers;
    QList<int> m_ignored;
    QList<QComboBox*> m_boxes;
    QTableWidget* m_table;
    QLabel* m_warning;
    QPushButton* m_start;
};

}  // namespace tessaly
