#pragma once

#include <QObject>
#include <functional>

class QLineEdit;
class QWidget;

namespace tessaly {

class TFMain;
class PictureBox;
class LinkNameRules;
class Tfsz_link;

// Building the map hierarchy by hand: adding area links on the community map and building
// links on an area plan at the mouse, and deleting or renaming the link of the marker under
// the mouse, together with the tree, the building list, the people and the pictures.
class LinkEditor : public QObject {
    Q_OBJECT
public:
    // Fills the pop-up menus of the window and opens the add menus on the map pictures.
    explicit LinkEditor(TFMain& main);

    void pmbmp1_addxqClick();
    void pmbmp2_addldClick();
    void pmbmp1_deleteClick();
    void pmbmp1_modinameClick();

    // The database part of a rename, in one transaction. The marker's kind follows from the
    // active page; floors and households are used for a building only. The marker takes the
    // new name once the rows carry it.
    void RenameLinkRecords(PictureBox* marker, const QString& oldName, const QString& newName,
                           int floors, int households);

private:
    // Places a marker at the last mouse position and inserts its row; no marker stays when
    // the insert fails.
    PictureBox* addMarker(QWidget* canvas, const QString& name,
                          const std::function<qint64(QPoint stored)>& insert);
    LinkNameRules nameRules() const;
    // Runs the dialog; the trimmed name of the box when it ended with OK, else "".
    static QString acceptedName(Tfsz_link& dialog, const QLineEdit* box);
    // The building list shows the new name at once, under the entry's number; the entry is
    // found by its row where it knows it.
    void renameBuildingItem(int id, const QString& oldName, const QString& newName);
    static void renamePicture(const QString& oldName, const QString& newName,
                              const QString& suffix);

    TFMain& m_main;
};

}  // namespace tessaly
