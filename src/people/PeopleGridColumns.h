#pragma once

#include "people/DatasetModel.h"

#include <QList>

namespace tessaly {

class DataGrid;

// The twenty columns of the register as the register grid and the query window show them:
// their titles, widths and input limits, so both grids read and edit alike.
QList<GridColumn> peopleGridColumns(const DataGrid& grid);

}  // namespace tessaly
