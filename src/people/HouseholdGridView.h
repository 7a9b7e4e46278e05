#pragma once

#include "people/HouseholdElement.h"

#include <QList>
#include <QWidget>

namespace tessaly {

// Paints the household grid from its element list and answers the mouse on it: a press with
// any button on a resident label that shows a name, the room key as tooltip, the hand pointer
// over resident labels. One widget however large the building; only the exposed part is drawn.
class HouseholdGridView : public QWidget {
    Q_OBJECT
public:
    explicit HouseholdGridView(QWidget* parent = nullptr);

    // Replaces the grid; the widget takes the size that holds every element.
    void setElements(QList<HouseholdElement> elements);
    const QList<HouseholdElement>& elements() const { return m_elements; }

    // The resident labels, as indexes into elements(), in grid order.
    const QList<int>& residentLabels() const { return m_residents; }
    // The resident label under pos (widget coordinates), -1 when there is none.
    int residentAt(const QPoint& pos) const;
    // Presses a resident label as a left click on its centre would; a label that shows no
    // name ignores it, as it ignores the mouse.
    void pressLabel(int elementIndex);

    QSize sizeHint() const override;

Q_SIGNALS:
    // A press on a resident label that shows a name; index into elements(), pos in the
    // label's own coordinates.
    void labelPressed(int elementIndex, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                      const QPoint& pos);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateCursor(const QPoint& pos);

    QList<HouseholdElement> m_elements;
    QList<int> m_residents;
    QSize m_extent;
    bool m_handShown = false;
};

}  // namespace tessaly
