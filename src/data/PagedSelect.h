#pragma once

#include "data/Connection.h"
#include "data/ResultSet.h"

namespace tessaly {

// The rows of one select read in order of the table's integer key, a range of keys at a time.
// Each range is a statement of its own, so nothing stays open between two reads: another copy
// of the program may write meanwhile (the file database's lock is held only while one range is
// read), and a read that is no longer wanted is simply not continued. Ranges grow or shrink so
// that reading one takes a few milliseconds, whatever the share of rows the select keeps.
//
// Every row is read once: rows stored before the reader was made come in key order, each as
// it stood when its range was read; rows added after it with higher keys do not come.
class PagedSelect {
public:
    // sql must return the column key of table. learnedSpan is what an earlier reader of the
    // table found a range may cover in a few milliseconds: the second range starts there. The
    // first is small whatever it is, since the server may read a range whole before its
    // first rows.
    PagedSelect(Connection& cn, QString sql, Params params, const QString& table,
                const QString& key, qint64 learnedSpan = kFirstSpan);

    // Appends up to maxRows rows to rows (which takes the statement's columns if it has
    // none). Stops early before a range that would end after budgetMs; a negative budget
    // reads on until maxRows or the end. At least one range is read per call.
    void fetch(ResultSet& rows, int maxRows, int budgetMs);
    bool atEnd() const { return m_atEnd; }
    // How far the reading is through the keys there were, in per mille: 1000 at the end.
    int permille() const;
    qint64 span() const { return m_span; }

    static constexpr qint64 kFirstSpan = 2048;
    // How long one range should take to read.
    static constexpr qint64 kRangeNs = 4'000'000;

private:
    Connection& m_cn;
    QString m_sql;
    Params m_params;
    QString m_key;
    qint64 m_first = 0;  // where the reading started
    qint64 m_after = 0;  // keys up to this one have been read
    qint64 m_last = 0;   // the highest key when the reader was made
    qint64 m_span = kFirstSpan;
    qint64 m_learnedSpan;
    bool m_atEnd = false;
};

}  // namespace tessaly
