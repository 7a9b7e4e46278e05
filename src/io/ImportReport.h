#pragma once

#include <QList>
#include <QString>

namespace tessaly {

// The outcome of one import: how many rows went in, and the rows left out with their reasons:
// the first kMaxListed of them one by one, the rest counted.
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
    qint64 skippedUnlisted = 0;  // left out beyond kMaxListed
    struct Flagged {
        qint64 row;
        QString number;
        QString problem;  // what the identity-number check found
    };
    // Rows imported whose identity number failed the check: the first kMaxListed listed.
    QList<Flagged> flagged;
    qint64 flaggedUnlisted = 0;
    bool cancelled = false;

    // What the import does to every cell, said where the outcome is.
    static QString trimmingNote();

    // Keeps a file of millions of rejected rows from filling the memory with reasons.
    static constexpr int kMaxListed = 10000;

    // Notes a row left out.
    void skip(qint64 row, const QString& reason);
    qint64 skippedCount() const { return skipped.size() + skippedUnlisted; }
    // Notes an imported row whose identity number failed the check.
    void flag(qint64 row, const QString& number, const QString& problem);
    qint64 flaggedCount() const { return flagged.size() + flaggedUnlisted; }

    // The report as Chinese lines, the way the clerk reads and saves it.
    QString text() const;
    // Writes text() as UTF-8 (with a BOM, so that Notepad shows the Chinese); AppError on failure.
    void save(const QString& path) const;
};

}  // namespace tessaly
