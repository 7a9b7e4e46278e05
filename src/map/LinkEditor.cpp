/*
 * Adds, deletes and renames the links behind the map markers, and keeps the database row, the
 * marker and the tree or list entry in step. An add handler asks for a name, lets addMarker place
 * the marker and insert its row, and then extends the tree or list. Delete and rename work on
 * SelMarker, which the marker's mouse handlers in MapNavigator set, and the active page tells
 * whether it is an area or a building. The database is written first, so a statement that throws
 * leaves the tree, the list and the picture files as they were.
 */
#include "map/LinkEditor.h"

#include "app/TFMain.h"
#include "core/ImagePath.h"
#include "core/Text.h"
#include "data/DataModule.h"
#include "data/PersonLog.h"
#include "data/Statements.h"
#include "map/LinkNameRules.h"
#include "map/MapNavigator.h"
#include "map/MapZoom.h"
#include "map/Marker.h"
#include "map/RegionPanel.h"
#include "map/Tfsz_link.h"
#include "ui/Dialogs.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"
#include "ui/SharedRoutines.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QSpinBox>
#include <QTreeWidget>

namespace tessaly {

namespace {

// The menu owns the new action, so the pointer returned stays valid as long as the menu keeps it.
// The object name lets the action be found by name as well as through the window's field.
QAction* menuItem(QMenu* menu, const QString& name, const QString& caption) {
    auto* item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

// Qt reports the request in the picture's own coordinates, while popup wants screen coordinates,
// hence the mapping. With the menu as context object, the connection ends when either of the two
// is destroyed.
void openAsContextMenu(QWidget* picture, QMenu* menu) {
    picture->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(picture, &QWidget::customContextMenuRequested, menu,
                     [picture, menu](QPoint at) { menu->popup(picture->mapToGlobal(at)); });
}

}  // namespace

// Only the two add menus are tied to the pictures here. The menu with delete and rename is opened
// by MapNavigator::bmp1_sampleMouseUp, after it has made the marker under the mouse the selected
// one.
LinkEditor::LinkEditor(TFMain& main) : QObject(&main), m_main(main) {
    m_main.pmbmp1_addxq =
        menuItem(m_main.pmbmp1_add, QStringLiteral("pmbmp1_addxq"), QStringLiteral("增加小区链接"));
    m_main.pmbmp2_addld =
        menuItem(m_main.pmbmp2_add, QStringLiteral("pmbmp2_addld"), QStringLiteral("增加楼栋链接"));
    m_main.pmbmp1_delete =
        menuItem(m_main.pmbmp1_modi, QStringLiteral("pmbmp1_delete"), QStringLiteral("删除链接"));
    m_main.pmbmp1_modiname =
        menuItem(m_main.pmbmp1_modi, QStringLiteral("pmbmp1_modiname"), QStringLiteral("修改名称"));
    connect(m_main.pmbmp1_addxq, &QAction::triggered, this, &LinkEditor::pmbmp1_addxqClick);
    connect(m_main.pmbmp2_addld, &QAction::triggered, this, &LinkEditor::pmbmp2_addldClick);
    connect(m_main.pmbmp1_delete, &QAction::triggered, this, &LinkEditor::pmbmp1_deleteClick);
    connect(m_main.pmbmp1_modiname, &QAction::triggered, this, &LinkEditor::pmbmp1_modinameClick);
    openAsContextMenu(m_main.Image1, m_main.pmbmp1_add);
    openAsContextMenu(m_main.Image2, m_main.pmbmp2_add);
}

// The marker is created before its row because the stored position is worked out from a placed
// marker. Until the insert has returned an id, its tag is 0.
PictureBox* LinkEditor::addMarker(QWidget* canvas, const QString& name,
                                  const std::function<qint64(QPoint stored)>& insert) {
    Marker* marker =
        m_main.map->createMarker(canvas, 0, name, QPoint(m_main.LastMouseX, m_main.LastMouseY));
    qint64 id = 0;
    const QPoint stored = m_main.map->zoom->storedPosition(marker);
    try {
        id = insert(stored);
    } catch (...) {
        // Nothing else refers to the new marker yet, so it can be deleted directly before the
        // exception goes on to the caller.
        delete marker;
        throw;
    }
    // The marker is placed again from the position that went into the row, so the screen and the
    // database agree from the start.
    m_main.map->zoom->moveToStored(marker, stored);
    // The row just inserted, not the first row that happens to carry the same name.
    marker->setTag(int(id));
    // The new marker may reach beyond the present canvas, so the canvas is fitted once the marker
    // has its final position.
    MapZoom::fitCanvas(canvas);
    return marker;
}

// The dialog lives in an inner block, so it is gone before the insert and only the name survives
// it. An insert that throws skips the tree, which therefore gets no entry without a row.
void LinkEditor::pmbmp1_addxqClick() {
    QString name;
    {
        Tfsz_link dialog(m_main.dm());
        dialog.LinkKind = QStringLiteral("xq");
        // The name check holds the rules by reference, so they must stay alive until acceptedName
        // has finished running the dialog.
        const LinkNameRules rules = nameRules();
        dialog.NameCheck = [&rules](const QString& n) { return rules.areaRefusal(n); };
        name = acceptedName(dialog, dialog.edt_xq);
    }
    if (name.isEmpty()) {
        return;
    }
    Connection& cn = *m_main.dm().cn;
    addMarker(m_main.ScrollBox1->widget(), name, [&](QPoint stored) {
        return cn.insert(sql::insertArea, {name, stored.x(), stored.y()});
    });
    // Without a fourth-level node there is nothing to hang the area under; the row and the marker
    // exist all the same.
    if (QTreeWidgetItem* areas = m_main.region->fourthRegionNode()) {
        areas->addChild(new QTreeWidgetItem({name}));
    }
}

// Works like pmbmp1_addxqClick, but also takes the two counts from the dialog and ties the
// building to the current area. The area is copied first, so the name check and the insert use the
// same one.
void LinkEditor::pmbmp2_addldClick() {
    QString name;
    int floors = 0;
    int households = 0;
    const QString area = m_main.CurArea;
    {
        Tfsz_link dialog(m_main.dm());
        dialog.LinkKind = QStringLiteral("ld");
        const LinkNameRules rules = nameRules();
        dialog.NameCheck = [&rules, &area](const QString& n) {
            // Id 0 stands for a building that has no row yet.
            return rules.buildingRefusal(n, 0, area);
        };
        name = acceptedName(dialog, dialog.edt_ld);
        // The counts are read before the dialog is destroyed, also after a cancel; they are used
        // only if a name came back.
        floors = dialog.SpinEdit1->value();
        households = dialog.SpinEdit2->value();
    }
    if (name.isEmpty()) {
        return;
    }
    Connection& cn = *m_main.dm().cn;
    // aHint carries the name too, so that the register finds the area of the building.
    const PictureBox* marker = addMarker(m_main.ScrollBox2->widget(), name, [&](QPoint stored) {
        return cn.insert(sql::insertBuilding,
                         {name, stored.x(), stored.y(), area, floors, households, name});
    });
    // The entry carries the bare name, without the running number that LoadBuildingMarkers puts in
    // front. Its row id lets renameBuildingItem find it whatever its text is.
    auto* item = new QListWidgetItem(name, m_main.lst_ld);
    item->setData(Qt::UserRole, Marker::tagOf(marker));
}

// The row goes first, then the tree or list entry, then the marker. If the delete statement
// throws, the marker is still there and still selected.
void LinkEditor::pmbmp1_deleteClick() {
    PictureBox* marker = m_main.SelMarker;
    if (!marker) {
        return;
    }
    // The name is copied while the marker exists, since the entry is removed by it.
    const QString name = Marker::hintOf(marker);
    // The first item of the menu: a slip of the mouse must not cost the link.
    if (!AskConfirm(QStringLiteral("确认要删除链接“%1”吗？").arg(name), QStringLiteral("提醒"))) {
        return;
    }
    m_main.dm().cn->exec(sql::deleteLink, {Marker::tagOf(marker)});
    if (m_main.pc1->isActivePage(m_main.sheet_bmp1)) {
        m_main.region->RemoveTreeArea(name);
    } else if (m_main.pc1->isActivePage(m_main.sheet_bmp2)) {
        m_main.region->RemoveBuildingItem(name);
    }
    // Both window fields that may point to this marker are cleared before it is deleted; otherwise
    // the next mouse or menu handler would use a dangling pointer.
    if (m_main.bmp1_sample == marker) {
        m_main.bmp1_sample = nullptr;
    }
    m_main.SelMarker = nullptr;
    delete marker;
}

// Each branch asks for the name, has RenameLinkRecords change the rows and the marker, and then
// brings the tree or list, the current names and, if the user agrees, the pictures into line. On
// other pages nothing happens.
void LinkEditor::pmbmp1_modinameClick() {
    PictureBox* marker = m_main.SelMarker;
    if (!marker) {
        return;
    }
    const QString oldName = Marker::hintOf(marker);
    const int id = Marker::tagOf(marker);
    if (m_main.pc1->isActivePage(m_main.sheet_bmp1)) {
        QString newName;
        {
            Tfsz_link dialog(m_main.dm());
            dialog.LinkAction = QStringLiteral("modi");
            dialog.LinkKind = QStringLiteral("xq");
            dialog.edt_xq->setText(oldName);
            const LinkNameRules rules = nameRules();
            dialog.NameCheck = [&rules, &oldName](const QString& n) {
                // The unchanged name passes without a check, so a link whose present name the
                // rules would refuse can still be confirmed with OK.
                return n == oldName ? QString() : rules.areaRefusal(n);
            };
            newName = acceptedName(dialog, dialog.edt_xq);
        }
        if (newName.isEmpty() || newName == oldName) {
            return;
        }
        // Areas have no counts, so zeros are passed and the area branch ignores them.
        RenameLinkRecords(marker, oldName, newName, 0, 0);
        m_main.region->RenameTreeArea(oldName, newName);
        // The plan on view is this area's: buildings added to it must carry the new name.
        if (m_main.CurArea == oldName) {
            m_main.CurArea = newName;
        }
        if (AskConfirm(QStringLiteral("同时修改小区图片名称、小区实景图片名称吗？"),
                       QStringLiteral("提醒"))) {
            // An area has two pictures: renaming A to B turns A.jpg into B.jpg and Asj.jpg into
            // Bsj.jpg. Each is tried on its own, so a missing one does not hold back the other.
            renamePicture(oldName, newName, QStringLiteral(".jpg"));
            renamePicture(oldName, newName, QStringLiteral("sj.jpg"));
        }
    } else if (m_main.pc1->isActivePage(m_main.sheet_bmp2)) {
        QString newName;
        int floors = 0;
        int households = 0;
        {
            Tfsz_link dialog(m_main.dm());
            dialog.LinkAction = QStringLiteral("modi");
            dialog.LinkKind = QStringLiteral("ld");
            dialog.edt_ld->setText(oldName);
            dialog.LinkId = id;
            const LinkNameRules rules = nameRules();
            const QString area = m_main.CurArea;
            // The id goes into the check so that the building's own row does not count as a
            // duplicate.
            dialog.NameCheck = [&rules, &oldName, id, &area](const QString& n) {
                return n == oldName ? QString() : rules.buildingRefusal(n, id, area);
            };
            newName = acceptedName(dialog, dialog.edt_ld);
            floors = dialog.SpinEdit1->value();
            households = dialog.SpinEdit2->value();
        }
        // The same name is accepted: only the counts change then.
        if (newName.isEmpty()) {
            return;
        }
        RenameLinkRecords(marker, oldName, newName, floors, households);
        renameBuildingItem(id, oldName, newName);
        // The photo on view is this building's: its grid must be built under the new name.
        if (m_main.CurBuilding == oldName &&
            (m_main.CurBuildingId == id || m_main.CurBuildingId == 0)) {
            m_main.CurBuilding = newName;
            m_main.CurBuildingId = id;
        }
        if (AskConfirm(QStringLiteral("同时修改楼栋实景图片名称吗？"), QStringLiteral("提醒"))) {
            renamePicture(oldName, newName, QStringLiteral(".jpg"));
        }
    }
}

// The active page must still be the one the marker belongs to, as it selects the statements. The
// marker's hint changes only after the commit, so after an exception it still shows the old name.
void LinkEditor::RenameLinkRecords(PictureBox* marker, const QString& oldName,
                                   const QString& newName, int floors, int households) {
    Connection& cn = *m_main.dm().cn;
    const int id = Marker::tagOf(marker);
    if (m_main.pc1->isActivePage(m_main.sheet_bmp1)) {
        // The buildings name their area, so they follow it or would vanish from its plan.
        Transaction t(cn);
        cn.exec(sql::renameArea, {newName, id});
        cn.exec(sql::moveBuildingsToArea, {newName, oldName});
        t.commit();
    } else if (m_main.pc1->isActivePage(m_main.sheet_bmp2)) {
        // The people name their building, so they follow it.
        Transaction t(cn);
        // The new name is passed twice, for the caption and for the hint, just as
        // pmbmp2_addldClick writes both.
        cn.exec(sql::renameBuilding, {newName, floors, households, newName, id});
        // The log must be written before the people are renamed, because its condition finds them
        // by the old building name.
        PersonLog(cn).beforeBulk(QStringLiteral(" where dwhzlh1=?"), {oldName},
                                 QStringLiteral("dwhzlh1"), newName);
        cn.exec(sql::renamePeopleBuilding, {newName, oldName});
        t.commit();
    } else {
        // On any other page the kind of the marker is unknown, so neither the rows nor the hint
        // are touched.
        return;
    }
    Marker::setHintOf(marker, newName);
}

LinkNameRules LinkEditor::nameRules() const {
    return LinkNameRules(*m_main.dm().cn, *m_main.ConfigIni);
}

// The box belongs to the dialog, so callers must keep the dialog alive until the name has been
// copied out. An empty result means cancel to them.
QString LinkEditor::acceptedName(Tfsz_link& dialog, const QLineEdit* box) {
    // Only OK with an acceptable name ends the dialog accepted; anything else is a cancel.
    if (Dialogs::exec(&dialog) != QDialog::Accepted) {
        return {};
    }
    return Tfsz_link::trimmedName(box->text());
}

void LinkEditor::renameBuildingItem(int id, const QString& oldName, const QString& newName) {
    // An entry under the old name would open a photo and statistics that no longer exist.
    QListWidget* list = m_main.lst_ld;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const int itemId = item->data(Qt::UserRole).toInt();
        // An entry with a row id is matched by that id alone; only one without an id is compared
        // by the text after its first hyphen.
        if (itemId > 0 ? itemId == id : TextAfter(item->text(), QLatin1Char('-')) == oldName) {
            const qsizetype hyphen = item->text().indexOf(QLatin1Char('-'));
            // Keeps the number in front: for 3-A renamed to B, the hyphen is at 1, the first two
            // characters stay and the result is 3-B. Without a hyphen the index is -1, nothing is
            // kept and the text becomes B.
            item->setText(item->text().left(hyphen + 1) + newName);
            return;
        }
    }
}

// Runs after the rows have been renamed, so a picture that stays behind does not undo the new
// name.
void LinkEditor::renamePicture(const QString& oldName, const QString& newName,
                               const QString& suffix) {
    // A name that would leave image/ has no picture: nothing is renamed then.
    const QString from = imagePath(oldName, suffix);
    const QString to = imagePath(newName, suffix);
    if (from.isEmpty() || to.isEmpty() || !QFileInfo::exists(from)) {
        return;
    }
    // A refused rename (the target exists, for one) leaves both files and is not reported.
    QFile::rename(from, to);
}

}  // namespace tessaly
