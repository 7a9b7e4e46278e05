#pragma once

#include "io/ExportTable.h"

#include <QList>
#include <QString>
#include <limits>

namespace tessaly {

// One file format of the grid export. Writers know no widget: they take the table, the target
// path and a progress callback.
class ExportWriter {
public:
    virtual ~ExportWriter() = default;

    // Writes the header row and every row of table to path. An existing file is replaced only
    // when the new one is complete. Returns false when progress asked to cancel (the target is
    // then untouched); throws AppError on failure, also leaving the target untouched.
    virtual bool write(const ExportTable& table, const QString& path,
                       const ExportProgress& progress) const = 0;

    // Progress is reported after every this many rows and after the last one.
    static constexpr int kProgressStep = 256;

protected:
    // Call after each row; false means cancel.
    static bool rowDone(const ExportProgress& progress, int rowsDone, int rowCount) {
        if (!progress.rowsDone || (rowsDone % kProgressStep != 0 && rowsDone != rowCount)) {
            return true;
        }
        return progress.rowsDone(rowsDone);
    }
    // Runs the stage after the last row where progress asks for it.
    static void lastStage(const ExportProgress& progress, const std::function<void()>& stage) {
        if (progress.lastStage) {
            progress.lastStage(stage);
        } else {
            stage();
        }
    }
    // The display width of each column in half-width characters (a CJK character counts two),
    // from the header (up to headerCap) and the first rows, for formats that store column widths.
    static constexpr int kWidthSampleRows = 200;
    static QList<int> columnWidths(const ExportTable& table, int sampleRows = kWidthSampleRows,
                                   int headerCap = std::numeric_limits<int>::max());
    // Excel's limit on the characters of one cell.
    static constexpr int kMaxCellChars = 32767;
    // Refuses a value longer than a spreadsheet cell holds rather than cutting it.
    static void requireCellFits(const ExportTable& table, int row, int col, const QString& text);
    // The name of the sheet of the given 0-based index, when rows fill several sheets.
    static QString sheetName(int index) { return QStringLiteral("Sheet%1").arg(index + 1); }
    // A cell's text; a table without a cell function is all empty.
    static QString cellText(const ExportTable& table, int row, int col) {
        return table.cell ? table.cell(row, col) : QString();
    }
};

}  // namespace tessaly
