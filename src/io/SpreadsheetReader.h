#pragma once

#include "core/Errors.h"
#include "io/SheetRow.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tessaly {

// A spreadsheet file read as text, sheet by sheet, without any window. Rows are streamed to a
// sink so that a sheet of a million rows never sits in memory. Damaged, empty, truncated or
// password-protected files raise AppError with a Chinese message.
class SpreadsheetReader {
public:
    // Receives the rows in order; returning false stops the reading (preview, cancel).
    using RowSink = std::function<bool(const SheetRow& row)>;

    virtual ~SpreadsheetReader() = default;
    virtual QStringList sheetNames() const = 0;
    // Streams the rows of one sheet that hold at least one non-empty cell. Returns false when
    // the sink stopped it, true when the whole sheet was read.
    virtual bool readRows(int sheet, const RowSink& sink) = 0;

    // The most characters one row may hold, all cells together. The import keeps the first rows
    // of a sheet for its preview, so this bounds its memory whatever the file holds.
    static constexpr qint64 kMaxRowChars = 1 << 20;

    // Picks the reader by the file's content: a workbook, a web page with tables, or text
    // (any other .csv or .txt too, which the text reader then refuses with its reason).
    static std::unique_ptr<SpreadsheetReader> open(const QString& path);

protected:
    // "第N行的内容过长", for a row beyond kMaxRowChars.
    static AppError rowTooLong(qint64 row);
};

}  // namespace tessaly
