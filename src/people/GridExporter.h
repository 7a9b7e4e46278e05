#pragma once

#include "io/ExportTable.h"

#include <QString>
#include <memory>

class QWidget;

namespace tessaly {

class DataGrid;
class ExportWriter;

// The grid export command: save dialog, extension fix-up, the writer of the chosen format,
// progress for large grids, and the outcome shown to the clerk.
class GridExporter {
public:
    // Grids with more rows than this show a progress dialog with a cancel button.
    static constexpr int kProgressDialogRows = 2000;

    // The save dialog's entries: caption and pattern pairs, in the order of the filter index.
    static QString filterText();
    // The extension of a 1-based filter entry; an index outside the list means the first one.
    static QString extensionFor(int filterIndex);
    static std::unique_ptr<ExportWriter> writerFor(int filterIndex);
    // What the clerk is told after a successful export: whether the middle of identity
    // numbers and phones was hidden, and for the text formats how identity numbers keep their
    // digits.
    static QString successMessage(int filterIndex, bool masked = false);
    // Appends "." and extension unless the name's last characters already are the extension
    // (letter case aside). "名单xls" is left alone on purpose: only the last letters count.
    static QString fixExtension(const QString& fileName, const QString& extension);

    // Writes every row of table to a file the clerk names; see ExportGrid.
    static void exportGrid(QWidget* parent, const ExportTable& table, const QString& proposedName);
    // The same for every row of the grid's dataset: after the save dialog, the rows the grid
    // has not read yet are read in steps under the progress window, whose 取消 writes nothing.
    static void exportGrid(QWidget* parent, DataGrid& grid, const QString& proposedName);
};

// Asks for a file name below AppPath + "导出" and writes table in the chosen format, with the
// middle of identity numbers and phones hidden when the settings ask for it. Cancel writes
// nothing and shows nothing; success shows "导出数据成功"; a failure shows its message in the
// standard error box and leaves an existing file of that name as it was.
void ExportGrid(QWidget* parent, const ExportTable& table, const QString& proposedName);
void ExportGrid(QWidget* parent, DataGrid& grid, const QString& proposedName);

}  // namespace tessaly
