#include "people/HtmlWriter.h"

#include "people/ExportFile.h"

#include <algorithm>

namespace tessaly {

namespace {

// Spreadsheets opening the page would read a value with digits as a number or a date (losing
// leading zeros and the digits of identity numbers): mark such cells as text, for Excel by
// the class's number format, for LibreOffice by sdnum.
QByteArray startTag(const char* tag, const QString& value) {
    const bool hasDigit =
        std::any_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!hasDigit) {
        return QByteArray("<") + tag + '>';
    }
    return QByteArray("<") + tag + " class=\"t\" sdnum=\"2052;0;@\">";
}

}  // namespace

void HtmlWriter::appendEscaped(QByteArray& out, const QString& value) {
    // Excel starts a new row at a plain <br>; this one stays in the cell.
    static const QByteArray lineBreak = "<br style=\"mso-data-placement:same-cell\">";
    const qsizetype n = value.size();
    qsizetype plainFrom = 0;
    auto replace = [&](qsizetype i, const QByteArray& with) {
        out.append(QStringView(value).mid(plainFrom, i - plainFrom).toUtf8());
        out.append(with);
        plainFrom = i + 1;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = value[i].unicode();
        switch (c) {
            case u'&':
                replace(i, "&amp;");
                break;
            case u'<':
                replace(i, "&lt;");
                break;
            case u'>':
                replace(i, "&gt;");
                break;
            case u'"':
                replace(i, "&quot;");
                break;
            case u'\'':
                replace(i, "&#39;");
                break;
            case u'\n':
                replace(i, lineBreak);
                break;
            case u'\r':  // CR LF is one line break
                replace(i, i + 1 < n && value[i + 1] == u'\n' ? QByteArray() : lineBreak);
                break;
            case u'\t':
                break;
            default:
                if (c < 0x20) {
                    replace(i, "&#" + QByteArray::number(int(c)) + ';');
                }
                break;
        }
    }
    out.append(QStringView(value).mid(plainFrom).toUtf8());
}

bool HtmlWriter::write(const ExportTable& table, const QString& path,
                       const ExportProgress& progress) const {
    ExportFile out(path);
    QByteArray& buffer = out.buffer();
    // A BOM as well, for programs that look for no meta element.
    buffer.append(
        "\xEF\xBB\xBF<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
        "<title>导出数据</title>\r\n<style>\r\n"
        "table{border-collapse:collapse}\r\n"
        "th,td{border:1px solid #999;padding:2px 4px;vertical-align:top}\r\n"
        ".t{mso-number-format:\"\\@\"}\r\n"
        "</style>\r\n</head>\r\n<body>\r\n<table>\r\n<thead>\r\n<tr>");
    for (const QString& title : table.headers) {
        buffer.append(startTag("th", title));
        appendEscaped(buffer, title);
        buffer.append("</th>");
    }
    buffer.append("</tr>\r\n</thead>\r\n<tbody>\r\n");
    const int columns = table.columnCount();
    for (int row = 0; row < table.rowCount; ++row) {
        buffer.append("<tr>");
        for (int col = 0; col < columns; ++col) {
            const QString value = cellText(table, row, col);
            buffer.append(startTag("td", value));
            appendEscaped(buffer, value);
            buffer.append("</td>");
        }
        buffer.append("</tr>\r\n");
        out.flushIfFull();
        if (!rowDone(progress, row + 1, table.rowCount)) {
            return false;
        }
    }
    buffer.append("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
    out.commit();
    return true;
}

}  // namespace tessaly
