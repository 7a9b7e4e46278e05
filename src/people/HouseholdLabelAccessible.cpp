/*
 * Answers accessibility queries about one resident label by looking it up in the view each time.
 * The object keeps only a guarded view pointer and a position among the resident labels;
 * elementIndex() resolves these to an element, and its -1 for a destroyed view or a position past
 * the end is what the other queries test. A press is passed to the view, so it raises the same
 * signal as the mouse.
 */
#include "people/HouseholdLabelAccessible.h"

#include "people/HouseholdGridView.h"

#include <QWidget>

namespace tessaly {

HouseholdLabelAccessible::HouseholdLabelAccessible(HouseholdGridView* view, int labelIndex)
    : m_view(view), m_labelIndex(labelIndex) {}

int HouseholdLabelAccessible::elementIndex() const {
    // The view pointer turns null when the widget is destroyed. A negative position is not tested
    // here; HouseholdGridAccessible::child() refuses it beforehand.
    if (!m_view || m_labelIndex >= m_view->residentLabels().size()) {
        return -1;
    }
    return m_view->residentLabels().at(m_labelIndex);
}

bool HouseholdLabelAccessible::isValid() const {
    return elementIndex() >= 0;
}

bool HouseholdLabelAccessible::clickable() const {
    const int i = elementIndex();
    return i >= 0 && m_view->elements().at(i).clickable;
}

QWindow* HouseholdLabelAccessible::window() const {
    if (!m_view) {
        return nullptr;
    }
    const QWidget* top = m_view->window();
    return top ? top->windowHandle() : nullptr;
}

QAccessibleInterface* HouseholdLabelAccessible::parent() const {
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QString HouseholdLabelAccessible::text(QAccessible::Text t) const {
    const int i = elementIndex();
    if (i < 0) {
        return {};
    }
    const HouseholdElement& e = m_view->elements().at(i);
    switch (t) {
        case QAccessible::Name:
            return e.text;
        case QAccessible::Description:
            return e.roomKey;
        default:
            return {};
    }
}

QRect HouseholdLabelAccessible::rect() const {
    const int i = elementIndex();
    if (i < 0) {
        return {};
    }
    const QRect r = m_view->elements().at(i).rect;
    // Elements hold widget coordinates, while accessibility clients expect screen coordinates.
    return QRect(m_view->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::Role HouseholdLabelAccessible::role() const {
    // Role, linked state and action names all depend on clickable(), so a room without a name is
    // plain text with nothing to press.
    return clickable() ? QAccessible::Link : QAccessible::StaticText;
}

QAccessible::State HouseholdLabelAccessible::state() const {
    QAccessible::State s;
    // Returns before the view is touched, since it may be gone.
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    s.readOnly = true;
    s.linked = clickable();
    const QRect r = m_view->elements().at(elementIndex()).rect;
    // A label scrolled out of sight counts as offscreen even though the view itself is visible.
    s.offscreen = m_view->visibleRegion().intersected(r).isEmpty();
    s.invisible = !m_view->isVisible();
    return s;
}

void* HouseholdLabelAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) {
        // The cast must come before the conversion to void*, because the action interface is the
        // second base and has its own address within the object.
        return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
}

QStringList HouseholdLabelAccessible::actionNames() const {
    return clickable() ? QStringList{pressAction()} : QStringList{};
}

void HouseholdLabelAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction() && clickable()) {
        m_view->pressLabel(elementIndex());
    }
}

}  // namespace tessaly
