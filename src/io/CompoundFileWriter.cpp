/*
 * Lays the file out front to back as header, stream sectors, one directory sector, FAT sectors and
 * DIFAT sectors. The header goes out first but names the positions of the later parts, so all
 * sector counts are settled before the first byte is written. Sector numbers start after the
 * header, which makes the stream begin at sector 0 and the directory follow at streamSectors.
 */
#include "io/CompoundFileWriter.h"

#include "core/Errors.h"
#include "io/ExportFile.h"

#include <QtEndian>
#include <algorithm>

namespace tessaly {

namespace {

constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kEntriesPerSector = 128;  // FAT entries of 4 bytes
constexpr int kHeaderDifat = 109;       // FAT sector numbers held by the header
constexpr int kDifatPerSector = 127;    // the last entry links to the next DIFAT sector
constexpr int kDirEntrySize = 128;

void put16(QByteArray& b, int at, quint16 v) {
    qToLittleEndian(v, b.data() + at);
}

void put32(QByteArray& b, int at, quint32 v) {
    qToLittleEndian(v, b.data() + at);
}

// Rounds up to whole sectors: 4097 bytes give (4097 + 511) / 512 = 9.
qint64 sectorsFor(qint64 bytes) {
    return (bytes + CompoundFileWriter::kSectorSize - 1) / CompoundFileWriter::kSectorSize;
}

// The name fills the first 64 bytes as UTF-16, so it may have at most 31 characters plus the
// closing zero. The length stored at 64 is in bytes and counts that zero: "Root Entry" has 10
// characters and gives 22. An empty name with type 0 makes an unused entry.
QByteArray dirEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
    QByteArray e(kDirEntrySize, '\0');
    for (int i = 0; i < name.size(); ++i) {
        put16(e, 2 * i, name[i].unicode());
    }
    put16(e, 64, quint16(name.isEmpty() ? 0 : 2 * (name.size() + 1)));
    e[66] = char(type);
    e[67] = char(type == 0 ? 0 : 1);  // black: a lone child is a valid red-black tree
    put32(e, 68, kNoStream);
    put32(e, 72, kNoStream);
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

}  // namespace

void CompoundFileWriter::write(ExportFile& out, const QString& streamName,
                               const QList<QByteArray>& parts) {
    qint64 size = 0;
    for (const QByteArray& part : parts) {
        size += part.size();
    }
    // A shorter stream would have to live in the mini stream, which is not written here, and a
    // longer name would run over the fields behind it in dirEntry.
    if (size < kMiniStreamCutoff || streamName.size() > 31) {
        throw AppError(QStringLiteral("内部错误：复合文档的数据流不符合要求"));
    }
    if (size > 0x7FFFFFFF) {
        throw AppError(QStringLiteral("导出的数据超过2 GB，无法保存为电子表格，请分批导出。"));
    }

    const qint64 streamSectors = sectorsFor(size);
    qint64 fatSectors = 1;
    qint64 difatSectors = 0;
    // The FAT also has entries for its own sectors and the DIFAT's, so the counts depend on each
    // other and are recomputed until they agree. With 127 stream sectors the first total is 127 +
    // 1 + 1 = 129, which needs 2 FAT sectors; the next total, 130, still needs 2, and the loop
    // ends.
    for (;;) {
        const qint64 total = streamSectors + 1 + fatSectors + difatSectors;
        const qint64 fat = (total + kEntriesPerSector - 1) / kEntriesPerSector;
        const qint64 difat =
            fat > kHeaderDifat ? (fat - kHeaderDifat + kDifatPerSector - 1) / kDifatPerSector : 0;
        if (fat == fatSectors && difat == difatSectors) {
            break;
        }
        fatSectors = fat;
        difatSectors = difat;
    }
    const quint32 dirSector = quint32(streamSectors);
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + quint32(fatSectors);

    QByteArray header(kSectorSize, '\0');
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::copy(signature, signature + 8, header.data());
    put16(header, 24, 0x003E);  // minor version
    put16(header, 26, 0x0003);  // major version: 512-byte sectors
    put16(header, 28, 0xFFFE);  // little-endian
    put16(header, 30, 9);       // sector size 2^9
    put16(header, 32, 6);       // mini sector size 2^6
    put32(header, 44, quint32(fatSectors));
    put32(header, 48, dirSector);
    put32(header, 56, quint32(kMiniStreamCutoff));
    put32(header, 60, kEndOfChain);  // no mini FAT
    put32(header, 68, difatSectors > 0 ? firstDifat : kEndOfChain);
    put32(header, 72, quint32(difatSectors));
    for (int i = 0; i < kHeaderDifat; ++i) {
        put32(header, 76 + 4 * i, i < fatSectors ? firstFat + quint32(i) : kFreeSect);
    }
    out.write(header);

    for (const QByteArray& part : parts) {
        out.write(part);
    }
    // Fills up the last stream sector so that the directory starts on a sector boundary: 4097
    // bytes in 9 sectors leave 4608 - 4097 = 511 zeros.
    const qint64 padding = streamSectors * kSectorSize - size;
    out.write(QByteArray(padding, '\0'));

    QByteArray directory;
    // The root's child is entry 1, the stream. Four entries of 128 bytes fill the directory's
    // single sector exactly, hence the two unused ones.
    directory += dirEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    directory += dirEntry(streamName, 2, kNoStream, 0, quint32(size));
    directory += dirEntry(QString(), 0, kNoStream, 0, 0);
    directory += dirEntry(QString(), 0, kNoStream, 0, 0);
    out.write(directory);

    // Four 0xFF bytes read as kFreeSect, so entries past the last sector in use need no further
    // work.
    QByteArray fat(fatSectors * kSectorSize, '\xFF');
    for (qint64 s = 0; s < streamSectors; ++s) {
        // The stream lies in consecutive sectors, so each entry simply names the next one and the
        // last ends the chain.
        put32(fat, int(4 * s), s + 1 < streamSectors ? quint32(s + 1) : kEndOfChain);
    }
    put32(fat, int(4 * dirSector), kEndOfChain);
    for (qint64 i = 0; i < fatSectors; ++i) {
        put32(fat, int(4 * (firstFat + i)), kFatSect);
    }
    for (qint64 i = 0; i < difatSectors; ++i) {
        put32(fat, int(4 * (firstDifat + i)), kDifSect);
    }
    out.write(fat);

    for (qint64 d = 0; d < difatSectors; ++d) {
        QByteArray sector(kSectorSize, '\xFF');
        for (int i = 0; i < kDifatPerSector; ++i) {
            // Carries on where the header's list stops: the first slot of the second DIFAT sector
            // (d = 1) holds FAT sector 109 + 127 = 236. Slots past the last FAT sector stay 0xFF,
            // that is free.
            const qint64 fatIndex = kHeaderDifat + d * kDifatPerSector + i;
            if (fatIndex < fatSectors) {
                put32(sector, 4 * i, firstFat + quint32(fatIndex));
            }
        }
        put32(sector, 4 * kDifatPerSector,
              d + 1 < difatSectors ? firstDifat + quint32(d + 1) : kEndOfChain);
        out.write(sector);
    }
}

}  // namespace tessaly
