#pragma once

#include "people/MergeFill.h"

#include <QHash>
#include <QString>

namespace tessaly {

// What FreeXL does not tell about an .xls workbook, read from the workbook stream inside the
// compound file: whether it is encrypted, and the merged ranges of each sheet. Anything
// unexpected yields less information, never an error.
class XlsWorkbookInfo {
public:
    explicit XlsWorkbookInfo(const QString& path);
    explicit XlsWorkbookInfo(const QByteArray& file);

    // The workbook carries a FILEPASS record: it is encrypted with a password.
    bool isEncrypted() const { return m_encrypted; }
    // The sheet's merged ranges covering more than one row (BIFF8 workbooks only).
    QList<MergeFill::Range> merges(const QString& sheet) const { return m_merges.value(sheet); }

private:
    void parse(const QByteArray& file);

    bool m_encrypted = false;
    QHash<QString, QList<MergeFill::Range>> m_merges;
};

}  // namespace tessaly
