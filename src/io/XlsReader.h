#pragma once

#include "io/SpreadsheetReader.h"
#include "io/XlsWorkbookInfo.h"

namespace tessaly {

// Excel 97-2003 workbooks (.xls) through FreeXL, which tells the cell types, including the
// date-formatted ones. FreeXL holds whole sheets in memory (at most 65,536 rows each) and trusts
// what a file declares, so XlsWorkbookInfo checks the file before FreeXL is given it.
class XlsReader : public SpreadsheetReader {
public:
    explicit XlsReader(const QString& path);
    ~XlsReader() override;
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    QStringList sheetNames() const override { return m_sheets; }
    bool readRows(int sheet, const RowSink& sink) override;

private:
    const void* m_handle = nullptr;
    QStringList m_sheets;
    XlsWorkbookInfo m_info;
};

}  // namespace tessaly
