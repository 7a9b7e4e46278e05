/*
 * Prints a table to a QPrinter, split down by rows and across by columns. paint() opens the
 * painter, lets layOut() measure everything, then draws one page for each pair of row range and
 * column band. Measuring comes first because the footer states the total number of pages and the
 * drawing uses the stored widths and heights. Both halves report to one progress callback,
 * measuring from 0 up to 500 and drawing up to 1000; a false answer stops the run with result 0.
 */
#include "ui/TablePrinter.h"

#include "core/Errors.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <numeric>

namespace tessaly {

namespace {

constexpr double kBodyPoints = 8;
constexpr double kTitlePoints = 14;
// Natural column widths are measured on this many rows; longer texts wrap.
constexpr int kSampleRows = 2000;
// Rows measured between two reports of progress.
constexpr int kProgressRows = 256;
// A column title wraps rather than widen its column past this many characters.
constexpr int kTitleChars = 2;
// Breaks a line at any character, so a long word stays inside its cell. Measuring and drawing must
// use the same flag, or the row heights would not fit the text.
constexpr int kWrap = Qt::TextWrapAnywhere;

QFont printFont(double points, bool bold = false) {
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

double total(const QList<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0);
}

}  // namespace

// The measured result handed from layOut() to paint(), with lengths in device pixels. widths runs
// parallel to bands, rowHeights has one entry per table row, and the row ranges in rowPages follow
// each other without gaps.
struct TablePrinter::Layout {
    double pad = 0;
    double gap = 0;
    double lineHeight = 0;
    double titleHeight = 0;
    double headerRowHeight = 0;
    double bodyTop = 0;
    double bodyHeight = 0;
    QSizeF page;
    QList<QList<int>> bands;      // the columns of each page across
    QList<QList<double>> widths;  // their widths
    QList<double> rowHeights;
    QList<std::pair<int, int>> rowPages;  // first row and the row after the last
};

// The clamp leaves at least one column that is not repeated, so each band can make progress: with
// 3 columns, a request for 5 repeated ones becomes 2. It reads m_table, which therefore has to be
// initialized before m_repeated.
TablePrinter::TablePrinter(ExportTable table, QString title, QStringList headerLines,
                           int repeatedColumns)
    : m_table(std::move(table)),
      m_title(std::move(title)),
      m_headerLines(std::move(headerLines)),
      m_repeated(std::clamp(repeatedColumns, 0, std::max(0, m_table.columnCount() - 1))) {}

// Narrow columns keep their natural width and the wide ones share what is left. With natural
// widths 60 and 300, least widths 50 and 60 and 200 available, the columns want 10 and 240 more
// and 90 is left. The first takes its 10, the second gets the remaining 80, and the result is 60
// and 140.
QList<double> TablePrinter::fitWidths(const QList<double>& natural, const QList<double>& least,
                                      double width) {
    const double sum = total(natural);
    QList<double> out = natural;
    if (natural.isEmpty() || sum <= 0) {
        return out;
    }
    // Everything fits, so the columns grow in proportion to fill the page: 50 and 150 on a width
    // of 400 become 100 and 300.
    if (sum <= width) {
        for (double& w : out) {
            w *= width / sum;
        }
        return out;
    }
    // Beyond its least width each column wants the rest of its natural width.
    QList<double> wanted;
    for (qsizetype i = 0; i < natural.size(); ++i) {
        wanted << std::max(0.0, natural[i] - least.value(i));
    }
    // Going through the wishes in ascending order means that what a small one leaves over raises
    // the fair share of the larger ones still to come.
    QList<double> sorted = wanted;
    std::sort(sorted.begin(), sorted.end());
    double left = std::max(0.0, width - (sum - total(wanted)));
    double share = sorted.last();
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const double fair = left / double(sorted.size() - i);
        if (sorted[i] > fair) {
            share = fair;
            break;
        }
        left -= sorted[i];
    }
    for (qsizetype i = 0; i < out.size(); ++i) {
        out[i] = least.value(i) + std::min(wanted[i], share);
    }
    return out;
}

