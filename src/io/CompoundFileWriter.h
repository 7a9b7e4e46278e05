#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaly {

class ExportFile;

// Writes a compound file (OLE2 structured storage, version 3 with 512-byte sectors) that holds
// one stream below the root, as a legacy Office document needs. The stream is kept in regular
// sectors, so it must be at least kMiniStreamCutoff bytes long; the FAT grows into DIFAT
// sectors as the stream requires.
class CompoundFileWriter {
public:
    static constexpr qint64 kSectorSize = 512;
    static constexpr qint64 kMiniStreamCutoff = 4096;

    // The stream's content is the concatenation of parts.
    static void write(ExportFile& out, const QString& streamName, const QList<QByteArray>& parts);
};

}  // namespace tessaly
