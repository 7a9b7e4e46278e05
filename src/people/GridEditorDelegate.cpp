#include "people/GridEditorDelegate.h"

#include "people/DatasetModel.h"
#include "people/GbLengthValidator.h"

#include <QLineEdit>

namespace tessaly {

GridEditorDelegate::GridEditorDelegate(const DatasetModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

QWidget* GridEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    const int limit = m_model.columns().value(index.column()).maxBytes;
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && limit > 0) {
        line->setValidator(new GbLengthValidator(limit, line));
    }
    return editor;
}

}  // namespace tessaly
