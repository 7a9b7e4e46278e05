#include "io/RtfWriter.h"

#include "io/ExportFile.h"

#include <algorithm>

namespace tessaly {

namespace {

// Twips per half-width character at 10 points and the cell's inner margin.
constexpr int kTwipsPerChar = 130;
constexpr int kCellGap = 40;

QByteArray rowDefinition(const QList<int>& edges, bool header) {
    // Each cell draws its bottom and right border; the left edge and (on the header row, which
    // every page repeats) the top edge close the grid. Half the bytes of four borders a cell.
    static const QByteArray rule = "\\brdrs\\brdrw10";
    // \trkeep: a row never splits over pages.
    QByteArray def = "\\trowd\\trgaph" + QByteArray::number(kCellGap) + "\\trleft0\\trkeep";
    if (header) {
        def += "\\trhdr";
    }
    for (qsizetype i = 0; i < edges.size(); ++i) {
        if (header) {
            def += "\\clbrdrt" + rule;
        }
        if (i == 0) {
            def += "\\clbrdrl" + rule;
        }
        def += "\\clbrdrb" + rule + "\\clbrdrr" + rule + "\\cellx" + QByteArray::number(edges[i]);
    }
    return def + "\r\n";
}

}  // namespace

QList<int> RtfWriter::cellEdges(const QList<int>& chars) {
    // Each cell as wide as its content needs; where the page is too narrow, the cells shrink in
    // proportion, but none below two characters (a room number, 男/女 keep their line) and the
    // table never runs past the right margin.
    QList<double> natural;
    QList<double> least;
    double wanted = 0;
    double leastTotal = 0;
    for (const int c : chars) {
        natural << std::clamp(c, 2, 40) * kTwipsPerChar + 2 * kCellGap;
        least << std::min(natural.last(), 4.0 * kTwipsPerChar + 2 * kCellGap);
        wanted += natural.last();
        leastTotal += least.last();
    }
    QList<double> widths = natural;
    if (wanted > kPageWidth) {
        if (leastTotal >= kPageWidth) {
            least.fill(0);  // too many columns for any floor: plain proportion
        }
        // Cells held at their floor leave the rest of the page to the others; a few rounds
        // settle which cells those are.
        QList<bool> held(chars.size(), false);
        for (bool changed = true; changed;) {
            changed = false;
            double heldWidth = 0;
            double freeWidth = 0;
            for (qsizetype i = 0; i < chars.size(); ++i) {
                if (held[i]) {
                    heldWidth += least[i];
                } else {
                    freeWidth += natural[i];
                }
            }
            const double scale = freeWidth > 0 ? (kPageWidth - heldWidth) / freeWidth : 1.0;
            for (qsizetype i = 0; i < chars.size(); ++i) {
                if (!held[i] && natural[i] * scale < least[i]) {
                    held[i] = changed = true;
                }
                widths[i] = held[i] ? least[i] : natural[i] * scale;
            }
        }
    }
    QList<int> edges;
    double right = 0;
    for (const double w : widths) {
        right += w;
        edges << int(right);
    }
    return edges;
}

void RtfWriter::appendEscaped(QByteArray& out, const QString& value) {
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = value[i].unicode();
        switch (c) {
            case u'\\':
                out += "\\\\";
                continue;
            case u'{':
                out += "\\{";
                continue;
            case u'}':
                out += "\\}";
                continue;
            case u'\t':
                out += "\\tab ";
                continue;
            case u'\r':
                if (i + 1 < n && value[i + 1] == u'\n') {
                    ++i;
                }
                out += "\\line ";
                continue;
            case u'\n':
                out += "\\line ";
                continue;
            default:
                break;
        }
        if (c == u' ' && (i == 0 || i + 1 == n || value[i - 1] == u' ' || value[i + 1] == u' ')) {
            // Word processors drop or alter raw blanks at a cell's ends and in runs; an
            // escaped one stays a plain blank.
            out += "{ }";
            continue;
        }
        if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else {
            // RTF's N is a signed 16-bit number; '?' stands in for readers without Unicode.
            out += "\\u" + QByteArray::number(int(int16_t(c))) + '?';
        }
    }
}

bool RtfWriter::write(const ExportTable& table, const QString& path,
                      const ExportProgress& progress) const {
    ExportFile out(path);
    QByteArray& buffer = out.buffer();
    // Font and size are set once a table: rows repeat nothing but their cells.
    buffer.append(
        "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\r\n"
        "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n"
        "\\paperw16838\\paperh11906\\landscape");
    const QByteArray margin = QByteArray::number(kMargin);
    buffer.append("\\margl" + margin + "\\margr" + margin + "\\margt" + margin + "\\margb" +
                  margin + "\r\n");
    // A header wraps inside its cell (two characters a line at least): the content decides
    // the widths.
    const QList<int> edges = cellEdges(columnWidths(table, kWidthSampleRows, 4));
    const int columns = table.columnCount();
    auto writeCells = [&](auto&& valueAt) {
        for (int col = 0; col < columns; ++col) {
            appendEscaped(buffer, valueAt(col));
            buffer.append("\\cell ");
        }
        buffer.append("\\row\r\n");
        out.flushIfFull();
    };
    const QByteArray headerDef = rowDefinition(edges, true);
    const QByteArray rowDef = rowDefinition(edges, false);
    // Word processors take time growing with the square of a table's rows: the rows go into
    // tables of kRowsPerTable, each opening with the header row, one tiny paragraph apart.
    auto startTable = [&] {
        buffer.append(headerDef);
        buffer.append("\\pard\\intbl\\plain\\f0\\fs20\\b ");
        writeCells([&](int col) { return table.headers[col]; });
        // One definition for the table's data rows: a row without its own takes the one before.
        buffer.append(rowDef);
        buffer.append("\\b0 ");
    };
    if (columns > 0) {
        startTable();
    }
    for (int row = 0; row < table.rowCount; ++row) {
        if (columns > 0) {
            if (row > 0 && row % kRowsPerTable == 0) {
                buffer.append("\\pard\\plain\\fs2\\par\r\n");
                startTable();
            }
            writeCells([&](int col) { return cellText(table, row, col); });
        }
        if (!rowDone(progress, row + 1, table.rowCount)) {
            return false;
        }
    }
    buffer.append("\\pard\\par\r\n}\r\n");
    lastStage(progress, [&out] { out.commit(); });
    return true;
}

}  // namespace tessaly
