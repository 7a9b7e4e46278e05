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
};

}  // namespace tessaly
