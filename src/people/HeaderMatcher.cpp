/*
 * Picks the header row of a sheet by counting how many captions each of the first rows matches.
 * find() runs matchRow() on one row after another, keeps the best result and throws if no row
 * qualifies. matchRow() compares in two passes, using withoutBlanks() for the second.
 */
#include "people/HeaderMatcher.h"

#include "app/Errors.h"

namespace tessaly {

QString HeaderMatcher::withoutBlanks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // isSpace covers U+3000 (full-width) and U+00A0; the zero-width ones are added.
        if (!c.isSpace() && c != QChar(0x200B) && c != QChar(0xFEFF)) {
            out.append(c);
        }
    }
    return out;
}

// All exact matches are made before the loose ones, so that a loose match cannot take a cell that
// another caption equals. With captions "备 注", "备注" and cells "备注", "备 注" the result is 1, 0. Of
// several equal cells the leftmost wins.
QList<int> HeaderMatcher::matchRow(const QStringList& cells, const QStringList& captions) {
    QList<int> columns(captions.size(), -1);
    QList<bool> used(cells.size(), false);
    for (qsizetype k = 0; k < captions.size(); ++k) {
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (!used[c] && !captions[k].isEmpty() && cells[c] == captions[k]) {
                columns[k] = int(c);
                used[c] = true;
                break;
            }
        }
    }
    QStringList bare;
    bare.reserve(cells.size());
    for (const QString& cell : cells) {
        bare << withoutBlanks(cell);
    }
    for (qsizetype k = 0; k < captions.size(); ++k) {
        if (columns[k] >= 0) {
            continue;
        }
        const QString caption = withoutBlanks(captions[k]);
        // A caption of blanks alone would otherwise match the first free empty cell.
        if (caption.isEmpty()) {
            continue;
        }
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (!used[c] && bare[c] == caption) {
                columns[k] = int(c);
                used[c] = true;
                break;
            }
        }
    }
    return columns;
}

HeaderMatcher::Result HeaderMatcher::find(const QList<SheetRow>& rows, const QStringList& captions,
                                          const QList<int>& required, const QString& sheetName) {
    if (rows.isEmpty()) {
        throw AppError(QStringLiteral("工作表“%1”是空的，没有可导入的数据。").arg(sheetName));
    }
    Result best;
    int bestCount = 0;
    for (qsizetype i = 0; i < rows.size() && i < kScanRows; ++i) {
        const QList<int> columns = matchRow(rows[i].cells, captions);
        // With no required captions, every row counts as having one; the count must still exceed
        // zero below.
        bool hasRequired = required.isEmpty();
        int count = 0;
        for (qsizetype k = 0; k < columns.size(); ++k) {
            if (columns[k] >= 0) {
                ++count;
                hasRequired = hasRequired || required.contains(int(k));
            }
        }
        // Strictly more, so the earlier row wins a tie: rows matching 1, 6 and 6 captions give the
        // second. A row without a required caption is passed over however many others it matches.
        if (hasRequired && count > bestCount) {
            bestCount = count;
            best.headerRow = rows[i].number;
            best.headers = rows[i].cells;
            best.columns = columns;
        }
    }
    if (bestCount == 0) {
        QStringList names;
        for (int k : required) {
            // Indices outside the captions are skipped; if none is left, the message names no
            // column.
            if (k >= 0 && k < captions.size()) {
                names << QStringLiteral("“%1”").arg(captions[k]);
            }
        }
        QString message = QStringLiteral("在工作表“%1”的前%2行中没有找到表头。")
                              .arg(sheetName)
                              .arg(qMin<qsizetype>(rows.size(), kScanRows));
        message += names.isEmpty()
                       ? QStringLiteral("表头的列标题应与人口库的栏目名称相同。")
                       : QStringLiteral("表头至少要有%1一列，列标题应与人口库的栏目名称相同。")
                             .arg(names.join(QStringLiteral("或")));
        throw AppError(message);
    }
    return best;
}

}  // namespace tessaly
