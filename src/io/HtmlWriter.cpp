#include "io/HtmlWriter.h"

#include "io/ExportFile.h"

namespace tessaly {

namespace {

// Spreadsheets opening the page read a value as a number, a date or a formula where they can
// (losing leading zeros and the digits of identity numbers, making "=HYPERLINK(...)" live):
// every cell is marked as text, for Excel by the class's number format, for LibreOffice by
// sdnum.
QByteArray startTag(const char* tag) {
    return QByteArray("<") + tag + " class=\"t\" sdnum=\"2052;0;@\">";
}

// Whether HTML's collapsing of white space would change the value: blanks at either end, two
// in a row, or beside a line break. Browsers keep them by the style sheet, spreadsheet
// programs only inside <pre>.
bool needsPre(const QString& value) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    const auto blankOrBreak = [&blank](QChar c) { return blank(c) || c == u'\n' || c == u'\r'; };
    if (!value.isEmpty() && (blank(value.front()) || blank(value.back()))) {
        return true;
    }
    for (qsizetype i = 1; i < value.size(); ++i) {
        if ((blank(value[i - 1]) && blankOrBreak(value[i])) ||
            (blankOrBreak(value[i - 1]) && blank(value[i]))) {
            return true;
        }
    }
    return false;
}

void appendCell(QByteArray& out, const char* tag, const QString& value) {
    out.append(startTag(tag));
    const bool pre = needsPre(value);
    if (pre) {
        out.append("<pre>");
    }
    HtmlWriter::appendEscaped(out, value);
    if (pre) {
        out.append("</pre>");
    }
    out.append("</").append(tag).append('>');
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
            case u'\t':  // kept: the style sheet keeps white space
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
        "th,td{border:1px solid #999;padding:2px 4px;vertical-align:top;white-space:pre-wrap}\r\n"
        "pre{margin:0;font:inherit;white-space:pre-wrap}\r\n"
        ".t{mso-number-format:\"\\@\"}\r\n"
        "</style>\r\n</head>\r\n<body>\r\n<table>\r\n<thead>\r\n<tr>");
    for (const QString& title : table.headers) {
        appendCell(buffer, "th", title);
    }
    buffer.append("</tr>\r\n</thead>\r\n<tbody>\r\n");
    const int columns = table.columnCount();
    for (int row = 0; row < table.rowCount; ++row) {
        buffer.append("<tr>");
        for (int col = 0; col < columns; ++col) {
            appendCell(buffer, "td", cellText(table, row, col));
        }
        buffer.append("</tr>\r\n");
        out.flushIfFull();
        if (!rowDone(progress, row + 1, table.rowCount)) {
            return false;
        }
    }
    buffer.append("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
    lastStage(progress, [&out] { out.commit(); });
    return true;
}

}  // namespace tessaly
