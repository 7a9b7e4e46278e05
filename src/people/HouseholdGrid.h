#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QPushButton;
class QScrollArea;

namespace tessaly {

class TFMain;
class HouseholdGridView;
struct HouseholdElement;

// The household grid on page sheet_bmp5: a click on the building photo lays out the floors and
// rooms of CurBuilding with the name registered in each room; a press on a name lists that
// household in the register.
class HouseholdGrid : public QObject {
    Q_OBJECT
public:
    explicit HouseholdGrid(TFMain& main);

    void Image4Click();
    void BuildHouseholdGrid();
    // Sets GridRows and GridCols from the building's floors and rooms; 1 and 1 (the corner
    // alone) when the building has no row or no counts.
    void ReadGridSize();
    // Reads the names of the whole building in one statement; the first row of a room wins.
    void ReadResidents();
    // The name registered in a room of the building last read, "" when nobody is.
    QString ResidentOfRoom(const QString& roomKey) const;
    // x and y are in the label's coordinates.
    void Label3MouseDown(const HouseholdElement& label, Qt::MouseButton button,
                         Qt::KeyboardModifiers shift, int x, int y);
    // Prints the grid last built: a row per floor, each room with its key and resident.
    void BtnGridPrintClick();

    QWidget* PanelGridTools = nullptr;
    QPushButton* BtnGridPrint = nullptr;
    QScrollArea* ScrollBox3 = nullptr;
    HouseholdGridView* view() const { return m_view; }

private:
    void onLabelPressed(int elementIndex, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                        const QPoint& pos);

    TFMain& m_main;
    HouseholdGridView* m_view = nullptr;
    QHash<QString, QString> m_residents;
    // The building of the grid on view and its size, which later navigation leaves alone.
    QString m_builtBuilding;
    int m_builtRows = 0;
    int m_builtCols = 0;
};

}  // namespace tessaly
