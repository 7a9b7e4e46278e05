#include "io/XlsWorkbookInfo.h"

#include "io/SheetRow.h"

#include <QFile>
#include <QSet>
#include <QtEndian>

namespace tessaly {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;

// UTF-16LE text at any alignment.
QString utf16le(const char* data, int chars) {
    QString out(chars, Qt::Uninitialized);
    for (int i = 0; i < chars; ++i) {
        out[i] = QChar(qFromLittleEndian<quint16>(data + 2 * i));
    }
    return out;
}
constexpr quint32 kMaxSector = 0xFFFFFFFA;

// A compound file (the container of .xls), just enough to read one stream.
class CompoundFile {
public:
    explicit CompoundFile(QByteArrayView data) : m_data(data) {}

    // The named stream's bytes; empty when it cannot be found or read.
    QByteArray stream(QStringView name) {
        if (m_data.size() < 512 || !m_data.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
            return {};
        }
        const int shift = u16(0x1E);
        if (shift != 9 && shift != 12) {
            return {};
        }
        m_sectorSize = 1 << shift;
        m_miniSize = 1 << qBound(0, int(u16(0x20)), 12);
        if (!readFat()) {
            return {};
        }
        const QByteArray directory = chain(m_fat, u32(0x30), m_sectorSize, nullptr);
        if (directory.isEmpty()) {
            m_malformed = true;
            return {};
        }
        qsizetype found = -1;
        for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
            const char* e = directory.constData() + at;
            const int nameBytes = qFromLittleEndian<quint16>(e + 0x40);
            const int type = uchar(e[0x42]);
            // A name holds at most 31 characters and its terminator; no stream is larger
            // than the file. FreeXL reads unused entries too.
            const quint64 size = qFromLittleEndian<quint64>(e + 0x78);
            if (type > 5 || nameBytes > 64 || nameBytes % 2 != 0 || size > quint64(m_data.size())) {
                m_malformed = true;
                return {};
            }
            if (type == 0) {
                continue;  // unused
            }
            if (at == 0 && type == 5) {
                m_rootStart = qFromLittleEndian<quint32>(e + 0x74);
                continue;
            }
            if (found < 0 && type == 2 && nameBytes >= 2 &&
                utf16le(e, nameBytes / 2 - 1).compare(name, Qt::CaseInsensitive) == 0) {
                found = at;
            }
        }
        if (found < 0) {
            return {};
        }
        const char* e = directory.constData() + found;
        const quint32 start = qFromLittleEndian<quint32>(e + 0x74);
        const quint32 size = qFromLittleEndian<quint32>(e + 0x78);
        if (size >= u32(0x38)) {
            const QByteArray bytes = chain(m_fat, start, m_sectorSize, nullptr);
            return bytes.size() >= qsizetype(size) ? bytes.left(size) : QByteArray();
        }
        const QByteArray rootStream = chain(m_fat, m_rootStart, m_sectorSize, nullptr);
        QList<quint32> miniFat;
        const QByteArray miniFatBytes = chain(m_fat, u32(0x3C), m_sectorSize, nullptr);
        for (qsizetype i = 0; i + 4 <= miniFatBytes.size(); i += 4) {
            miniFat << qFromLittleEndian<quint32>(miniFatBytes.constData() + i);
        }
        const QByteArray bytes = chain(miniFat, start, m_miniSize, &rootStream);
        return bytes.size() >= qsizetype(size) ? bytes.left(size) : QByteArray();
    }

    // The container breaks its own rules in a way that only a damaged or crafted file does.
    bool malformed() const { return m_malformed; }

private:
    quint16 u16(qsizetype at) const { return qFromLittleEndian<quint16>(m_data.data() + at); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(m_data.data() + at); }

    // Sector n starts after the 512-byte header (a whole first sector for 4096-byte sectors).
    const char* sector(quint32 n) const {
        const qint64 offset = qint64(n + 1) * m_sectorSize;
        if (n > kMaxSector || offset + m_sectorSize > m_data.size()) {
            return nullptr;
        }
        return m_data.data() + offset;
    }

