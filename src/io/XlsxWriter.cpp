/*
 * Turns export tables into .xlsx workbooks through libxlsxwriter. Both public entry points reduce
 * their input to a list of sheet parts, a row range of one table per sheet, and hand it to
 * writeParts. That builds the workbook in a scratch folder, closes it, reads it back to compare
 * row counts, and only then copies it to the target and commits. Failures surface as AppError,
 * while a false result means that the progress callback stopped the export before the commit.
 */
#include "io/XlsxWriter.h"

#include "core/Errors.h"
#include "io/ExportFile.h"

#include <unzip.h>
#include <xlsxwriter.h>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

namespace tessaly {

namespace {

[[noreturn]] void failXlsx(lxw_error error) {
    throw AppError(
        QStringLiteral("生成Excel工作簿失败：%1").arg(QString::fromUtf8(lxw_strerror(error))));
}

// Wraps the library calls that return a code, so the first error leaves the write as an exception
// and unwinding closes the workbook.
void check(lxw_error error) {
    if (error != LXW_NO_ERROR) {
        failXlsx(error);
    }
}

struct UnzipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};

// libxlsxwriter does not notice when its scratch files fail to grow (a full disk) and then
// reports success for a cut-off workbook. Read each sheet back: it must be complete, pass its
// CRC and hold the rows that were written.
bool workbookComplete(const QString& path, const QList<int>& rowsPerSheet) {
    std::unique_ptr<void, UnzipCloser> zip(unzOpen64(QFile::encodeName(path).constData()));
    if (!zip) {
        return false;
    }
    // One buffer serves every sheet; it needs no initial content because only the bytes a read
    // reports are looked at.
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (int sheet = 0; sheet < rowsPerSheet.size(); ++sheet) {
        // The library numbers sheet entries from 1 in the order they were added, so rowsPerSheet
        // must follow the same order: index 0 is checked against sheet1.xml.
        const QByteArray entry = "xl/worksheets/sheet" + QByteArray::number(sheet + 1) + ".xml";
        if (unzLocateFile(zip.get(), entry.constData(), 1) != UNZ_OK ||
            unzOpenCurrentFile(zip.get()) != UNZ_OK) {
            return false;
        }
        static const QByteArray rowTag = "<row ";
        QByteArray carry;  // too short to hold a whole tag, so none is counted twice
        QByteArray tail;
        qint64 rows = 0;
        int read = 0;
        while ((read = unzReadCurrentFile(zip.get(), chunk.data(), int(chunk.size()))) > 0) {
            // This wraps the chunk buffer without copying it, so piece is valid only until the
            // next read overwrites the buffer.
            const QByteArray piece = QByteArray::fromRawData(chunk.constData(), read);
            const QByteArray data = carry + piece;
            rows += data.count(rowTag);
            // Keeps the last four bytes, one fewer than the tag has. If a chunk ends in "<ro" and
            // the next begins with "w ", the joined data holds the tag once.
            carry = data.right(rowTag.size() - 1);
            // The closing tag may be split between chunks too, so the last 32 bytes are gathered
            // across reads.
            tail = (tail + piece).right(32);
        }
        // Closing the entry is what reports a CRC mismatch, and only after it was read to its end,
        // hence the check after the loop. A negative read means the loop ended on an error rather
        // than at the end of the data.
        if (unzCloseCurrentFile(zip.get()) != UNZ_OK || read < 0 ||
            !tail.trimmed().endsWith("</worksheet>") || rows != rowsPerSheet[sheet]) {
            return false;
        }
    }
    return true;
}

// Readers decode "_xHHHH_" in a cell as the character HHHH; text that looks like it has its
// underscore written as "_x005F_", as the format prescribes.
QByteArray cellUtf8(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) {
        return text.toUtf8();
    }
    // The lookahead consumes only the underscore, so one that closes a match can open the next:
    // "_x41_x42_" becomes "_x005F_x41_x005F_x42_".
    static const QRegularExpression escape(QStringLiteral("_(?=x[0-9A-Fa-f]{1,4}_)"));
    return QString(text).replace(escape, QStringLiteral("_x005F_")).toUtf8();
}

