#pragma once

#include "io/ExportWriter.h"

namespace tessaly {

// A web page with one table, UTF-8. Every value is escaped and every cell marked as text, so
// that Excel and LibreOffice Calc keep identity numbers, leading zeros and formula-like text;
// blanks are kept as they are.
class HtmlWriter : public ExportWriter {
public:
    bool write(const ExportTable& table, const QString& path,
               const ExportProgress& progress) const override;

    // A value as cell content: markup characters escaped, line breaks kept inside the cell.
    static void appendEscaped(QByteArray& out, const QString& value);
};

}  // namespace tessaly
