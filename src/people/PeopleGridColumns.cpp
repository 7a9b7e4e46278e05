#include "people/PeopleGridColumns.h"

#include "data/PeopleColumns.h"
#include "people/DataGrid.h"

namespace tessaly {

namespace {

// Columns whose width the register sets; the others take the width of their field.
int fixedWidth(const QString& field) {
    if (field == QLatin1String("dwhzlh1")) {
        return 55;
    }
    if (field == QLatin1String("hkszd1")) {
        return 153;
    }
    if (field == QLatin1String("mz1")) {
        return 41;
    }
    return 0;
}

}  // namespace

QList<GridColumn> peopleGridColumns(const DataGrid& grid) {
    QList<GridColumn> out;
    for (const PeopleColumn& c : kPeopleColumns) {
        const QString field = QString::fromLatin1(c.field);
        const int width = fixedWidth(field);
        out.append({field, QString::fromUtf8(c.gridTitle),
                    width > 0 ? width : grid.textFieldWidth(c.width), c.width});
    }
    return out;
}

}  // namespace tessaly
