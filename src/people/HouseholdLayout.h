#pragma once

#include "people/HouseholdElement.h"

#include <QList>
#include <QSize>
#include <functional>

namespace tessaly {

// The household grid as a list of elements, computed from the building's name, its grid size
// and the names of its residents. Nothing here touches a window or the database, so the
// geometry can be checked on its own and a large building costs no widgets.
class HouseholdLayout {
public:
    // The name registered in a room ("" when nobody is), given the room key.
    using ResidentLookup = std::function<QString(const QString& roomKey)>;

    // Elements in drawing order: cells, corner and column headers, row headers, room-number
    // labels, resident labels; each lies above those before it.
    static QList<HouseholdElement> compute(const QString& building, int gridRows, int gridCols,
                                           int cellWidth, int gridMargin,
                                           const ResidentLookup& residentOfRoom);
    // "03-04" for room 4 on floor 3; floor 100 gives "00-…", as main.fh1 stores it.
    static QString roomKey(int floor, int room);
    // The size that holds every element, for the scroll range.
    static QSize extent(const QList<HouseholdElement>& elements);
    // The window font of the labels: 12-pixel 宋体.
    static QFont labelFont();

    static constexpr int kCellHeight = 50;
    static constexpr int kLabelHeight = 14;

private:
    HouseholdLayout(const QString& building, int gridRows, int gridCols, int cellWidth,
                    int gridMargin);

    void AddGridCells();
    void AddColumnHeaders();
    void AddRowHeaders();
    void AddRoomLabels();
    void AddResidentLabels(const ResidentLookup& residentOfRoom);

    QRect cellRect(int row, int col) const;
    int labelLeft(int col) const;
    HouseholdElement label(HouseholdElement::Kind kind, int row, int col, const QRect& rect,
                           const QString& text) const;

    QString m_building;
    int m_rows;
    int m_cols;
    int m_cellWidth;
    int m_margin;
    QFont m_font;
    QList<HouseholdElement> m_elements;
};

}  // namespace tessaly
