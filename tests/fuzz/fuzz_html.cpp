// libFuzzer target: any bytes in a file named .xls, which web systems fill with pages and tab
// text: the content picks the reader (workbook, page with tables, text), every sheet is read,
// never a crash.
#include "core/Errors.h"
#include "io/SpreadsheetReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.xls"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        auto reader = tessaly::SpreadsheetReader::open(path);
        for (int s = 0; s < reader->sheetNames().size() && s < 16; ++s) {
            reader->readRows(s, [](const tessaly::SheetRow& row) { return row.number < 100000; });
        }
    } catch (const tessaly::AppError&) {
    }
    return 0;
}