// Covers the exits before the regular close, by exception or by a stopped export. The result of
// closing is dropped there, since that workbook is not used.
struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

}  // namespace

// A run of rows of one table that goes onto one sheet.
struct XlsxWriter::SheetPart {
    QString name;
    // Not owned: the caller's table must outlive writeParts.
    const ExportTable* table;
    int first;
    // One past the last row, counted in the table and not on the sheet.
    int end;
    bool wholeNumbers;
};

bool XlsxWriter::write(const ExportTable& table, const QString& path,
                       const ExportProgress& progress) const {
    // Rounds up, with at least one sheet so that an empty table still gets its header. For
    // 2,000,000 rows this gives 2 sheets, the second starting at table row 1,048,575.
    const int sheets = std::max(1, (table.rowCount + kRowsPerSheet - 1) / kRowsPerSheet);
    QList<SheetPart> parts;
    for (int sheet = 0; sheet < sheets; ++sheet) {
        const int first = sheet * kRowsPerSheet;
        parts.append({sheetName(sheet), &table, first,
                      std::min(table.rowCount, first + kRowsPerSheet), false});
    }
    return writeParts(parts, path, progress);
}

void XlsxWriter::writeSheets(const QList<NamedTable>& tables, const QString& path) {
    QList<SheetPart> parts;
    QStringList taken;
    for (const NamedTable& t : tables) {
        // A named table has exactly one sheet, so one that is too long is refused here, whereas
        // write() splits it.
        if (t.table.rowCount > kRowsPerSheet) {
            throw AppError(
                QStringLiteral("表“%1”的行数超过一个工作表所能容纳的行数。").arg(t.name));
        }
        // Excel's rules: at most 31 characters, none of []:*?/\, unique without regard to case.
        QString base = t.name;
        base.replace(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")), QStringLiteral("_"));
        base = base.left(31);
        if (base.isEmpty()) {
            base = sheetName(int(parts.size()));
        }
        QString name = base;
        // Each try starts again from base, and base is cut so the suffix still fits: a taken name
        // of 31 characters keeps 28 and gains "(2)". The comparison covers the names given to
        // earlier tables, after their own cleaning.
        for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n) {
            const QString suffix = QStringLiteral("(%1)").arg(n);
            name = base.left(31 - suffix.size()) + suffix;
        }
        taken << name;
        parts.append({name, &t.table, 0, t.table.rowCount, t.wholeNumbers});
    }
    writeParts(parts, path, {});
}

