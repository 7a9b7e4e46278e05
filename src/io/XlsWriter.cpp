/*
 * Turns a table into the bytes of an .xls workbook, built in memory before it is saved. write()
 * first builds one byte array of records per sheet, while the cells' texts gather in a single
 * string table that all sheets share. The workbook-wide records come after that, since they hold
 * the finished string table and the position of each sheet. The pieces are then joined, globals
 * first, and handed to the compound file writer. Cells refer to formats by index, so the order in
 * which the formats are written matters.
 */
#include "io/XlsWriter.h"

#include "core/Errors.h"
#include "io/BiffBytes.h"
#include "io/CompoundFileWriter.h"
#include "io/ExportFile.h"
#include "io/XlsStringTable.h"

#include <algorithm>

namespace tessaly {

namespace {

using namespace biff;

// BIFF8 record types.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kInterfaceHdr = 0x00E1,
    kMms = 0x00C1,
    kInterfaceEnd = 0x00E2,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kLabelSst = 0x00FD,
    kWindow2 = 0x023E,
};

constexpr quint16 kBuiltinTextFormat = 49;  // "@"
// Cell formats after the sixteen that every workbook starts with.
constexpr quint16 kXfText = 16;
// The three text formats are indexes into the format records of globalsBeforeSheets(). Adding or
// moving a format there shifts them.
constexpr quint16 kXfTextWrap = 17;
constexpr quint16 kXfHeader = 18;
constexpr quint16 kBoldFont = 5;  // font index 4 does not exist in BIFF

// A short string with a one-byte length (font and sheet names).
void addShortString(QByteArray& out, const QString& s) {
    const bool wide = needsWide(s);
    // The count is in UTF-16 units, not bytes, and has one byte to fit in, so a name must stay
    // within 255 units.
    add8(out, quint8(s.size()));
    add8(out, wide ? 1 : 0);
    addChars(out, s, wide);
}

// The kind tells which part of the stream begins: write() passes 0x0010 for a sheet,
// globalsBeforeSheets() 0x0005 for the workbook's own records.
QByteArray bof(quint16 kind) {
    QByteArray b;
    add16(b, 0x0600);  // BIFF8
    add16(b, kind);
    add16(b, 0x0DBB);  // build
    add16(b, 0x07CC);  // year
    add32(b, 0);
    add32(b, 0x00000006);  // lowest BIFF version that can read it
    return b;
}

QByteArray font(bool bold) {
    QByteArray b;
    add16(b, 220);  // 11 points in twips
    add16(b, 0);
    add16(b, 0x7FFF);  // automatic colour
    add16(b, bold ? 700 : 400);
    add16(b, 0);
    add8(b, 0);
    add8(b, 0);
    add8(b, 134);  // GB2312 character set
    add8(b, 0);
    addShortString(b, QStringLiteral("宋体"));
    return b;
}

QByteArray xf(quint16 fontIndex, quint16 format, quint16 flags, quint8 align, quint8 used) {
    QByteArray b;
    add16(b, fontIndex);
    add16(b, format);
    add16(b, flags);
    add8(b, align);
    add8(b, 0);
    add8(b, 0);
    add8(b, used);
    add32(b, 0);
    add32(b, 0);
    add16(b, 0x20C0);  // pattern colours: automatic
    return b;
}

QByteArray globalsBeforeSheets() {
    QByteArray g;
    record(g, kBof, bof(0x0005));
    QByteArray codePage;
    add16(codePage, 1200);  // UTF-16
    record(g, kInterfaceHdr, codePage);
    record(g, kMms, QByteArray(2, '\0'));
    record(g, kInterfaceEnd, {});
    record(g, kCodePage, codePage);

    QByteArray window;
    for (quint16 v : {0x0168, 0x010E, 0x3A5C, 0x23BE, 0x0038, 0, 0, 1, 0x0258}) {
        add16(window, v);
    }
    record(g, kWindow1, window);
    record(g, kDateMode, QByteArray(2, '\0'));

    // These four take font indexes 0 to 3. The bold one that follows is the fifth record, yet
    // cells call it 5 because index 4 is skipped.
    for (int i = 0; i < 4; ++i) {
        record(g, kFont, font(false));
    }
    record(g, kFont, font(true));

    // Sixteen built-in formats: the Normal style, fourteen outline styles, the default cell.
    record(g, kXf, xf(0, 0, 0xFFF5, 0x20, 0x00));
    // Styles 1 and 2 point to font 1, styles 3 and 4 to font 2 and the others to font 0; all three
    // are the same regular font.
    for (quint16 i = 1; i <= 14; ++i) {
        record(g, kXf, xf(i <= 2 ? 1 : (i <= 4 ? 2 : 0), 0, 0xFFF5, 0x20, 0xF4));
    }
    record(g, kXf, xf(0, 0, 0x0001, 0x20, 0x00));
    // One Normal, fourteen outline styles and one default cell fill indexes 0 to 15, so this
    // record becomes 16, the next 17 and the header's 18, as kXfText, kXfTextWrap and kXfHeader
    // expect.
    record(g, kXf, xf(0, kBuiltinTextFormat, 0x0001, 0x20, 0x04));
    record(g, kXf, xf(0, kBuiltinTextFormat, 0x0001, 0x28, 0x14));  // wrapped
    record(g, kXf, xf(kBoldFont, kBuiltinTextFormat, 0x0001, 0x20, 0x0C));

    QByteArray style;
    add16(style, 0x8000);  // built-in style on XF 0
    add8(style, 0);        // Normal
    add8(style, 0xFF);
    record(g, kStyle, style);
    return g;
}

// Writes the record header itself, so that no temporary array is needed for each cell. The 10
// bytes declared are row, column and format at 2 each and the string index at 4; with the header a
// cell takes 14.
void addLabel(QByteArray& out, quint16 row, quint16 col, quint16 xfIndex, quint32 sst) {
    add16(out, kLabelSst);
    add16(out, 10);
    add16(out, row);
    add16(out, col);
    add16(out, xfIndex);
    add32(out, sst);
}

}  // namespace

