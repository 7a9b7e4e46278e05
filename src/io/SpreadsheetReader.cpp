#include "io/SpreadsheetReader.h"

#include "core/Errors.h"
#include "io/CsvReader.h"
#include "io/HtmlTableReader.h"
#include "io/XlsReader.h"
#include "io/XlsxReader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tessaly {

namespace {

// Excel 2007 and later encrypt a protected workbook into a compound file (the container of
// .xls) holding a stream of this name instead of the zip.
bool isEncryptedPackage(QFile& file) {
    static const QByteArray name("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    file.seek(0);
    QByteArray tail;
    while (!file.atEnd()) {
        const QByteArray chunk = tail + file.read(1 << 16);
        if (chunk.contains(name)) {
            return true;
        }
        tail = chunk.right(name.size());
    }
    return false;
}

// Enough of a file's start to tell a page or text from a binary file.
constexpr qint64 kSniffBytes = 1 << 16;

// Text has no zero bytes outside UTF-16 and no control characters other than blanks.
bool isText(const QByteArray& head) {
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        return true;
    }
    return std::none_of(head.begin(), head.end(), [](char c) {
        const auto u = uchar(c);
        return u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f';
    });
}

}  // namespace

AppError SpreadsheetReader::rowTooLong(qint64 row) {
    return AppError(QStringLiteral("第%1行的内容过长，文件可能已损坏。").arg(row));
}

std::unique_ptr<SpreadsheetReader> SpreadsheetReader::open(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        throw AppError(QStringLiteral("无法打开文件“%1”：%2").arg(path, file->errorString()));
    }
    if (file->size() == 0) {
        throw AppError(QStringLiteral("文件是空的，没有可导入的数据。"));
    }
    const QByteArray magic = file->peek(8);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        if (isEncryptedPackage(*file)) {
            throw AppError(QStringLiteral("工作簿设有打开密码，请先在Excel中取消密码再导入。"));
        }
        file->close();  // FreeXL opens the file by its name
        return std::make_unique<XlsReader>(path);
    }
    if (magic.startsWith("PK\x03\x04") || magic.startsWith("PK\x05\x06")) {
        return std::make_unique<XlsxReader>(std::move(file));
    }
    // Web systems hand out web pages and tab-separated text as "Excel" files: the content
    // decides, whatever the name ends in.
    const QString sheet = QFileInfo(path).completeBaseName();
    const QByteArray head = file->peek(kSniffBytes);
    if (HtmlTableReader::looksLikeHtml(head)) {
        return std::make_unique<HtmlTableReader>(std::move(file), sheet);
    }
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt") || isText(head)) {
        return std::make_unique<CsvReader>(std::move(file), sheet);
    }
    if (suffix == QLatin1String("xlsx")) {
        throw AppError(QStringLiteral("文件不是有效的Excel工作簿（.xlsx），可能已损坏。"));
    }
    if (suffix == QLatin1String("xls")) {
        throw AppError(QStringLiteral("文件不是有效的Excel 97-2003工作簿（.xls），可能已损坏。"));
    }
    throw AppError(QStringLiteral("不支持这种文件，请选择.xls、.xlsx、.csv、.txt或网页文件。"));
}

}  // namespace tessaly
