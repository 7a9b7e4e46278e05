#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

namespace tessaly {

// One drawn piece of the household grid: a cell or a label, in grid coordinates.
struct HouseholdElement {
    enum class Kind { Cell, Corner, ColumnHeader, RowHeader, RoomNumber, Resident };
    // A cell's fill; ButtonFace follows the system palette, the others are fixed colours.
    enum class Fill { None, White, ButtonFace, Lime };

    Kind kind = Kind::Cell;
    int row = 1;  // grid row, 1 = header row
    int col = 1;  // grid column, 1 = header column
    QRect rect;
    Fill fill = Fill::None;
    QString text;  // a label's text; "\n" starts a new line
    QFont font;
    QColor textColor = Qt::black;
    bool handCursor = false;
    // Only resident labels that show a name answer a mouse press.
    bool clickable = false;
    QString roomKey;  // the tooltip of a resident label, the room it stands for
};

}  // namespace tessaly
