/*
 * Extracts an encryption flag and multi-row merged ranges from an .xls file by walking two nested
 * formats. CompoundFile follows sector chains to assemble the Workbook stream; parse then steps
 * through that stream record by record. Both constructors end in parse, which fills m_encrypted
 * and m_merges once, and the accessors only read them afterwards. Broken input shows up as an
 * empty byte array or an early return, so a caller can't tell a damaged file from one without
 * merges.
 */
#include "people/XlsWorkbookInfo.h"

#include <QFile>
#include <QtEndian>

namespace tessaly {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;

// UTF-16LE text at any alignment.
QString utf16le(const char* data, int chars)
{
    // Leaving the characters uninitialized is fine because the loop writes each of them.
    QString out(chars, Qt::Uninitialized);
    for (int i = 0; i < chars; ++i) {
        out[i] = QChar(qFromLittleEndian<quint16>(data + 2 * i));
    }
    return out;
}
// Larger values in a sector table are markers, such as end of chain or free, and must not be used
// as an index.
constexpr quint32 kMaxSector = 0xFFFFFFFA;

// A compound file (the container of .xls), just enough to read one stream.
class CompoundFile {
public:
    // Only a view is kept, so the caller's bytes must outlive this object.
    explicit CompoundFile(QByteArrayView data) : m_data(data) {}

    // The named stream's bytes; empty when it cannot be found or read.
    QByteArray stream(QStringView name)
    {
        // The size check covers the fixed-offset header reads below: the last one, slot 108 of the
        // table at 0x4C, ends at byte 76 + 4 * 109 = 512.
        if (m_data.size() < 512 || !m_data.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
            return {};
        }
        // The sector size is stored as a power of two: 9 gives 512 bytes, 12 gives 4096.
        const int shift = u16(0x1E);
        if (shift != 9 && shift != 12) {
            return {};
        }
        m_sectorSize = 1 << shift;
        // Clamping the exponent to 0..12 keeps the shift defined whatever the header holds; the
        // usual 6 gives 64 bytes.
        m_miniSize = 1 << qBound(0, int(u16(0x20)), 12);
        if (!readFat()) {
            return {};
        }
        const QByteArray directory = chain(m_fat, u32(0x30), m_sectorSize, nullptr);
        const quint32 miniCutoff = u32(0x38);
        QByteArray rootStream;
        bool rootRead = false;
        for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
            const char* e = directory.constData() + at;
            // The name length counts bytes including the terminating zero: "Workbook" has 18, and
            // 18 / 2 - 1 gives 8 characters.
            const int nameBytes = qFromLittleEndian<quint16>(e + 0x40);
            const int type = uchar(e[0x42]);
            const quint32 start = qFromLittleEndian<quint32>(e + 0x74);
            const quint32 size = qFromLittleEndian<quint32>(e + 0x78);
            // The root entry comes first, and its chain holds the mini stream in which small
            // streams are packed. Its start is kept until a small stream is asked for.
            if (at == 0 && type == 5) {
                m_rootStart = start;
                m_rootSize = size;
                continue;
            }
            // Type 2 is a stream. The limit of 64 bytes keeps the name read inside the entry's
            // name field.
            if (type != 2 || nameBytes < 2 || nameBytes > 64) {
                continue;
            }
            const QString entry = utf16le(e, nameBytes / 2 - 1);
            if (entry.compare(name, Qt::CaseInsensitive) != 0) {
                continue;
            }
            // Streams from the cutoff size upward live in ordinary sectors. A chain yields whole
            // sectors, so the tail is trimmed: 5000 bytes in 512-byte sectors arrive as 5120.
            // Fewer bytes than promised count as unreadable rather than being returned short.
            if (size >= miniCutoff) {
                QByteArray bytes = chain(m_fat, start, m_sectorSize, nullptr);
                return bytes.size() >= qsizetype(size) ? bytes.left(size) : QByteArray();
            }
            if (!rootRead) {
                rootStream = chain(m_fat, m_rootStart, m_sectorSize, nullptr);
                rootRead = true;
            }
            // Small streams are chained through a second table, itself stored as 4-byte numbers in
            // ordinary sectors.
            QList<quint32> miniFat;
            const QByteArray miniFatBytes = chain(m_fat, u32(0x3C), m_sectorSize, nullptr);
            for (qsizetype i = 0; i + 4 <= miniFatBytes.size(); i += 4) {
                miniFat << qFromLittleEndian<quint32>(miniFatBytes.constData() + i);
            }
            QByteArray bytes = chain(miniFat, start, m_miniSize, &rootStream);
            return bytes.size() >= qsizetype(size) ? bytes.left(size) : QByteArray();
        }
        return {};
    }

private:
    // Neither reader checks bounds; they are meant for the header, whose 512 bytes stream has
    // already confirmed.
    quint16 u16(qsizetype at) const { return qFromLittleEndian<quint16>(m_data.data() + at); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(m_data.data() + at); }