bool XlsxWriter::writeParts(const QList<SheetPart>& parts, const QString& path,
                            const ExportProgress& progress) {
    // Column counts are checked for all the parts before the target or the scratch folder is
    // touched. Exactly LXW_COL_MAX columns still fit.
    for (const SheetPart& part : parts) {
        if (part.table->columnCount() > LXW_COL_MAX) {
            throw AppError(QStringLiteral("Excel工作簿最多%1列，无法导出%2列。")
                               .arg(LXW_COL_MAX)
                               .arg(part.table->columnCount()));
        }
    }
    ExportFile out(path);
    // libxlsxwriter writes only to a named file: it builds the workbook in a scratch folder,
    // and the finished file goes to the target through ExportFile like every other format.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        throw AppError(QStringLiteral("无法创建临时文件夹：%1").arg(scratch.errorString()));
    }
    const QByteArray scratchDir = QFile::encodeName(scratch.path());
    const QString scratchPath = scratch.filePath(QStringLiteral("book.xlsx"));
    const QByteArray scratchFile = QFile::encodeName(scratchPath);

    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one begins, so cells must be written row by row
    // from the top, as the loops below do.
    options.constant_memory = 1;  // rows go to disk as they are written
    options.tmpdir = const_cast<char*>(scratchDir.constData());
    options.use_zip64 = 1;
    // Declared after the scratch folder, so it is destroyed first: the library closes its files
    // before the folder is removed.
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
        workbook_new_opt(scratchFile.constData(), &options));
    if (!workbook) {
        failXlsx(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    lxw_format* text = workbook_add_format(workbook.get());
    format_set_num_format(text, "@");
    lxw_format* header = workbook_add_format(workbook.get());
    format_set_num_format(header, "@");
    format_set_bold(header);

    QList<int> rowsPerSheet;
    for (const SheetPart& part : parts) {
        const ExportTable& table = *part.table;
        const int columns = table.columnCount();
        const QList<int> widths = columnWidths(table);
        lxw_worksheet* ws = workbook_add_worksheet(workbook.get(), part.name.toUtf8().constData());
        if (!ws) {
            failXlsx(LXW_ERROR_MEMORY_MALLOC_FAILED);
        }
        for (int col = 0; col < columns; ++col) {
            // Widths stay between 5 and 61 after the added margin: a measured 2 becomes 5, a
            // measured 100 becomes 61. Sheets with whole numbers get no text format on the column,
            // since that would also apply to cells without a format of their own.
            check(worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col),
                                       std::clamp(widths[col], 4, 60) + 1.0,
                                       part.wholeNumbers ? nullptr : text));
        }
        worksheet_freeze_panes(ws, 1, 0);
        for (int col = 0; col < columns; ++col) {
            check(worksheet_write_string(ws, 0, lxw_col_t(col),
                                         cellUtf8(table.headers[col]).constData(), header));
        }
        // The count workbookComplete expects, header included: rows 0 to 10 exclusive give 11.
        // Without columns no cell is written and so no row appears in the sheet.
        rowsPerSheet << (columns > 0 ? part.end - part.first + 1 : 0);
        lxw_row_t sheetRow = 1;
        // row runs through the table while sheetRow restarts at 1, beneath the header, on each
        // sheet.
        for (int row = part.first; row < part.end; ++row, ++sheetRow) {
            for (int col = 0; col < columns; ++col) {
                const QString value = cellText(table, row, col);
                requireCellFits(table, row, col, value);
                bool whole = false;
                // With wholeNumbers set, "12" goes out as the number 12, while "1.5" or an empty
                // value fails the conversion and stays text.
                const qint64 number = part.wholeNumbers ? value.toLongLong(&whole) : 0;
                if (whole) {
                    check(worksheet_write_number(ws, sheetRow, lxw_col_t(col), double(number),
                                                 nullptr));
                } else {
                    // The format matters for empty values too: the library writes a blank cell for
                    // an empty string with a format but skips one without, and a row of skipped
                    // cells would be missing from the row count.
                    check(worksheet_write_string(ws, sheetRow, lxw_col_t(col),
                                                 cellUtf8(value).constData(), text));
                }
            }
            // Progress counts table rows, so for a split table it carries on across sheets instead
            // of restarting.
            if (!rowDone(progress, row + 1, table.rowCount)) {
                return false;
            }
        }
    }
    // libxlsxwriter zips the sheets only when the workbook is closed.
    lastStage(progress, [&] {
        // release() comes first because workbook_close frees the workbook even when it fails;
        // otherwise the smart pointer would close it a second time.
        const lxw_error closed = workbook_close(workbook.release());
        if (closed != LXW_NO_ERROR) {
            failXlsx(closed);
        }
        if (!workbookComplete(scratchPath, rowsPerSheet)) {
            throw AppError(
                QStringLiteral("生成Excel工作簿失败：临时文件写入不完整，可能是磁盘空间不足。"));
        }

        QFile built(scratchPath);
        if (!built.open(QIODevice::ReadOnly)) {
            throw AppError(
                QStringLiteral("无法读取生成的Excel工作簿：%1").arg(built.errorString()));
        }
        while (!built.atEnd()) {
            const QByteArray chunk = built.read(1 << 20);
            if (chunk.isEmpty() && built.error() != QFile::NoError) {
                throw AppError(
                    QStringLiteral("无法读取生成的Excel工作簿：%1").arg(built.errorString()));
            }
            out.write(chunk);
        }
        // Reached only after the read-back check and the whole copy have succeeded, as each
        // failure above throws.
        out.commit();
    });
    return true;
}

}  // namespace tessaly
