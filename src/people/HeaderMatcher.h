#pragma once

#include "people/SheetRow.h"

#include <QList>
#include <QStringList>

namespace tessaly {

// Finds the header row of a sheet among its first rows, below any title rows, and matches its
// cells to the captions of the fields: exactly first, then ignoring blanks and full-width
// blanks ("备注" matches "备 注"). A column serves one caption, a caption one column.
class HeaderMatcher {
public:
    struct Result {
        qint64 headerRow = 0;  // sheet row number of the header
        QStringList headers;   // the header row's cells
        QList<int> columns;    // per caption: the source column, -1 for none
    };

    // The rows looked at for the header.
    static constexpr int kScanRows = 50;

    // rows: the first rows of the sheet. The header is the row matching the most captions, the
    // first such row on a tie; it must match at least one of the required captions (indices
    // into captions; empty: any caption). Throws AppError with a Chinese message when no row
    // does.
    static Result find(const QList<SheetRow>& rows, const QStringList& captions,
                       const QList<int>& required, const QString& sheetName);
    // The columns of cells matched to captions, as find() matches one row.
    static QList<int> matchRow(const QStringList& cells, const QStringList& captions);
    // Text without any blank: spaces, tabs, line breaks, full-width and no-break spaces.
    static QString withoutBlanks(const QString& text);
};

}  // namespace tessaly
