#pragma once

#include "io/ExportWriter.h"

namespace tessaly {

// A genuine Excel 97-2003 workbook: BIFF8 records in the "Workbook" stream of a compound file.
// Every cell is a shared string in text format, so identity numbers and leading zeros stay as
// they are. A sheet holds the header row and 65,535 rows; more rows go on to further sheets
// ("Sheet2", ...), each with the header row again.
class XlsWriter : public ExportWriter {
public:
    static constexpr int kRowsPerSheet = 65536 - 1;
    static constexpr int kMaxColumns = 256;

    bool write(const ExportTable& table, const QString& path,
               const ExportProgress& progress) const override;
};

}  // namespace tessaly
