#include "io/TextEncoding.h"

#include "core/Errors.h"

#include <QIODevice>
#include <QList>

namespace tessaly {

namespace {

constexpr qint64 kChunk = 1 << 16;

}  // namespace

QStringDecoder TextEncoding::decoder() const {
    return gb18030 ? QStringDecoder("GB18030") : QStringDecoder(encoding);
}

TextEncoding TextEncoding::fromBom(const QByteArray& head) {
    TextEncoding e;
    if (head.startsWith("\xEF\xBB\xBF")) {
        e.encoding = QStringConverter::Utf8;
        e.bomLength = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        e.encoding = QStringConverter::Utf16LE;
        e.bomLength = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        e.encoding = QStringConverter::Utf16BE;
        e.bomLength = 2;
    }
    return e;
}

TextEncoding TextEncoding::detect(QIODevice& device) {
    device.seek(0);
    TextEncoding e = fromBom(device.peek(4));
    const bool utf16 = e.bomLength == 2;
    // Only UTF-16 has zero bytes in text; elsewhere they mean a binary file.
    QStringDecoder utf8(QStringConverter::Utf8);
    QList<QChar> buffer(kChunk + 4);
    bool any = false;
    device.seek(e.bomLength);
    while (true) {
        const QByteArray chunk = device.read(kChunk);
        if (chunk.isEmpty()) {
            break;
        }
        if (!utf16 && chunk.contains('\0')) {
            throw AppError(QStringLiteral("文件含有二进制内容，不是CSV或文本文件，可能已损坏。"));
        }
        if (!any) {
            for (char c : chunk) {
                if (!QChar::isSpace(uchar(c)) && c != '\0') {
                    any = true;
                    break;
                }
            }
        }
        if (e.bomLength == 0 && !utf8.hasError()) {
            utf8.appendToBuffer(buffer.data(), chunk);
        }
    }
    if (!any) {
        throw AppError(QStringLiteral("文件是空的，没有可导入的数据。"));
    }
    // A character cut off at the very end is a truncated UTF-8 file, not another encoding.
    if (e.bomLength == 0 && utf8.hasError()) {
        e.gb18030 = true;
    }
    device.seek(0);
    return e;
}

}  // namespace tessaly