// Works in a fixed order, since each stage needs the one before: column widths, bands of columns,
// row heights, then row ranges. Gives nullopt when the progress callback asks to stop.
std::optional<TablePrinter::Layout> TablePrinter::layOut(QPrinter& printer,
                                                         const Progress& progress) const {
    Layout l;
    // Dots per millimetre, so the paddings and gaps keep their size on paper at any resolution.
    const double mm = printer.resolution() / 25.4;
    l.pad = 0.6 * mm;
    l.gap = 2.5 * mm;
    l.page = printer.pageRect(QPrinter::DevicePixel).size();
    const QFontMetricsF body(printFont(kBodyPoints), &printer);
    const QFontMetricsF bold(printFont(kBodyPoints, true), &printer);
    const QFontMetricsF title(printFont(kTitlePoints, true), &printer);
    l.lineHeight = body.height();
    l.titleHeight = title.height();

    const int columns = m_table.columnCount();
    // A table without a cell function prints empty cells.
    auto cell = [this](int row, int col) {
        return m_table.cell ? m_table.cell(row, col) : QString();
    };
    auto widest = [](const QFontMetricsF& fm, const QString& text) {
        double w = 0;
        for (const QString& line : text.split(u'\n')) {
            w = std::max(w, fm.horizontalAdvance(line));
        }
        return w;
    };
    // The longest piece of a text that should not wrap: a number, a date, a Latin word.
    auto longestWord = [&body](const QString& text) {
        double w = 0;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            // Characters from 0x2E80 up, where the CJK blocks begin, end a word as a space does,
            // because such text may break between any two of them. In "2024-05-01 张三" only the
            // date is measured.
            const bool end = i == text.size() || text[i].isSpace() || text[i].unicode() >= 0x2E80;
            if (end) {
                if (i > start) {
                    w = std::max(w, body.horizontalAdvance(text.mid(start, i - start)));
                }
                start = i + 1;
            }
        }
        return w;
    };
    const double width = l.page.width();
    const double minimum = body.horizontalAdvance(QStringLiteral("汉字")) + 2 * l.pad;
    const double titleCap = bold.horizontalAdvance(QString(kTitleChars, u'汉'));
    QList<double> natural;
    QList<double> least;
    for (int c = 0; c < columns; ++c) {
        // A long title counts only up to the cap and wraps beyond it, so the cells decide the
        // column's width.
        double w = std::min(widest(bold, m_table.headers[c]), titleCap);
        double word = 0;
        for (int r = 0; r < std::min(m_table.rowCount, kSampleRows); ++r) {
            const QString text = cell(r, c);
            w = std::max(w, widest(body, text));
            word = std::max(word, longestWord(text));
        }
        natural << std::max(w + 2 * l.pad, minimum);
        // A column may insist on its longest word, but on no more than a quarter of the page. The
        // upper bound is raised to minimum where needed, since clamp requires bounds in order.
        least << std::clamp(word + 2 * l.pad, minimum, std::max(minimum, width / 4));
        // fitWidths() relies on no least width being above the natural one.
        least.last() = std::min(least.last(), natural.last());
    }

    // Columns go across as many pages as they need at their least width.
    auto cost = [&](int c) { return least[c]; };
    double repeatedCost = 0;
    for (int c = 0; c < m_repeated; ++c) {
        repeatedCost += cost(c);
    }
    QList<int> band;
    double used = 0;
    auto startBand = [&] {
        band.clear();
        for (int c = 0; c < m_repeated; ++c) {
            band << c;
        }
        used = repeatedCost;
    };
    startBand();
    for (int c = m_repeated; c < columns; ++c) {
        // The size test keeps a band from being closed with nothing but repeated columns. With a
        // width of 100, a repeated column of 20 and four others of 25, the first band holds the
        // repeated one and three others (95); the fourth would make 120 and starts a second band.
        if (used + cost(c) > width && band.size() > m_repeated) {
            l.bands << band;
            startBand();
        }
        band << c;
        used += cost(c);
    }
    // A table without columns still gets one empty band, so a page with the title is printed.
    if (band.size() > m_repeated || l.bands.isEmpty()) {
        l.bands << band;
    }
    for (const QList<int>& b : std::as_const(l.bands)) {
        QList<double> wanted;
        QList<double> lowest;
        for (const int c : b) {
            wanted << natural[c];
            lowest << least[c];
        }
        // Bands were filled by least widths; here the spare room of each page is given out among
        // its own columns.
        l.widths << fitWidths(wanted, lowest, width);
    }

    auto heightOf = [&](const QFontMetricsF& fm, const QString& text, double w) {
        const double inner = std::max(1.0, w - 2 * l.pad);
        // A shortcut for the common text that fits on one line, which spares the costlier wrapped
        // measuring.
        if (!text.contains(u'\n') && fm.horizontalAdvance(text) <= inner) {
            return fm.height();
        }
        return fm.boundingRect(QRectF(0, 0, inner, 1e9), kWrap, text).height();
    };
    // Takes the tallest cell over all bands, so a row has the same height on each page across and
    // the sheets line up side by side.
    auto rowHeight = [&](const QFontMetricsF& fm, const auto& textOf) {
        double h = fm.height();
        for (qsizetype b = 0; b < l.bands.size(); ++b) {
            for (qsizetype i = 0; i < l.bands[b].size(); ++i) {
                const QString text = textOf(l.bands[b][i]);
                if (!text.isEmpty()) {
                    h = std::max(h, heightOf(fm, text, l.widths[b][i]));
                }
            }
        }
        return h + 2 * l.pad;
    };

    l.bodyTop = l.titleHeight + l.gap + m_headerLines.size() * l.lineHeight + l.gap;
    l.headerRowHeight = rowHeight(bold, [this](int c) { return m_table.headers[c]; });
    const double foot = l.lineHeight + l.gap;
    // The foot is reserved here so that rows never run into the page number. At least one line
    // remains even on a very small page.
    l.bodyHeight = std::max(l.lineHeight, l.page.height() - l.bodyTop - l.headerRowHeight - foot);

    int first = 0;
    double filled = 0;
    for (int r = 0; r < m_table.rowCount; ++r) {
        // Measuring the rows is half the work.
        if (progress && r % kProgressRows == 0 &&
            !progress(int(qint64(r) * 500 / m_table.rowCount))) {
            return std::nullopt;
        }
        // A row taller than a page is cut at the page's foot.
        const double h = std::min(rowHeight(body, [&](int c) { return cell(r, c); }), l.bodyHeight);
        // The test r > first keeps a range from being empty. With a body height of 100 and three
        // rows of 40, the third would reach 120, so the ranges are {0,2} and {2,3}.
        if (filled + h > l.bodyHeight && r > first) {
            l.rowPages.append({first, r});
            first = r;
            filled = 0;
        }
        l.rowHeights << h;
        filled += h;
    }
    // Closes the last range. A table without rows gives {0,0}, which still prints one page with
    // title and column headers.
    l.rowPages.append({first, m_table.rowCount});
    return l;
}

