// libFuzzer target: any bytes read as an .xls workbook, every sheet, never a crash. FreeXL
// reads files by name only, so each input goes through one scratch file.
#include "core/Errors.h"
#include "io/XlsReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = QDir::temp().filePath(
        QStringLiteral("fuzz_xls_%1.xls").arg(QCoreApplication::applicationPid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        tessaly::XlsReader reader(path);
        for (int s = 0; s < reader.sheetNames().size(); ++s) {
            reader.readRows(s, [](const tessaly::SheetRow&) { return true; });
        }
    } catch (const tessaly::AppError&) {
    }
    return 0;
}
