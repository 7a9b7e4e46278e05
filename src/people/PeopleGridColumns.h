#pragma once

#include "people/DatasetModel.h"

#include <QList>

namespace tessaly {

class DataGrid;

// The twenty columns of the register as the register grid and the query window show them:
// their titles and widths, so both grids read alike.
QList<GridColumn> peopleGridColumns(const DataGrid& grid);

}  // namespace tessaly
