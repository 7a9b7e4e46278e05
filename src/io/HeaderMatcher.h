#pragma once

#include "io/SheetRow.h"

#include <QList>
#include <QStringList>

namespace tessaly {

// Finds the header row of a sheet among its first rows, below any title rows, and matches its
// cells to the captions of the fields: the exact caption first, then the other captions offices
// use for the same column ("身份证号码" for "身份证号"), then either of them ignoring blanks and
// full-width blanks ("备注" matches "备 注"). A column serves one caption, a caption one column.
// A running number ("序号") is known as a column that holds no field.
class HeaderMatcher {
public:
    struct Result {
        qint64 headerRow = 0;  // sheet row number of the header
        QStringList headers;   // the header row's cells
        QList<int> columns;    // per caption: the source column, -1 for none
        QList<int> ignored;    // header columns known to hold no field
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
    // The captions other than caption that offices give the same column.
    static QStringList variantsOf(const QString& caption);
    // Header cells that hold no field of the register, such as a running number.
    static bool isIgnored(const QString& cell);
    // Text without any blank: spaces, tabs, line breaks, full-width and no-break spaces.
    static QString withoutBlanks(const QString& text);
};

}  // namespace tessaly
