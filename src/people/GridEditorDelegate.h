#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace tessaly {

class DatasetModel;

// The editor of a grid cell takes no more GB18030 bytes than its column allows, as the
// entry window's boxes do. Cells are drawn as plain text on one line from layouts kept between
// paints: the style's item drawing shapes and elides every cell anew, the bulk of a repaint.
class GridEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridEditorDelegate(const DatasetModel& model, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    struct Layout {
        QStaticText text;
        int width;
    };
    const QStaticText& cachedLayout(const QString& text, int width, const QFont& font) const;

    const DatasetModel& m_model;
    mutable QHash<QString, Layout> m_layouts;
    mutable QFont m_font;
};

}  // namespace tessaly
