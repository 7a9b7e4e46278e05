// libFuzzer target: any bytes read as an .xlsx workbook, every sheet, never a crash.
#include "core/Errors.h"
#include "io/XlsxReader.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer->open(QIODevice::ReadOnly);
    try {
        tessaly::XlsxReader reader(std::move(buffer));
        for (int s = 0; s < reader.sheetNames().size(); ++s) {
            reader.readRows(s, [](const tessaly::SheetRow&) { return true; });
        }
    } catch (const tessaly::AppError&) {
    }
    return 0;
}