    bool readFat() {
        QList<quint32> fatSectors;
        for (int i = 0; i < 109; ++i) {
            const quint32 s = u32(0x4C + 4 * i);
            if (s <= kMaxSector) {
                fatSectors << s;
            }
        }
        quint32 difat = u32(0x44);
        const int perSector = m_sectorSize / 4;
        // No list of sectors can be longer than the file has sectors: that bounds cycles too.
        const qint64 sectors = m_data.size() / m_sectorSize;
        for (qint64 steps = 0; difat <= kMaxSector && steps < u32(0x48) && steps < sectors;
             ++steps) {
            const char* s = sector(difat);
            if (!s) {
                return false;
            }
            for (int i = 0; i < perSector - 1; ++i) {
                const quint32 f = qFromLittleEndian<quint32>(s + 4 * i);
                if (f <= kMaxSector) {
                    fatSectors << f;
                }
            }
            if (fatSectors.size() > sectors) {
                return false;
            }
            difat = qFromLittleEndian<quint32>(s + 4 * (perSector - 1));
        }
        const qint64 maxEntries = m_data.size() / 4 + perSector;
        for (quint32 f : std::as_const(fatSectors)) {
            const char* s = sector(f);
            if (!s || m_fat.size() > maxEntries) {
                return false;
            }
            for (int i = 0; i < perSector; ++i) {
                m_fat << qFromLittleEndian<quint32>(s + 4 * i);
            }
        }
        return !m_fat.isEmpty();
    }

    // The bytes of a chain of sectors; from the mini stream when mini is given.
    QByteArray chain(const QList<quint32>& fat, quint32 start, int size, const QByteArray* mini) {
        QByteArray out;
        quint32 n = start;
        for (qsizetype steps = 0; n != kEndOfChain; ++steps) {
            if (n > kMaxSector || n >= quint32(fat.size()) || steps > fat.size()) {
                return n == kEndOfChain ? out : QByteArray();
            }
            if (mini) {
                const qint64 offset = qint64(n) * size;
                if (offset + size > mini->size()) {
                    return {};
                }
                out.append(mini->constData() + offset, size);
            } else {
                const char* s = sector(n);
                if (!s) {
                    return {};
                }
                out.append(s, size);
            }
            n = fat[n];
        }
        return out;
    }

    QByteArrayView m_data;
    int m_sectorSize = 512;
    int m_miniSize = 64;
    QList<quint32> m_fat;
    quint32 m_rootStart = kEndOfChain;
    bool m_malformed = false;
};

// Record types: those that end a substream or hold what the checks look at.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kMergedCells = 0x00E5;
constexpr quint16 kFilePass = 0x002F;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kDimension = 0x0200;
constexpr quint16 kLabel = 0x0204;
constexpr quint16 kRString = 0x00D6;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kString = 0x0207;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kMulRk = 0x00BD;
constexpr quint16 kMulBlank = 0x00BE;
constexpr quint16 kBlank = 0x0201;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kFormula = 0x0006;
constexpr int kMaxRecord = 8224;
// FreeXL keeps a cell array of rows x columns for every sheet (16 bytes a cell): at most 192 MB,
// a full sheet of 65,536 rows by 192 columns.
constexpr qint64 kMaxCells = 12 * 1024 * 1024;

// One record of the workbook stream.
struct Record {
    quint16 type;
    qsizetype data;  // offset of its data in the stream
    int length;
};

// The string table, which runs on into CONTINUE records, read as FreeXL will read it.
class SstCheck {
public:
    SstCheck(const QByteArray& book, const QList<Record>& parts) : m_book(book), m_parts(parts) {}

    // The number of strings, or -1 when the table does not hold what it declares.
    qint64 count() {
        quint32 total = 0;
        quint32 unique = 0;
        if (!u32(&total) || !u32(&unique)) {
            return -1;
        }
        for (quint32 i = 0; i < unique; ++i) {
            quint16 chars = 0;
            quint8 flags = 0;
            if (!u16(&chars) || !u8(&flags)) {
                return -1;
            }
            quint16 runs = 0;
            quint32 ext = 0;
            if ((flags & 0x08) && !u16(&runs)) {
                return -1;
            }
            if ((flags & 0x04) && !u32(&ext)) {
                return -1;
            }
            bool wide = flags & 0x01;
            // FreeXL completes a string from the one CONTINUE after its start, reading past that
            // record when the string goes on (any text over about 8,000 bytes), and expects the
            // string's formatting data within the record where its characters end.
            int continued = 0;
            bool tooLong = false;
            for (int left = chars; left > 0;) {
                if (m_at == m_parts[m_part].length) {
                    // Characters go on in the next CONTINUE with a flags byte of their own.
                    if (!nextPart() || !u8(&flags)) {
                        return -1;
                    }
                    tooLong = tooLong || ++continued > 1;
                    wide = flags & 0x01;
                }
                const int size = wide ? 2 : 1;
                const int n = qMin(left, (m_parts[m_part].length - m_at) / size);
                if (n == 0) {
                    return -1;
                }
                m_at += n * size;
                left -= n;
            }
            const qint64 extra = qint64(runs) * 4 + ext;
            if (extra > 0 && extra > m_parts[m_part].length - m_at) {
                if (m_part + 1 >= m_parts.size()) {
                    return -1;
                }
                tooLong = true;
            }
            if (!skip(extra)) {
                return -1;
            }
            if (tooLong) {
                m_tooLong.insert(i);
            }
        }
        return unique;
    }

