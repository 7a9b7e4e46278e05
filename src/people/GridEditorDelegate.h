#pragma once

#include <QStyledItemDelegate>

namespace tessaly {

class DatasetModel;

// The editor of a grid cell takes no more GB18030 bytes than its column allows, as the
// entry window's boxes do.
class GridEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridEditorDelegate(const DatasetModel& model, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    const DatasetModel& m_model;
};

}  // namespace tessaly
