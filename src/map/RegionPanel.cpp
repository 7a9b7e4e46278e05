/*
 * Turns a choice in the region tree or the building list into the current area or building, its
 * pictures and a page switch. BuildRegionTree lays down a chain of four region nodes with the
 * areas under the last, and the lookups rely on that shape. Selecting a node in code runs the same
 * handler as a user's click, so edits to the tree have to mind which item is current. The list
 * differs: a row change made in code opens nothing unless a key is held there.
 */
#include "map/RegionPanel.h"

#include "app/TFMain.h"
#include "core/AppState.h"
#include "core/ConfigIni.h"
#include "core/ImagePath.h"
#include "core/Text.h"
#include "core/TextCodec.h"
#include "data/DataModule.h"
#include "data/Statements.h"
#include "map/MapNavigator.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"
#include "ui/PictureFiles.h"
#include "ui/SharedRoutines.h"

#include <QEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QTreeWidget>

namespace tessaly {

namespace {

// Counts the parents above a node: the root gives 0, the fourth region node 3 and an area 4, the
// numbers TreeChange decides by.
int levelOf(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) {
        ++level;
    }
    return level;
}

bool pictureExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

}  // namespace

RegionPanel::RegionPanel(TFMain& main) : QObject(&main), m_main(main) {
    connect(m_main.Tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { TreeChange(current); });
    connect(m_main.lst_ld, &QListWidget::itemClicked, this, [this] { lst_ldClick(); });
    // A click on the row already current changes no row, so itemClicked is needed as well. This
    // signal serves the keyboard and is ignored when code changes the row.
    connect(m_main.lst_ld, &QListWidget::currentRowChanged, this, [this] {
        if (m_listKey) {
            lst_ldClick();
        }
    });
    m_main.lst_ld->installEventFilter(this);
}

bool RegionPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_main.lst_ld) {
        if (event->type() == QEvent::KeyPress) {
            // The filter runs before the list handles the key, so the flag is already set when the
            // arrow key changes the row.
            m_listKey = true;
        } else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut) {
            // If the focus moves away while the key is down, its release goes to another widget;
            // without FocusOut the flag would stay set.
            m_listKey = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RegionPanel::BuildRegionTree() {
    QTreeWidget* tree = m_main.Tree;
    tree->clear();
    const auto region = [this](const char* key) {
        return m_main.ConfigIni->readString(QStringLiteral("area"), QString::fromLatin1(key));
    };
    auto* root = new QTreeWidgetItem(tree, {region("c1")});
    auto* second = new QTreeWidgetItem(root, {region("c2")});
    auto* third = new QTreeWidgetItem(second, {region("c3")});
    auto* fourth = new QTreeWidgetItem(third, {region("c4")});

    Dataset& rows = *m_main.dm().tmpdb;
    if (OpenDataSet(rows, sql::selectAreas, true)) {
        QList<QTreeWidgetItem*> areas;
        for (rows.first(); !rows.eof(); rows.next()) {
            areas.append(new QTreeWidgetItem({rows.text(QStringLiteral("acaption"))}));
        }
        // Areas are collected without a parent and handed over in one step, which also passes
        // their ownership to the tree. If the query fails, the four region nodes still stand.
        fourth->addChildren(areas);
    }
    rows.close();
    tree->expandAll();
    // Making the root current runs TreeChange at level 0, which brings up page 1.
    tree->setCurrentItem(root);
}

void RegionPanel::TreeChange(QTreeWidgetItem* node) {
    ignoreErrors([this, node] {
        if (!node) {
            return;
        }
        const int level = levelOf(node);
        if (level <= 3) {
            m_main.pc1->setActivePageIndex(1);
            return;
        }
        if (level != 4) {
            return;
        }
        // The area becomes current before its plan is looked for, so it stays current even when
        // the picture is missing and the page does not change.
        m_main.CurArea = textcodec::cutToGbBytes(node->text(0), 100);
        const QString plan = imagePath(m_main.CurArea);
        m_main.Image2->setAutoSize(true);
        if (!pictureExists(plan)) {
            m_main.Image2->clearPicture();
            PlainMessage(QStringLiteral("没有对应辖区的图片:\r") + AppPath +
                         QStringLiteral("image/") + m_main.CurArea + QStringLiteral(".jpg"));
            return;
        }
        if (!loadPicture(m_main.Image2, plan)) {
            return;
        }
        const QString photo = imagePath(m_main.CurArea, QStringLiteral("sj.jpg"));
        if (pictureExists(photo)) {
            loadPicture(m_main.Image3, photo);
        }
        // Page 2 must be active first: MapZoom's plan zoom step returns at once on any other page.
        m_main.pc1->setActivePageIndex(2);
        m_main.map->ShowAreaPlan();
    });
}

void RegionPanel::lst_ldClick() {
    ignoreErrors([this] {
        const QListWidgetItem* item = m_main.lst_ld->currentItem();
        if (!item) {
            return;
        }
        m_main.CurBuilding = TextAfter(item->text(), QLatin1Char('-'));
        // An item without a stored id yields 0 here.
        m_main.CurBuildingId = item->data(Qt::UserRole).toInt();
        const QString photo = imagePath(m_main.CurBuilding);
        if (pictureExists(photo)) {
            loadPicture(m_main.Image4, photo);
        } else {
            m_main.Image4->clearPicture();
        }
        m_main.pc1->setActivePageIndex(4);
        m_main.ShowBuildingStats();
    });
}

QTreeWidgetItem* RegionPanel::fourthRegionNode() const {
    QTreeWidgetItem* node = m_main.Tree->topLevelItem(0);
    // Three steps down from the root, each to the first child, reach the fourth region node; a
    // missing child ends the walk with nullptr.
    for (int level = 1; node && level <= 3; ++level) {
        node = node->childCount() > 0 ? node->child(0) : nullptr;
    }
    return node;
}

QTreeWidgetItem* RegionPanel::findArea(const QString& name) const {
    QTreeWidgetItem* fourth = fourthRegionNode();
    if (!fourth) {
        return nullptr;
    }
    for (int i = 0; i < fourth->childCount(); ++i) {
        if (fourth->child(i)->text(0) == name) {
            return fourth->child(i);
        }
    }
    return nullptr;
}

void RegionPanel::RemoveTreeArea(const QString& name) {
    QTreeWidgetItem* area = findArea(name);
    if (!area) {
        return;
    }
    // The selection goes to the region node above rather than to a neighbouring area, so that
    // deleting an area never opens another area's plan.
    if (m_main.Tree->currentItem() == area) {
        // This runs TreeChange for a level 3 node, so page 1 comes up.
        m_main.Tree->setCurrentItem(area->parent());
    }
    // Deleting the item also takes it out of its parent's child list.
    delete area;
}

void RegionPanel::RenameTreeArea(const QString& oldName, const QString& newName) {
    if (QTreeWidgetItem* area = findArea(oldName)) {
        // The current item stays the same, so TreeChange does not run and CurArea keeps the old
        // name.
        area->setText(0, newName);
    }
}

void RegionPanel::RemoveBuildingItem(const QString& name) {
    QListWidget* list = m_main.lst_ld;
    for (int i = 0; i < list->count(); ++i) {
        if (TextAfter(list->item(i)->text(), QLatin1Char('-')) == name) {
            list->setCurrentRow(i);
            // takeItem hands over ownership, hence the delete. Only the first match goes, and the
            // loop ends because the later rows have moved up.
            delete list->takeItem(list->currentRow());
            return;
        }
    }
}

}  // namespace tessaly