int TablePrinter::paint(QPrinter& printer, const Progress& progress) const {
    QPainter p;
    // Opening comes before measuring, so an unusable printer or file is reported without a long
    // wait.
    if (!p.begin(&printer)) {
        throw AppError(printer.outputFileName().isEmpty()
                           ? QStringLiteral("无法开始打印，请检查打印机。")
                           : QStringLiteral("无法写入文件：") + printer.outputFileName());
    }
    // A stopped print run sends nothing to the printer; a PDF file cannot be aborted and
    // half of one is removed.
    const auto stop = [&p, &printer] {
        printer.abort();
        p.end();
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            QFile::remove(printer.outputFileName());
        }
        // A finished run has at least one page, so 0 tells the caller that it was stopped.
        return 0;
    };
    const std::optional<Layout> laidOut = layOut(printer, progress);
    if (!laidOut) {
        return stop();
    }
    const Layout& l = *laidOut;
    // Three row ranges and two bands make six pages.
    const int pages = int(l.rowPages.size() * l.bands.size());
    QPen rule(Qt::black);
    rule.setWidthF(printer.resolution() * 0.2 / 25.4);
    const QColor titleFill(230, 230, 230);

    auto drawRow = [&](double y, double h, const QList<int>& cols, const QList<double>& widths,
                       const auto& textOf, bool header) {
        double x = 0;
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const QRectF box(x, y, widths[i], h);
            if (header) {
                p.fillRect(box, titleFill);
            }
            p.setPen(rule);
            p.drawRect(box);
            p.setPen(Qt::black);
            const int align = header ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignTop);
            // The inset on each side is the padding that the row heights were measured with; text
            // beyond the box is clipped.
            p.drawText(box.adjusted(l.pad, l.pad, -l.pad, -l.pad), align | kWrap, textOf(cols[i]));
            x += widths[i];
        }
    };

    int page = 0;
    for (const auto& [first, end] : l.rowPages) {
        // Bands are the inner loop, so the pages that show the same rows come out one after
        // another.
        for (qsizetype b = 0; b < l.bands.size(); ++b) {
            // begin() has already opened the first page; asking for a new one there would leave a
            // blank sheet in front.
            if (page > 0 && !printer.newPage()) {
                throw AppError(QStringLiteral("打印失败：无法开始新的一页。"));
            }
            ++page;
            p.setFont(printFont(kTitlePoints, true));
            p.drawText(QRectF(0, 0, l.page.width(), l.titleHeight), Qt::AlignHCenter, m_title);
            p.setFont(printFont(kBodyPoints));
            double y = l.titleHeight + l.gap;
            for (const QString& line : m_headerLines) {
                p.drawText(QRectF(0, y, l.page.width(), l.lineHeight), Qt::AlignLeft, line);
                y += l.lineHeight;
            }
            y = l.bodyTop;
            p.setFont(printFont(kBodyPoints, true));
            drawRow(
                y, l.headerRowHeight, l.bands[b], l.widths[b],
                [this](int c) { return m_table.headers[c]; }, true);
            y += l.headerRowHeight;
            p.setFont(printFont(kBodyPoints));
            for (int r = first; r < end; ++r) {
                drawRow(
                    y, l.rowHeights[r], l.bands[b], l.widths[b],
                    [&](int c) { return m_table.cell ? m_table.cell(r, c) : QString(); }, false);
                y += l.rowHeights[r];
            }
            p.drawText(QRectF(0, l.page.height() - l.lineHeight, l.page.width(), l.lineHeight),
                       Qt::AlignHCenter, QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(pages));
            // Continues from the measuring half: after page 1 of 4 it reports 625, after the last
            // one 1000.
            if (progress && !progress(500 + int(qint64(page) * 500 / pages))) {
                return stop();
            }
        }
    }
    p.end();
    return pages;
}

}  // namespace tessaly
