/*
 * Gives the format writers a column width estimate from sampled cells and a length check that
 * throws instead of cutting a value.
 */
#include "io/ExportWriter.h"

#include "core/Errors.h"

#include <algorithm>

namespace tessaly {

namespace {

// Measures the widest line of the text: "ab", a line feed and "中文" give max(2, 4) = 4. The last
// line has no line feed after it, so it is compared only on return.
int displayWidth(const QString& text) {
    int width = 0;
    int line = 0;
    for (const QChar c : text) {
        if (c == u'\n') {
            width = std::max(width, line);
            line = 0;
            continue;
        }
        line += c.unicode() >= 0x2E80 ? 2 : 1;
    }
    return std::max(width, line);
}

}  // namespace

QList<int> ExportWriter::columnWidths(const ExportTable& table, int sampleRows, int headerCap) {
    QList<int> widths;
    const int rows = std::min(table.rowCount, sampleRows);
    for (int col = 0; col < table.columnCount(); ++col) {
        // The cap binds the header alone: with headerCap 10, a header of 14 and a sampled cell of
        // 12, the column gets 12.
        int width = std::min(displayWidth(table.headers[col]), headerCap);
        for (int row = 0; row < rows; ++row) {
            width = std::max(width, displayWidth(cellText(table, row, col)));
        }
        widths << width;
    }
    return widths;
}

void ExportWriter::requireCellFits(const ExportTable& table, int row, int col,
                                   const QString& text) {
    if (text.size() <= kMaxCellChars) {
        return;
    }
    // The row in the message counts data rows from 1, without the header.
    throw AppError(QStringLiteral("第%1行“%2”的内容有%3个字符，超过电子表格单元格的上限%4个字符，"
                                  "无法导出为电子表格。请改用文本、网页或Word格式。")
                       .arg(row + 1)
                       .arg(table.headers.value(col))
                       .arg(text.size())
                       .arg(kMaxCellChars));
}

}  // namespace tessaly
