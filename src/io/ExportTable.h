#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tessaly {

// What an export writes, independent of any widget: the column titles and a way to read each
// cell as text. Rows are 0-based and do not include the header.
struct ExportTable {
    QStringList headers;
    int rowCount = 0;
    std::function<QString(int row, int col)> cell;

    int columnCount() const { return int(headers.size()); }
};

// Told the number of rows written so far; returning false cancels the export.
using ExportProgress = std::function<bool(int rowsDone)>;

}  // namespace tessaly
