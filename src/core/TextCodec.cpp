/*
 * Converts between QString and GB18030, measures and cuts text by its encoded size, and detects
 * the encoding of foreign bytes. Each call makes its own converter, so no state passes between
 * calls.
 */
#include "core/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tessaly::textcodec {

QByteArray toGb18030(const QString& text) {
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QString fromGb18030(const QByteArray& bytes) {
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

int gbByteLength(const QString& text) {
    return int(toGb18030(text).size());
}

QString cutToGbBytes(const QString& text, int maxBytes) {
    if (maxBytes <= 0) {
        return {};
    }
    // A UTF-16 unit takes at most four bytes in GB18030, so with a limit of 500 a text of up to
    // 125 units returns without being encoded.
    if (text.size() * 4 <= maxBytes || gbByteLength(text) <= maxBytes) {
        return text;
    }
    QStringEncoder encoder("GB18030");
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        // A surrogate pair is encoded and counted as one character, so the cut cannot fall between
        // its halves.
        const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray encoded = encoder.encode(QStringView(text).mid(i, len));
        const int charBytes = int(encoded.size());
        // With a limit of 5 and three two-byte characters, the third would make 6, so two are
        // kept.
        if (bytes + charBytes > maxBytes) {
            break;
        }
        bytes += charBytes;
        i += len;
    }
    return text.left(i);
}

bool isValidUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence broken off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result becomes a QString, so this assignment must come
    // before hasError().
    const QString s = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(bytes.mid(2));
    }
    if (isValidUtf8(bytes)) {
        return QString::fromUtf8(bytes);
    }
    return fromGb18030(bytes);
}

}  // namespace tessaly::textcodec
