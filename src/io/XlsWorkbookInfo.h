#pragma once

#include "io/MergeFill.h"

#include <QHash>
#include <QString>

namespace tessaly {

// What FreeXL does not tell about an .xls workbook, read from the compound file and its
// workbook stream: whether FreeXL may be given the file at all, and the merged ranges of each
// sheet. FreeXL trusts the lengths and positions that a file declares (a name or string longer
// than its record makes it read far past its buffers), so every record it interprets is
// checked against its record first; a file that fails is damaged or crafted.
class XlsWorkbookInfo {
public:
    enum class Problem {
        None,
        Damaged,     // the container or a record contradicts itself
        Encrypted,   // a FILEPASS record: protected with a password
        OldVersion,  // Excel 5 or 95 (BIFF5/7), whose records are not checked
        TooLarge,    // the sheets declare more cells than memory should hold
        LongString,  // a shared string over more than two records, which FreeXL misreads
    };

    explicit XlsWorkbookInfo(const QString& path);
    explicit XlsWorkbookInfo(const QByteArray& file);

    Problem problem() const { return m_problem; }
    // The sheet's merged ranges covering more than one row.
    QList<MergeFill::Range> merges(const QString& sheet) const { return m_merges.value(sheet); }
    // For LongString: the sheet and cell ("B5") of the first cell showing such a string, empty
    // when no cell does.
    QString longStringSheet() const { return m_longStringSheet; }
    QString longStringCell() const { return m_longStringCell; }

private:
    void parse(const QByteArray& file);

    Problem m_problem = Problem::Damaged;
    QHash<QString, QList<MergeFill::Range>> m_merges;
    QString m_longStringSheet;
    QString m_longStringCell;
};

}  // namespace tessaly
