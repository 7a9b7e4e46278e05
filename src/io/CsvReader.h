#pragma once

#include "io/SpreadsheetReader.h"
#include "io/TextEncoding.h"

#include <memory>

class QIODevice;

namespace tessaly {

// CSV and tab-separated text (RFC 4180 quoting). The encoding is a BOM's, else UTF-8 when the
// whole file is valid UTF-8, else GB18030; the delimiter is a comma or a tab, whichever the
// first lines use more. The file is read twice in chunks and never held whole.
class CsvReader : public SpreadsheetReader {
public:
    // device: open for reading and seekable; sheetName: what the single sheet is called.
    CsvReader(std::unique_ptr<QIODevice> device, const QString& sheetName);
    ~CsvReader() override;

    QStringList sheetNames() const override { return {m_sheetName}; }
    bool readRows(int sheet, const RowSink& sink) override;

    QChar delimiter() const { return m_delimiter; }
    QStringConverter::Encoding encoding() const { return m_text.encoding; }
    bool isGb18030() const { return m_text.gb18030; }

    // A number in scientific form of 16 or more digits ("1.10101E+17"): flagged as lost.
    static bool isRoundedNumber(const QString& text);

    // Beyond these a file is taken as damaged rather than filling the memory.
    static constexpr int kMaxCellChars = 1 << 20;
    static constexpr int kMaxColumns = 16384;

private:
    void detectDelimiter();

    std::unique_ptr<QIODevice> m_device;
    QString m_sheetName;
    TextEncoding m_text;
    QChar m_delimiter = ',';
};

}  // namespace tessaly
