#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace tessaly {

// The shared string table of a BIFF8 workbook: each distinct text once, cells refer to it by
// index.
class XlsStringTable {
public:
    // The index of s, adding it when it is new; every call counts as one use.
    quint32 indexOf(const QString& s);

    // Appends the SST record with the CONTINUE records it needs, then EXTSST. Offsets in EXTSST
    // are positions in the stream, which begins with out.
    void write(QByteArray& out) const;

private:
    QHash<QString, quint32> m_index;
    QList<QString> m_strings;
    quint32 m_total = 0;
};

}  // namespace tessaly
