/*
 * Presents the household grid to assistive technology as a pane whose children are made lazily.
 * Qt's factory call creates the interface for a view, which then answers child queries by position
 * in the view's residentLabels(). Children live in Qt's accessibility cache and only their ids are
 * held here, so whoever drops an id must also delete the interface behind it. After a rebuild,
 * dropChildren() has to run so that readers ask for new children.
 */
#include "people/HouseholdGridAccessible.h"

#include "people/HouseholdGridView.h"
#include "people/HouseholdLabelAccessible.h"

#include <utility>

namespace tessaly {

namespace {

// Null for other class names lets Qt go on to its other factories.
QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("tessaly::HouseholdGridView")) {
        return new HouseholdGridAccessible(static_cast<HouseholdGridView*>(object));
    }
    return nullptr;
}

}  // namespace

HouseholdGridAccessible::HouseholdGridAccessible(HouseholdGridView* view)
    : QAccessibleWidget(view, QAccessible::Pane) {}

HouseholdGridAccessible::~HouseholdGridAccessible() {
    for (QAccessible::Id id : std::as_const(m_children)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void HouseholdGridAccessible::dropChildren() {
    // The hash is emptied first, so a query that arrives while the events go out makes new
    // children instead of finding ids about to be deleted.
    const QHash<int, QAccessible::Id> children = std::exchange(m_children, {});
    for (QAccessible::Id id : children) {
        if (QAccessibleInterface* child = QAccessible::accessibleInterface(id)) {
            // The event needs a living interface, so it goes out before the deletion.
            QAccessibleEvent gone(child, QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&gone);
        }
        QAccessible::deleteAccessibleInterface(id);
    }
}

void HouseholdGridAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

HouseholdGridView* HouseholdGridAccessible::view() const {
    return static_cast<HouseholdGridView*>(widget());
}

int HouseholdGridAccessible::childCount() const {
    return int(view()->residentLabels().size());
}

QAccessibleInterface* HouseholdGridAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    auto it = m_children.constFind(index);
    if (it == m_children.constEnd()) {
        it = m_children.insert(index, QAccessible::registerAccessibleInterface(
                                          new HouseholdLabelAccessible(view(), index)));
    }
    return QAccessible::accessibleInterface(*it);
}

int HouseholdGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* label = dynamic_cast<const HouseholdLabelAccessible*>(child);
    // A label of another view, or one past the last label, is no child of this pane.
    if (!label || label->view() != view() || !label->isValid()) {
        return -1;
    }
    return label->labelIndex();
}

QAccessibleInterface* HouseholdGridAccessible::childAt(int x, int y) const {
    const int element = view()->residentAt(view()->mapFromGlobal(QPoint(x, y)));
    if (element < 0) {
        return nullptr;
    }
    // Element indexes and child positions differ: in a 2 by 2 grid the single resident label is
    // element 8 but child 0.
    return child(int(view()->residentLabels().indexOf(element)));
}

}  // namespace tessaly
