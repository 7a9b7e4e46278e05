#pragma once

#include <QStringConverter>
#include <QStringDecoder>

class QIODevice;

namespace tessaly {

// The encoding of a text file as offices hand them out: a BOM's, else UTF-8 when the whole file
// is valid UTF-8, else GB18030 (the Chinese ANSI code page and its superset).
struct TextEncoding {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    bool gb18030 = false;
    qint64 bomLength = 0;

    QStringDecoder decoder() const;

    // Reads device (open, seekable) through in chunks and seeks back to its start. Throws
    // AppError for zero bytes outside UTF-16 (a binary file) and for a file without any
    // visible character.
    static TextEncoding detect(QIODevice& device);
    // The encoding a BOM at the start of head names; bomLength stays 0 without one.
    static TextEncoding fromBom(const QByteArray& head);
};

}  // namespace tessaly
