// libFuzzer target: any bytes read as a CSV or text file, every row, never a crash.
#include "core/Errors.h"
#include "io/CsvReader.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer->open(QIODevice::ReadOnly);
    try {
        tessaly::CsvReader reader(std::move(buffer), QStringLiteral("fuzz"));
        reader.readRows(0, [](const tessaly::SheetRow& row) { return row.number < 100000; });
    } catch (const tessaly::AppError&) {
    }
    return 0;
}
