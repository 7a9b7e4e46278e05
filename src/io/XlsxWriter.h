#pragma once

#include "io/ExportWriter.h"

namespace tessaly {

// An Excel workbook (.xlsx) through libxlsxwriter; every cell is a string in text format. Rows
// beyond one sheet's 1,048,575 go on to further sheets, each with the header row.
class XlsxWriter : public ExportWriter {
public:
    static constexpr int kRowsPerSheet = 1048576 - 1;

    bool write(const ExportTable& table, const QString& path,
               const ExportProgress& progress) const override;

    struct NamedTable {
        QString name;
        ExportTable table;
        bool wholeNumbers = false;  // cells that are whole numbers are written as numbers
    };
    // A workbook of one sheet per table, named after it (made fit for Excel where it is not).
    static void writeSheets(const QList<NamedTable>& tables, const QString& path);

private:
    struct SheetPart;
    static bool writeParts(const QList<SheetPart>& parts, const QString& path,
                           const ExportProgress& progress);
};

}  // namespace tessaly
