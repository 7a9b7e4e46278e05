#pragma once

#include "io/ExportWriter.h"

namespace tessaly {

// Rows of delimited values, UTF-8 with BOM (so Excel reads the Chinese right), CRLF line ends.
// A value holding the delimiter, a quote or a line break is quoted as RFC 4180 says; every other
// value is written exactly as it is.
class DelimitedTextWriter : public ExportWriter {
public:
    explicit DelimitedTextWriter(char delimiter) : m_delimiter(delimiter) {}
    bool write(const ExportTable& table, const QString& path,
               const ExportProgress& progress) const override;

    // One field as it appears in the file.
    QByteArray field(const QString& value) const;

private:
    char m_delimiter;
};

}  // namespace tessaly
