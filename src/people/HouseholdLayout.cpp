/*
 * Turns a building's grid size into positioned elements, where row 1 and column 1 are headers and
 * room c on floor r sits at row r + 1, column c + 1. compute() sets up a temporary layout, runs
 * the Add steps in painting order and moves the finished list out. Cells and room labels use
 * separate position formulas, and resident names come from the lookup passed in, called once per
 * room.
 */
#include "people/HouseholdLayout.h"

#include "core/Text.h"

namespace tessaly {

namespace {

// Cells and header labels are measured from here; the room labels from the grid margin.
constexpr int kOrigin = 10;

}  // namespace

HouseholdLayout::HouseholdLayout(const QString& building, int gridRows, int gridCols, int cellWidth,
                                 int gridMargin)
    : m_building(building),
      m_rows(gridRows),
      m_cols(gridCols),
      m_cellWidth(cellWidth),
      m_margin(gridMargin),
      m_font(labelFont()) {}

QList<HouseholdElement> HouseholdLayout::compute(const QString& building, int gridRows,
                                                 int gridCols, int cellWidth, int gridMargin,
                                                 const ResidentLookup& residentOfRoom) {
    HouseholdLayout layout(building, gridRows, gridCols, cellWidth, gridMargin);
    // Negative counts would spoil the reservation; the loops below simply add nothing for them.
    // The wider type keeps the product from overflowing int.
    const qsizetype rows = qMax(gridRows, 0);
    const qsizetype cols = qMax(gridCols, 0);
    // An upper bound: 3 rows by 4 columns reserve 43 places and use 30, since header rows and
    // columns have no room or resident labels.
    layout.m_elements.reserve(rows * cols * 3 + rows + cols);
    // Cells must come first, as their fills would otherwise paint over the labels.
    layout.AddGridCells();
    layout.AddColumnHeaders();
    layout.AddRowHeaders();
    layout.AddRoomLabels();
    layout.AddResidentLabels(residentOfRoom);
    return std::move(layout.m_elements);
}

QString HouseholdLayout::roomKey(int floor, int room) {
    // The resident lookup receives this string, so its format must agree with the keys the caller
    // holds.
    return ZeroPad(floor, 2) + QLatin1Char('-') + ZeroPad(room, 2);
}

QSize HouseholdLayout::extent(const QList<HouseholdElement>& elements) {
    QRect all;
    for (const HouseholdElement& e : elements) {
        all |= e.rect;
    }
    // right() and bottom() name the last pixel inside, hence the + 1. The size counts from the
    // widget's origin, margin included: a 1 by 1 grid with 80-pixel cells gives 90 by 60, because
    // the corner label starts at 10 and ends at 89 and 59.
    return all.isNull() ? QSize() : QSize(all.right() + 1, all.bottom() + 1);
}

QFont HouseholdLayout::labelFont() {
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    return font;
}

// Neighbouring cells overlap by one pixel, so they share their borders.
QRect HouseholdLayout::cellRect(int row, int col) const {
    // With 80-pixel cells, column 1 covers pixels 9 to 88 and column 2 starts at 88. Likewise row
    // 1 covers 9 to 58 and row 2 starts at 58.
    return QRect((col - 1) * m_cellWidth - col + kOrigin, (row - 1) * kCellHeight - row + kOrigin,
                 m_cellWidth, kCellHeight);
}

// The room labels step by the full cell width, so they drift right of their cells.
int HouseholdLayout::labelLeft(int col) const {
    // With 80-pixel cells and a margin of 10, column 2 gives 90 against the cell's 88, and column
    // 10 gives 730 against 720.
    return (col - 1) * m_cellWidth + m_margin;
}

HouseholdElement HouseholdLayout::label(HouseholdElement::Kind kind, int row, int col,
                                        const QRect& rect, const QString& text) const {
    HouseholdElement e;
    e.kind = kind;
    e.row = row;
    e.col = col;
    e.rect = rect;
    e.text = text;
    e.font = m_font;
    return e;
}

void HouseholdLayout::AddGridCells() {
    for (int row = 1; row <= m_rows; ++row) {
        for (int col = 1; col <= m_cols; ++col) {
            HouseholdElement e;
            e.kind = HouseholdElement::Kind::Cell;
            e.row = row;
            e.col = col;
            e.rect = cellRect(row, col);
            // The corner is tested first because it also meets the header condition below.
            if (row == 1 && col == 1) {
                e.fill = HouseholdElement::Fill::Lime;
            } else if (row == 1 || col == 1) {
                e.fill = HouseholdElement::Fill::ButtonFace;
            } else {
                e.fill = HouseholdElement::Fill::White;
            }
            m_elements.append(e);
        }
    }
}

void HouseholdLayout::AddColumnHeaders() {
    for (int col = 1; col <= m_cols; ++col) {
        if (col == 1) {
            m_elements.append(label(HouseholdElement::Kind::Corner, 1, 1,
                                    QRect(kOrigin, kOrigin, m_cellWidth, kCellHeight),
                                    m_building + QStringLiteral(" 房东\n     户主")));
        } else {
            // Column 2 is headed as room 1, as column 1 holds the floor names.
            m_elements.append(
                label(HouseholdElement::Kind::ColumnHeader, 1, col,
                      QRect(cellRect(1, col).left(), kOrigin, m_cellWidth, kCellHeight),
                      QString::number(col - 1) + QStringLiteral("房间▲")));
        }
    }
}

void HouseholdLayout::AddRowHeaders() {
    for (int row = 2; row <= m_rows; ++row) {
        m_elements.append(label(HouseholdElement::Kind::RowHeader, row, 1,
                                QRect(kOrigin, cellRect(row, 1).top(), m_cellWidth, kCellHeight),
                                QString::number(row - 1) + QStringLiteral("楼■")));
    }
}

void HouseholdLayout::AddRoomLabels() {
    for (int row = 2; row <= m_rows; ++row) {
        for (int col = 2; col <= m_cols; ++col) {
            // Subtracting the row follows the cells' vertical overlap, so labels do not drift
            // downwards. With a margin of 10, row 2 gives 63, five pixels below the cell's top at
            // 58.
            const int top = (row - 1) * kCellHeight - row + m_margin + 5;
            m_elements.append(label(HouseholdElement::Kind::RoomNumber, row, col,
                                    QRect(labelLeft(col), top, m_cellWidth, kLabelHeight),
                                    m_building + QLatin1Char('-') + roomKey(row - 1, col - 1)));
        }
    }
}

void HouseholdLayout::AddResidentLabels(const ResidentLookup& residentOfRoom) {
    for (int row = 2; row <= m_rows; ++row) {
        for (int col = 2; col <= m_cols; ++col) {
            // This is 25 pixels below the room number, which is 14 high, so the two lines stay
            // apart. Side by side, labels step by exactly their own width, so a point hits at most
            // one of them.
            const int top = (row - 1) * kCellHeight - row + m_margin + 30;
            const QString key = roomKey(row - 1, col - 1);
            HouseholdElement e =
                label(HouseholdElement::Kind::Resident, row, col,
                      QRect(labelLeft(col), top, m_cellWidth, kLabelHeight), residentOfRoom(key));
            // Set for empty rooms too, so the tooltip names those as well.
            e.roomKey = key;
            e.handCursor = true;
            e.textColor = Qt::blue;
            // A name made only of blanks counts as no name. Such a room shows the placeholder and
            // keeps the hand pointer and blue text, but is neither underlined nor clickable.
            if (TrimBlanks(e.text).isEmpty()) {
                e.text = QStringLiteral("空");
            } else {
                // The text stays as registered, blanks included: it becomes CurResident.
                e.clickable = true;
                // This changes the element's own copy of the font; the shared m_font stays plain.
                e.font.setUnderline(true);
            }
            m_elements.append(std::move(e));
        }
    }
}

}  // namespace tessaly
