/*
 * Formats the header and the data rows through one shared lambda into the buffer of an ExportFile,
 * which is flushed between rows. A cancelled export returns before commit, so the target is not
 * replaced.
 */
#include "io/DelimitedTextWriter.h"

#include "io/ExportFile.h"

namespace tessaly {

QByteArray DelimitedTextWriter::field(const QString& value) const {
    QByteArray bytes = value.toUtf8();
    bool quote = false;
    // Comparing single bytes works on UTF-8 as long as the delimiter is ASCII, since multi-byte
    // characters consist only of bytes from 0x80 up.
    for (const char c : bytes) {
        if (c == m_delimiter || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        return bytes;
    }
    // Inner quotes are doubled before the outer ones are added, which would otherwise be doubled
    // too: a"b becomes "a""b".
    bytes.replace("\"", "\"\"");
    bytes.prepend('"');
    bytes.append('"');
    return bytes;
}

bool DelimitedTextWriter::write(const ExportTable& table, const QString& path,
                                const ExportProgress& progress) const {
    ExportFile out(path);
    QByteArray& buffer = out.buffer();
    buffer.append("\xEF\xBB\xBF");
    const int columns = table.columnCount();
    auto writeRow = [&](auto&& valueAt) {
        for (int col = 0; col < columns; ++col) {
            if (col > 0) {
                buffer.append(m_delimiter);
            }
            buffer.append(field(valueAt(col)));
        }
        buffer.append("\r\n");
        out.flushIfFull();
    };
    writeRow([&](int col) { return table.headers[col]; });
    for (int row = 0; row < table.rowCount; ++row) {
        writeRow([&](int col) { return cellText(table, row, col); });
        if (!rowDone(progress, row + 1, table.rowCount)) {
            return false;
        }
    }
    lastStage(progress, [&out] { out.commit(); });
    return true;
}

}  // namespace tessaly