    // Sector n starts after the 512-byte header (a whole first sector for 4096-byte sectors).
    const char* sector(quint32 n) const
    {
        const qint64 offset = qint64(n + 1) * m_sectorSize;
        // A sector must lie wholly inside the file, so callers may read m_sectorSize bytes from
        // the returned pointer without a further check.
        if (n > kMaxSector || offset + m_sectorSize > m_data.size()) {
            return nullptr;
        }
        return m_data.data() + offset;
    }

    // Builds m_fat, in which entry n names the sector that follows sector n. The table's own
    // sectors are listed first in 109 header slots and then in a chain of extra list sectors.
    // m_sectorSize must be set before this runs.
    bool readFat()
    {
        QList<quint32> fatSectors;
        for (int i = 0; i < 109; ++i) {
            const quint32 s = u32(0x4C + 4 * i);
            if (s <= kMaxSector) {
                fatSectors << s;
            }
        }
        quint32 difat = u32(0x44);
        const int perSector = m_sectorSize / 4;
        // The header's count and the fixed cap both bound the walk, so a list chain that loops
        // back on itself still ends.
        for (quint32 steps = 0; difat <= kMaxSector && steps < u32(0x48) && steps < 1 << 20;
             ++steps) {
            const char* s = sector(difat);
            if (!s) {
                return false;
            }
            // The last slot links to the next list sector: with 512-byte sectors, 127 slots name
            // table sectors and the 128th is the link.
            for (int i = 0; i < perSector - 1; ++i) {
                const quint32 f = qFromLittleEndian<quint32>(s + 4 * i);
                if (f <= kMaxSector) {
                    fatSectors << f;
                }
            }
            difat = qFromLittleEndian<quint32>(s + 4 * (perSector - 1));
        }
        // A list naming the same sectors over and over could inflate the table far beyond the
        // file. The file's size in 4-byte units, plus one sector, limits that growth.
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
    QByteArray chain(const QList<quint32>& fat, quint32 start, int size, const QByteArray* mini)
    {
        QByteArray out;
        quint32 n = start;
        // With start 5, fat[5] = 6 and fat[6] the end marker, sectors 5 and 6 are joined. The step
        // limit stops a circular chain, and a broken link discards everything gathered so far.
        for (qsizetype steps = 0; n != kEndOfChain; ++steps) {
            if (n > kMaxSector || n >= quint32(fat.size()) || steps > fat.size()) {
                return n == kEndOfChain ? out : QByteArray();
            }
            if (mini) {
                // Mini sectors have no header before them, unlike file sectors: number 3 at 64
                // bytes starts at byte 192 of the mini stream.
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
    // The end marker as default makes the mini stream empty when the directory has no root entry.
    quint32 m_rootStart = kEndOfChain;
    quint32 m_rootSize = 0;
};

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kMergedCells = 0x00E5;
constexpr quint16 kFilePass = 0x002F;

}  // namespace

// A file that cannot be opened leaves the defaults: not encrypted, no merges.
XlsWorkbookInfo::XlsWorkbookInfo(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const qint64 size = file.size();
    // Mapping avoids loading the whole file. An empty file is not mapped, and a failed mapping
    // falls back to reading.
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (!mapped) {
        parse(file.readAll());
        return;
    }
    // The array borrows the mapped memory, which lasts as long as the local file object. That
    // suffices because parse retains only its own copies of names and numbers.
    parse(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size));
}

XlsWorkbookInfo::XlsWorkbookInfo(const QByteArray& file)
{
    parse(file);
}

// Works in two passes: the workbook's opening records give sheet names and offsets, then each
// sheet's records are scanned from its offset.
void XlsWorkbookInfo::parse(const QByteArray& file)
{
    CompoundFile cfb(file);
    const QByteArray book = cfb.stream(u"Workbook");
    const auto u16 = [&book](qsizetype at) { return qFromLittleEndian<quint16>(book.constData() + at); };
    const auto u32 = [&book](qsizetype at) { return qFromLittleEndian<quint32>(book.constData() + at); };
    // BIFF8 only: a BOF of version 0x0600 at the start.
    if (book.size() < 8 || u16(0) != kBof || u16(4) != 0x0600) {
        return;
    }
    struct Sheet {
        QString name;
        quint32 offset;
    };
    QList<Sheet> sheets;
    qsizetype at = 0;
    // A record is a 2-byte type, a 2-byte length and the data. Unknown types are skipped by
    // length, and the position advances by at least 4, so the walk ends.
    while (at + 4 <= book.size()) {
        const quint16 type = u16(at);
        const quint16 length = u16(at + 2);
        const qsizetype data = at + 4;
        // A record running past the end stops the walk, but sheets found before it are still used.
        if (data + length > book.size()) {
            break;
        }
        if (type == kEof) {
            break;
        }
        if (type == kFilePass) {
            m_encrypted = true;
            return;  // the rest is ciphertext
        }
        // The data holds the sheet's offset in 4 bytes, its kind at byte 5, the character count at
        // 6, the width flag at 7 and the name from 8.
        if (type == kBoundSheet && length >= 8) {
            const quint32 offset = u32(data);
            const int kind = uchar(book.at(data + 5));
            const int chars = uchar(book.at(data + 6));
            const bool wide = book.at(data + 7) & 1;
            // Kind 0 is a worksheet. The name must fit the record: six characters need 14 bytes
            // when narrow and 20 when wide.
            if (kind == 0 && 8 + chars * (wide ? 2 : 1) <= length) {
                const char* text = book.constData() + data + 8;
                const QString name = wide ? utf16le(text, chars) : QString::fromLatin1(text, chars);
                sheets.append({name, offset});
            }
        }
        at = data + length;
    }
    for (const Sheet& s : std::as_const(sheets)) {
        QList<MergeFill::Range> ranges;
        at = s.offset;
        // An offset that does not land on a start record skips this sheet only.
        if (at + 4 > book.size() || u16(at) != kBof) {
            continue;
        }
        while (at + 4 <= book.size()) {
            const quint16 type = u16(at);
            const quint16 length = u16(at + 2);
            const qsizetype data = at + 4;
            if (data + length > book.size() || type == kEof) {
                break;
            }
            if (type == kMergedCells && length >= 2) {
                const int count = u16(data);
                // The stated count is held to what the record contains: 3 ranges would need 2 + 24
                // bytes, so a length of 18 yields two.
                for (int i = 0; i < count && 2 + (i + 1) * 8 <= length; ++i) {
                    const qsizetype r = data + 2 + i * 8;
                    // Rows are stored from 0 and kept from 1: stored 4 and 6 become 5 and 7. A
                    // merge within a single row is dropped, and the first column is passed on as
                    // stored.
                    const qint64 first = qint64(u16(r)) + 1;
                    const qint64 last = qint64(u16(r + 2)) + 1;
                    if (last > first) {
                        ranges.append({first, last, int(u16(r + 4))});
                    }
                }
            }
            at = data + length;
        }
        // A sheet without such ranges gets no entry; merges then returns an empty list for it.
        if (!ranges.isEmpty()) {
            m_merges.insert(s.name, ranges);
        }
    }
}

}  // namespace tessaly
