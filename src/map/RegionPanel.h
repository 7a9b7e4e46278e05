#pragma once

#include <QObject>

class QTreeWidgetItem;

namespace tessaly {

class TFMain;

// The left panel's way down the map hierarchy: the region tree (four region levels from the
// configuration file, the residential areas under the last) and the building list.
class RegionPanel : public QObject {
    Q_OBJECT
public:
    explicit RegionPanel(TFMain& main);

    void BuildRegionTree();
    void TreeChange(QTreeWidgetItem* node);
    void lst_ldClick();

    // Kept in step with the link table by link editing. Names compare exactly.
    void RemoveTreeArea(const QString& name);
    void RenameTreeArea(const QString& oldName, const QString& newName);
    void RemoveBuildingItem(const QString& name);

    // The node under which the residential areas hang; nullptr before the tree is built.
    QTreeWidgetItem* fourthRegionNode() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* findArea(const QString& name) const;

    TFMain& m_main;
    // A key is being handled by the building list: moving its selection counts as a click.
    bool m_listKey = false;
};

}  // namespace tessaly