    // The strings FreeXL would read past their records, by their index in the table.
    const QSet<quint32>& tooLong() const { return m_tooLong; }

private:
    bool nextPart() {
        if (m_part + 1 >= m_parts.size()) {
            return false;
        }
        ++m_part;
        m_at = 0;
        return true;
    }
    bool byte(quint8* v) {
        while (m_at == m_parts[m_part].length) {
            if (!nextPart()) {
                return false;
            }
        }
        *v = quint8(m_book.at(m_parts[m_part].data + m_at++));
        return true;
    }
    bool u8(quint8* v) { return byte(v); }
    bool u16(quint16* v) {
        quint8 a = 0;
        quint8 b = 0;
        if (!byte(&a) || !byte(&b)) {
            return false;
        }
        *v = quint16(a | b << 8);
        return true;
    }
    bool u32(quint32* v) {
        quint16 a = 0;
        quint16 b = 0;
        if (!u16(&a) || !u16(&b)) {
            return false;
        }
        *v = quint32(a) | quint32(b) << 16;
        return true;
    }
    bool skip(qint64 n) {
        while (n > 0) {
            if (m_at == m_parts[m_part].length && !nextPart()) {
                return false;
            }
            const qint64 step = qMin<qint64>(n, m_parts[m_part].length - m_at);
            m_at += int(step);
            n -= step;
        }
        return true;
    }

    const QByteArray& m_book;
    const QList<Record>& m_parts;
    qsizetype m_part = 0;
    int m_at = 0;
    QSet<quint32> m_tooLong;
};

}  // namespace

XlsWorkbookInfo::XlsWorkbookInfo(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_problem = Problem::Damaged;
        return;
    }
    const qint64 size = file.size();
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (!mapped) {
        parse(file.readAll());
        return;
    }
    parse(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size));
}

XlsWorkbookInfo::XlsWorkbookInfo(const QByteArray& file) {
    parse(file);
}

