#pragma once

#include <QList>
#include <QString>

namespace tessaly {

// The outcome of one import: how many rows went in, and every row left out with its reason.
class ImportReport {
public:
    struct Skipped {
        qint64 row;      // 1-based, as the spreadsheet shows it
        QString reason;  // Chinese, one line
    };

    QString fileName;
    QString sheetName;
    qint64 imported = 0;
    QList<Skipped> skipped;
    bool cancelled = false;

    // What the import does to every cell, said where the outcome is.
    static QString trimmingNote();
    // The report as Chinese lines, the way the clerk reads and saves it.
    QString text() const;
    // Writes text() as UTF-8 (with a BOM, so that Notepad shows the Chinese); AppError on failure.
    void save(const QString& path) const;
};

}  // namespace tessaly