// Returns false when rowDone() asks to stop, in which case commit() has not been reached. Too many
// columns throw before the output file is opened.
bool XlsWriter::write(const ExportTable& table, const QString& path,
                      const ExportProgress& progress) const {
    const int columns = table.columnCount();
    if (columns > kMaxColumns) {
        throw AppError(
            QStringLiteral("电子表格（.xls）最多%1列，无法导出%2列，请改用Excel工作簿格式。")
                .arg(kMaxColumns)
                .arg(columns));
    }
    ExportFile out(path);

    XlsStringTable strings;
    const QList<int> widths = columnWidths(table);
    // Rounds up: 65,535 rows give one sheet and 65,536 give two. An empty table still gets one
    // sheet, holding the headers.
    const int sheetCount = std::max(1, (table.rowCount + kRowsPerSheet - 1) / kRowsPerSheet);
    QList<QByteArray> sheets;
    int row = 0;
    for (int sheet = 0; sheet < sheetCount; ++sheet) {
        const int end = std::min(table.rowCount, row + kRowsPerSheet);
        QByteArray s;
        // Room for 14 bytes per cell, header row included, plus the fixed records, so that a large
        // sheet is not reallocated again and again.
        s.reserve(qsizetype(end - row + 1) * columns * 14 + 1024);
        record(s, kBof, bof(0x0010));
        for (int col = 0; col < columns; ++col) {
            QByteArray info;
            add16(info, quint16(col));
            add16(info, quint16(col));
            // Widths are in 1/256 of a character: a width of 100 is cut to 60 and stored as 61 *
            // 256 = 15616, well within 16 bits.
            add16(info, quint16((std::clamp(widths[col], 4, 60) + 1) * 256));
            add16(info, kXfText);  // text typed into the column later stays text
            add16(info, 0);
            add16(info, 0);
            record(s, kColInfo, info);
        }
        QByteArray dims;
        add32(dims, 0);
        // The row bound is exclusive and counts the header: a full sheet gives 65,536, which is
        // why it needs 32 bits.
        add32(dims, quint32(end - row + 1));
        add16(dims, 0);
        add16(dims, quint16(columns));
        add16(dims, 0);
        record(s, kDimensions, dims);

        for (int col = 0; col < columns; ++col) {
            if (!table.headers[col].isEmpty()) {
                addLabel(s, 0, quint16(col), kXfHeader, strings.indexOf(table.headers[col]));
            }
        }
        // Row 0 is the header. In a full sheet the last row is 65,535 and the increment after it
        // wraps to 0, which does no harm because the loop ends on row, not on sheetRow.
        for (quint16 sheetRow = 1; row < end; ++row, ++sheetRow) {
            for (int col = 0; col < columns; ++col) {
                const QString value = cellText(table, row, col);
                if (value.isEmpty()) {
                    continue;
                }
                requireCellFits(table, row, col, value);
                const quint16 xfIndex = value.contains(u'\n') ? kXfTextWrap : kXfText;
                addLabel(s, sheetRow, quint16(col), xfIndex, strings.indexOf(value));
            }
            if (!rowDone(progress, row + 1, table.rowCount)) {
                return false;
            }
        }

        QByteArray window;
        add16(window, sheet == 0 ? 0x06B6 : 0x00B6);  // the first sheet is the selected one
        add16(window, 0);
        add16(window, 0);
        add16(window, 64);  // gridline colour: automatic
        add16(window, 0);
        add16(window, 0);
        add16(window, 0);
        add32(window, 0);
        record(s, kWindow2, window);
        record(s, kEof, {});
        sheets.append(s);
    }

    // The workbook stream, string table first, assembled and saved in one go.
    lastStage(progress, [&] {
        // Built only now because the string table is complete only after the last cell of the last
        // sheet has been added.
        QByteArray globals = globalsBeforeSheets();
        QList<qsizetype> sheetOffsetAt;
        for (int sheet = 0; sheet < sheetCount; ++sheet) {
            QByteArray body;
            add32(body, 0);  // the sheet's position, filled in below
            add8(body, 0);   // visible
            add8(body, 0);   // worksheet
            addShortString(body, sheetName(sheet));
            // Taken before the record is appended: its type and length use 4 bytes, so the
            // position field that starts the body lies 4 past the current end.
            sheetOffsetAt.append(globals.size() + 4);
            record(globals, kBoundSheet, body);
        }
        strings.write(globals);
        record(globals, kEof, {});

        // Positions count from the start of the stream. With 2,000 bytes of globals and a first
        // sheet of 500, the sheets begin at 2,000 and 2,500. Overwriting the fields in place
        // leaves the size of the globals unchanged.
        qint64 position = globals.size();
        for (int sheet = 0; sheet < sheetCount; ++sheet) {
            qToLittleEndian(quint32(position), globals.data() + sheetOffsetAt[sheet]);
            position += sheets[sheet].size();
        }
        QList<QByteArray> stream{globals};
        stream.append(sheets);
        // Pad a small Workbook stream past the mini-stream cut-off: it then lives in regular
        // sectors, as in the files Excel writes.
        if (position < CompoundFileWriter::kMiniStreamCutoff) {
            // The zeros go after the last sheet's end record, so the sheet positions already
            // filled in still hold.
            stream.append(QByteArray(CompoundFileWriter::kMiniStreamCutoff - position, '\0'));
        }
        CompoundFileWriter::write(out, QStringLiteral("Workbook"), stream);
        out.commit();
    });
    return true;
}

}  // namespace tessaly
