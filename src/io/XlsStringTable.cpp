#include "io/XlsStringTable.h"

#include "io/BiffBytes.h"

namespace tessaly {

using namespace biff;

namespace {

enum : quint16 {
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
};

}  // namespace

quint32 XlsStringTable::indexOf(const QString& s) {
    ++m_total;
    const auto it = m_index.constFind(s);
    if (it != m_index.constEnd()) {
        return it.value();
    }
    const quint32 index = quint32(m_strings.size());
    m_index.insert(s, index);
    m_strings.append(s);
    return index;
}

void XlsStringTable::write(QByteArray& out) const {
    const qsizetype count = m_strings.size();
    const int perBucket = std::max<int>(8, int((count + 127) / 128));
    QByteArray ext;
    add16(ext, quint16(perBucket));

    qsizetype recordStart = out.size();
    int used = 0;
    auto begin = [&](quint16 type) {
        recordStart = out.size();
        add16(out, type);
        add16(out, 0);
        used = 0;
    };
    auto end = [&] { qToLittleEndian(quint16(used), out.data() + recordStart + 2); };

    begin(kSst);
    add32(out, m_total);
    add32(out, quint32(count));
    used = 8;
    for (qsizetype i = 0; i < count; ++i) {
        const QString& s = m_strings[i];
        const bool wide = needsWide(s);
        const int unit = wide ? 2 : 1;
        // A string's header never splits from its first character, a surrogate pair being one
        // character.
        const int firstUnits = s.size() > 1 && s[0].isHighSurrogate() ? 2 : 1;
        if (used + 3 + firstUnits * unit > kMaxRecordData) {
            end();
            begin(kContinue);
        }
        if (i % perBucket == 0) {
            add32(ext, quint32(out.size()));
            add16(ext, quint16(used + 4));
            add16(ext, 0);
        }
        add16(out, quint16(s.size()));
        add8(out, wide ? 1 : 0);
        used += 3;
        qsizetype pos = 0;
        while (pos < s.size()) {
            const qsizetype room = (kMaxRecordData - used) / unit;
            qsizetype n = std::min(room, s.size() - pos);
            // A surrogate pair stays in one record: readers decode each record's characters on
            // their own and refuse a lone half.
            if (n > 0 && pos + n < s.size() && s[pos + n - 1].isHighSurrogate() &&
                s[pos + n].isLowSurrogate()) {
                --n;
            }
            if (n <= 0) {
                // The rest continues in a new record, which repeats the width flag.
                end();
                begin(kContinue);
                add8(out, wide ? 1 : 0);
                used = 1;
                continue;
            }
            addChars(out, QStringView(s).mid(pos, n), wide);
            used += int(n * unit);
            pos += n;
        }
    }
    end();
    record(out, kExtSst, ext);
}

}  // namespace tessaly
