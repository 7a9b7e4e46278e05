/*
 * Limits what can be typed into a grid cell and paints the cells from stored text layouts.
 * createEditor() takes the default editor and gives it the byte limit of its column from the
 * model. paint() draws background, text and focus frame itself, asking cachedLayout() for the
 * text. The layouts and the font they were made for are mutable, since both entry points are
 * const.
 */
#include "people/GridEditorDelegate.h"

#include "people/DatasetModel.h"
#include "people/GbLengthValidator.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

namespace tessaly {

namespace {

constexpr int kTextMargin = 3;
// Layouts of a few pages of distinct texts.
constexpr int kCachedLayouts = 4096;

}  // namespace

GridEditorDelegate::GridEditorDelegate(const DatasetModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

QWidget* GridEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A limit of zero or less leaves the editor without a validator.
    const int limit = m_model.columns().value(index.column()).maxBytes;
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && limit > 0) {
        // QLineEdit does not take ownership of a validator; the line as parent deletes it together
        // with the editor.
        line->setValidator(new GbLengthValidator(limit, line));
    }
    return editor;
}

void GridEditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    if (selected) {
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    // A column 100 pixels wide leaves 94 for text; one of 6 or less leaves nothing, and the text
    // is skipped.
    const QRect box = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    if (!text.isEmpty() && box.width() > 0) {
        const QStaticText& layout = cachedLayout(text, box.width(), option.font);
        painter->setFont(option.font);
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // Centres the line vertically: a 16 pixel layout in a 24 pixel row starts 4 pixels below
        // its top.
        const int top = box.top() + (box.height() - int(layout.size().height())) / 2;
        painter->drawStaticText(box.left(), top, layout);
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        // Some styles leave out the focus frame unless this state is set.
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.backgroundColor =
            option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

// The reference points into m_layouts and holds only until the next call, which may insert or
// clear; paint() draws with it at once.
const QStaticText& GridEditorDelegate::cachedLayout(const QString& text, int width,
                                                    const QFont& font) const {
    if (font != m_font) {
        m_font = font;
        m_layouts.clear();
    }
    // Tested before the insertion, so the table can reach 4097 entries; the next call then empties
    // it, even if its text was among them.
    if (m_layouts.size() > kCachedLayouts) {
        m_layouts.clear();  // a new page of rows: the old layouts are rarely needed again
    }
    auto it = m_layouts.find(text);
    // The key is the text alone, so a layout made for another width is replaced: after a column
    // goes from 94 to 120 pixels, its texts are elided afresh.
    if (it == m_layouts.end() || it->width != width) {
        const QFontMetrics metrics(font);
        const QString shown = metrics.horizontalAdvance(text) > width
                                  ? metrics.elidedText(text, Qt::ElideRight, width)
                                  : text;
        QStaticText layout(shown);
        layout.setTextFormat(Qt::PlainText);
        layout.setPerformanceHint(QStaticText::AggressiveCaching);
        // Lays the text out now for an untransformed painter and this font, the one paint() sets;
        // a different font would force a new layout when drawing.
        layout.prepare(QTransform(), font);
        it = m_layouts.insert(text, Layout{layout, width});
    }
    return it->text;
}

}  // namespace tessaly
