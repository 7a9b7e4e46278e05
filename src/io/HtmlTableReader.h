#pragma once

#include "io/SpreadsheetReader.h"
#include "io/TextEncoding.h"

#include <memory>

class QIODevice;

namespace tessaly {

// Web pages holding tables, which web systems hand out as "Excel" files (.xls named HTML). Each
// table with data is a sheet, each cell its text: tags dropped, entities decoded, <br> and
// paragraphs as line breaks, blanks kept except the line breaks and indentation of the page's
// source; colspan and rowspan take their columns and rows, a rowspan's text repeated in each
// (as merged cells are read). The page is read in chunks and never held whole.
class HtmlTableReader : public SpreadsheetReader {
public:
    // device: open for reading and seekable; name: the sheet's name when the page has one table.
    HtmlTableReader(std::unique_ptr<QIODevice> device, const QString& name);
    ~HtmlTableReader() override;

    QStringList sheetNames() const override { return m_sheets; }
    bool readRows(int sheet, const RowSink& sink) override;

    // Whether the start of a file is a web page rather than delimited text.
    static bool looksLikeHtml(const QByteArray& head);

    // Beyond these a file is taken as damaged rather than filling the memory.
    static constexpr int kMaxCellChars = 1 << 20;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxSpan = 65534;

private:
    class Parser;
    // Runs through the page, handing each non-empty row of the table of that index (in the order
    // the tables start; -1: every table) to sink with the table's index.
    bool parse(int table, const std::function<bool(int table, const SheetRow& row)>& sink);
    QStringDecoder decoder() const;

    std::unique_ptr<QIODevice> m_device;
    TextEncoding m_text;
    QByteArray m_charset;  // named by the page, when it has no BOM
    QStringList m_sheets;
    QList<int> m_tables;  // per sheet the index of its table
};

}  // namespace tessaly
