/*
 * Appends little-endian integers, text and whole records to a byte array the caller owns. A record
 * is a 16-bit type, a 16-bit body length and the body. Nothing here splits long data, so a body
 * must already fit kMaxRecordData.
 */
#pragma once

#include <QByteArray>
#include <QStringView>
#include <QtEndian>
#include <algorithm>

namespace tessaly::biff {

// The most data one BIFF8 record carries; longer data goes on in CONTINUE records.
constexpr int kMaxRecordData = 8224;

inline void add8(QByteArray& b, quint8 v) {
    b.append(char(v));
}

inline void add16(QByteArray& b, quint16 v) {
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}

inline void add32(QByteArray& b, quint32 v) {
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

inline void record(QByteArray& out, quint16 type, const QByteArray& body) {
    add16(out, type);
    add16(out, quint16(body.size()));
    out.append(body);
}

inline bool needsWide(QStringView s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// The caller must pass wide as true when needsWide(s) is true, because toLatin1 cannot keep a
// character above 0xFF.
inline void addChars(QByteArray& out, QStringView s, bool wide) {
    if (!wide) {
        out.append(s.toLatin1());
        return;
    }
    for (const QChar c : s) {
        add16(out, c.unicode());
    }
}

}  // namespace tessaly::biff