void XlsWorkbookInfo::parse(const QByteArray& file) {
    m_problem = Problem::Damaged;
    CompoundFile cfb(file);
    const QByteArray book = cfb.stream(u"Workbook");
    if (cfb.malformed()) {
        return;
    }
    if (book.isEmpty()) {
        if (!cfb.stream(u"Book").isEmpty() && !cfb.malformed()) {
            m_problem = Problem::OldVersion;  // Excel 5 and 95
        }
        return;
    }
    const auto u16 = [&book](qsizetype at) {
        return qFromLittleEndian<quint16>(book.constData() + at);
    };
    const auto u32 = [&book](qsizetype at) {
        return qFromLittleEndian<quint32>(book.constData() + at);
    };

    QList<Record> records;
    for (qsizetype at = 0; at + 4 <= book.size();) {
        const Record r{u16(at), at + 4, u16(at + 2)};
        if (r.length > kMaxRecord || r.data + r.length > book.size()) {
            return;
        }
        records.append(r);
        at = r.data + r.length;
    }
    if (records.isEmpty() || records[0].type != kBof || records[0].length < 8) {
        return;
    }
    if (u16(records[0].data) != 0x0600) {
        m_problem = Problem::OldVersion;
        return;
    }

    // A string of a BIFF8 record: a count of characters (2 bytes, or 1), a flags byte, then
    // the characters of one or two bytes.
    const auto stringFits = [&](const Record& r, int offset, int countBytes) {
        if (offset + countBytes + 1 > r.length) {
            return false;
        }
        const int chars = countBytes == 2 ? u16(r.data + offset) : uchar(book.at(r.data + offset));
        const int size = (book.at(r.data + offset + countBytes) & 1) ? 2 : 1;
        return offset + countBytes + 1 + chars * size <= r.length;
    };

    struct Sheet {
        QString name;
        quint32 offset;
    };
    QList<Sheet> sheets;
    QString sheet;  // of the substream being read
    QSet<quint32> tooLong;
    qint64 strings = 0;
    qint64 cells = 0;
    quint32 rows = 0;  // dimension of the current substream
    quint32 columns = 0;
    bool dimension = false;
    // A chart embedded in a sheet is a substream inside the sheet's.
    struct Outer {
        quint32 rows;
        quint32 columns;
        bool dimension;
    };
    QList<Outer> outer;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        const qsizetype d = r.data;
        const auto cellFits = [&](int minimum, quint32 lastColumn) {
            return r.length >= minimum && dimension && u16(d) < rows && lastColumn < columns;
        };
        bool fits = true;
        switch (r.type) {
            case kBof:
                if (i > 0) {
                    if (outer.isEmpty()) {
                        sheet.clear();
                        for (const Sheet& s : std::as_const(sheets)) {
                            if (qsizetype(s.offset) + 4 == d) {
                                sheet = s.name;
                            }
                        }
                    }
                    outer.append({rows, columns, dimension});
                }
                dimension = false;
                break;
            case kEof:
                if (!outer.isEmpty()) {
                    rows = outer.last().rows;
                    columns = outer.last().columns;
                    dimension = outer.last().dimension;
                    outer.removeLast();
                }
                break;
            case kFilePass:
                m_problem = Problem::Encrypted;
                return;  // what follows is ciphertext
            case kBoundSheet:
                fits = r.length >= 8 && stringFits(r, 6, 1);
                if (fits && uchar(book.at(d + 5)) == 0) {
                    const int chars = uchar(book.at(d + 6));
                    const char* text = book.constData() + d + 8;
                    sheets.append({(book.at(d + 7) & 1) ? utf16le(text, chars)
                                                        : QString::fromLatin1(text, chars),
                                   u32(d)});
                }
                break;
            case kFormat:
                fits = stringFits(r, 2, 2);
                break;
            case kXf:
                fits = r.length >= 20;
                break;
            case kSst: {
                QList<Record> parts{r};
                for (qsizetype k = i + 1; k < records.size() && records[k].type == kContinue; ++k) {
                    parts.append(records[k]);
                }
                SstCheck check(book, parts);
                strings = check.count();
                fits = strings >= 0;
                tooLong = check.tooLong();
                break;
            }
            case kDimension:
                fits = r.length >= 14;
                if (fits) {
                    rows = u32(d + 4);
                    columns = u16(d + 10);
                    fits =
                        rows <= 65536 && columns <= 256 && u32(d) <= rows && u16(d + 8) <= columns;
                    cells += qint64(rows) * columns;
                    dimension = true;
                }
                break;
            case kLabel:
            case kRString:
                fits = cellFits(9, u16(d + 2)) && stringFits(r, 6, 2);
                break;
            case kLabelSst:
                fits = cellFits(10, u16(d + 2)) && u32(d + 6) < strings;
                if (fits && m_longStringCell.isEmpty() && tooLong.contains(u32(d + 6))) {
                    m_longStringSheet = sheet;
                    m_longStringCell =
                        SheetRow::columnName(u16(d + 2)) + QString::number(u16(d) + 1);
                }
                break;
            case kString:
                // A long formula result may go on in CONTINUE records.
                fits = r.length >= 3 && (stringFits(r, 0, 2) || (i + 1 < records.size() &&
                                                                 records[i + 1].type == kContinue));
                break;
            case kNumber:
                fits = cellFits(14, u16(d + 2));
                break;
            case kRk:
                fits = cellFits(10, u16(d + 2));
                break;
            case kBlank:
                fits = cellFits(6, u16(d + 2));
                break;
            case kBoolErr:
                fits = cellFits(8, u16(d + 2));
                break;
            case kFormula:
                fits = cellFits(20, u16(d + 2));
                break;
            case kMulRk:
            case kMulBlank: {
                const int each = r.type == kMulRk ? 6 : 2;
                fits = r.length >= 6 + each && (r.length - 6) % each == 0;
                if (fits) {
                    const quint32 first = u16(d + 2);
                    const quint32 last = u16(d + r.length - 2);
                    fits = last + 1 == first + quint32((r.length - 6) / each) && cellFits(6, last);
                }
                break;
            }
            default:
                break;
        }
        if (!fits) {
            return;
        }
    }
    if (cells > kMaxCells) {
        m_problem = Problem::TooLarge;
        return;
    }
    if (!tooLong.isEmpty()) {
        m_problem = Problem::LongString;
        return;
    }
    m_problem = Problem::None;

    for (const Sheet& s : std::as_const(sheets)) {
        QList<MergeFill::Range> ranges;
        qsizetype i = 0;
        while (i < records.size() && records[i].data - 4 != qsizetype(s.offset)) {
            ++i;
        }
        int depth = 0;  // inside an embedded chart
        for (++i; i < records.size(); ++i) {
            const Record& r = records[i];
            if (r.type == kBof) {
                ++depth;
            } else if (r.type == kEof && depth-- == 0) {
                break;
            }
            if (depth > 0 || r.type != kMergedCells || r.length < 2) {
                continue;
            }
            const int count = u16(r.data);
            for (int k = 0; k < count && 2 + (k + 1) * 8 <= r.length; ++k) {
                const qsizetype at = r.data + 2 + k * 8;
                const qint64 first = qint64(u16(at)) + 1;
                const qint64 last = qint64(u16(at + 2)) + 1;
                if (last > first) {
                    ranges.append({first, last, int(u16(at + 4))});
                }
            }
        }
        if (!ranges.isEmpty()) {
            m_merges.insert(s.name, ranges);
        }
    }
}

}  // namespace tessaly
