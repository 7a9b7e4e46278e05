/*
 * Draws a flat list of elements and turns mouse input on it into labelPressed signals.
 * setElements() replaces the list, indexes its resident labels and resizes the widget; painting,
 * tooltips, presses and the cursor then work from that list, with residentAt() as the shared hit
 * test. Mouse presses and pressLabel() end in the same signal, so a listener handles both alike.
 */
#include "people/HouseholdGridView.h"

#include "people/HouseholdGridAccessible.h"
#include "people/HouseholdLayout.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace tessaly {

HouseholdGridView::HouseholdGridView(QWidget* parent) : QWidget(parent) {
    // With the bridge active the first change below already makes the interface, and it is
    // kept: the factory must be there before.
    HouseholdGridAccessible::install();
    setObjectName(QStringLiteral("HouseholdGridView"));
    setAccessibleName(QStringLiteral("住户列表"));
    // Without tracking, move events come only while a button is held, and the hand pointer would
    // not follow a hovering mouse.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(1, 1);
}

void HouseholdGridView::setElements(QList<HouseholdElement> elements) {
    m_elements = std::move(elements);
    // The indexes refer to positions in the list, so they are rebuilt with it; an index kept from
    // an earlier grid has no meaning after this call.
    m_residents.clear();
    for (int i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i].kind == HouseholdElement::Kind::Resident) {
            m_residents.append(i);
        }
    }
    m_extent = HouseholdLayout::extent(m_elements);
    // An empty list has an invalid extent, which becomes 1 by 1 here.
    resize(m_extent.expandedTo(QSize(1, 1)));
    // The flag and the cursor are reset together, because updateCursor() returns early when the
    // flag already matches. The next mouse move shows the hand again if a label lies under the
    // pointer.
    m_handShown = false;
    unsetCursor();
    update();
    if (QAccessible::isActive()) {
        // Children that a reader has met stand for rooms that are gone; it is told so and
        // meets new ones.
        if (auto* grid = dynamic_cast<HouseholdGridAccessible*>(
                QAccessible::queryAccessibleInterface(this))) {
            grid->dropChildren();
        }
        // Sent after the old children are dropped, so a reader that responds by listing the
        // children meets the new ones.
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

QSize HouseholdGridView::sizeHint() const {
    return m_extent;
}

int HouseholdGridView::residentAt(const QPoint& pos) const {
    // Resident labels lie above everything else and never overlap one another.
    for (int i : m_residents) {
        if (m_elements[i].rect.contains(pos)) {
            return i;
        }
    }
    return -1;
}

void HouseholdGridView::pressLabel(int elementIndex) {
    if (elementIndex < 0 || elementIndex >= m_elements.size() ||
        !m_elements[elementIndex].clickable) {
        return;
    }
    // The position is relative to the label, as for a mouse press: a label 80 wide and 14 high
    // gives (40, 7).
    const QRect& r = m_elements[elementIndex].rect;
    Q_EMIT labelPressed(elementIndex, Qt::LeftButton, Qt::NoModifier,
                        QPoint(r.width() / 2, r.height() / 2));
}

bool HouseholdGridView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = residentAt(help->pos());
        if (i >= 0) {
            // The rectangle ties the tip to this label, so Qt hides it once the pointer leaves the
            // label.
            QToolTip::showText(help->globalPos(), m_elements[i].roomKey, this, m_elements[i].rect);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void HouseholdGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    const QColor buttonFace = palette().color(QPalette::Button);
    const QPen outline(Qt::black, 0);
    for (const HouseholdElement& e : m_elements) {
        // Elements outside the exposed area are skipped, which keeps scrolling a large building
        // cheap.
        if (!e.rect.intersects(exposed)) {
            continue;
        }
        if (e.kind == HouseholdElement::Kind::Cell) {
            QColor fill = Qt::white;
            if (e.fill == HouseholdElement::Fill::Lime) {
                fill = QColor(0, 255, 0);
            } else if (e.fill == HouseholdElement::Fill::ButtonFace) {
                fill = buttonFace;
            }
            painter.fillRect(e.rect, fill);
            painter.setPen(outline);
            painter.setBrush(Qt::NoBrush);
            // A one-pixel outline on the rectangle's outermost pixels.
            painter.drawRect(e.rect.adjusted(0, 0, -1, -1));
            continue;
        }
        // Labels come after the cells in the list, so their text lands on top of the fills. The
        // font is set per element because clickable names are underlined.
        painter.setFont(e.font);
        painter.setPen(e.textColor);
        painter.drawText(e.rect, Qt::AlignCenter, e.text);
    }
}

void HouseholdGridView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int i = residentAt(pos);
    if (i >= 0 && m_elements[i].clickable) {
        // Nothing reads m_elements once the signal is out, so a listener may rebuild the grid in
        // response.
        Q_EMIT labelPressed(i, event->button(), event->modifiers(),
                            pos - m_elements[i].rect.topLeft());
        return;
    }
    // The base class ignores the press, which lets it travel on to the parent widget.
    QWidget::mousePressEvent(event);
}

void HouseholdGridView::mouseMoveEvent(QMouseEvent* event) {
    updateCursor(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void HouseholdGridView::leaveEvent(QEvent* event) {
    // A point outside the widget stands for a pointer that has left.
    updateCursor(QPoint(-1, -1));
    QWidget::leaveEvent(event);
}

void HouseholdGridView::updateCursor(const QPoint& pos) {
    const int i = residentAt(pos);
    const bool hand = i >= 0 && m_elements[i].handCursor;
    if (hand == m_handShown) {
        return;
    }
    m_handShown = hand;
    if (hand) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

}  // namespace tessaly
