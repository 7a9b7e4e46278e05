#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

namespace tessaly {

class HouseholdGridView;

// One resident label of the household grid. It reads the view's current elements, so a
// rebuilt grid never leaves it pointing at freed data; past the last label it is invalid.
class HouseholdLabelAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    HouseholdLabelAccessible(HouseholdGridView* view, int labelIndex);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int labelIndex() const { return m_labelIndex; }
    HouseholdGridView* view() const { return m_view; }

private:
    int elementIndex() const;
    bool clickable() const;

    QPointer<HouseholdGridView> m_view;
    int m_labelIndex;
};

}  // namespace tessaly
