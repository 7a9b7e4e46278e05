#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace tessaly {

class HouseholdGridView;

// The household grid for screen readers and GUI drivers: one child per resident label, named
// by the text it shows and described by its room key, pressable where it shows a name.
class HouseholdGridAccessible : public QAccessibleWidget {
public:
    explicit HouseholdGridAccessible(HouseholdGridView* view);
    ~HouseholdGridAccessible() override;

    // Registers the factory that gives every HouseholdGridView this interface.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    // Forgets the children made so far, telling the bridge they are gone; called when the
    // grid is rebuilt.
    void dropChildren();

private:
    HouseholdGridView* view() const;

    // Children are made on demand and live as long as this interface.
    mutable QHash<int, QAccessible::Id> m_children;
};

}  // namespace tessaly
