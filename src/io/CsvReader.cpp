/*
 * Parses delimited text in two stages: the constructor settles the encoding and the delimiter,
 * then readRows runs a character-by-character state machine and hands each record that is not
 * empty to the sink. The parser's state and the decoder outlive a chunk, so a quoted field, a CR
 * LF pair or a multi-byte character may be split between two reads. Each readRows call seeks back
 * to the start of the text and begins with fresh state.
 */
#include "io/CsvReader.h"

#include "core/Errors.h"

#include <QIODevice>
#include <QRegularExpression>
#include <cmath>

namespace tessaly {

namespace {

constexpr qint64 kChunk = 1 << 16;
// The lines looked at to choose the delimiter.
constexpr int kSampleLines = 20;

}  // namespace

bool CsvReader::isRoundedNumber(const QString& text) {
    // "1.10101E+17": what a spreadsheet program writes for an identity number it held as a
    // number. The digits are gone; the text must not pass for the number.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*[+-]?[0-9]+(\\.[0-9]*)?[Ee]\\+?[0-9]{1,3}\\s*$"));
    // A cheap test first, as this runs for every cell of the records passed on.
    if (text.size() > 40 || (!text.contains('E') && !text.contains('e'))) {
        return false;
    }
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && pattern.match(text).hasMatch() && std::fabs(value) >= 1e15;
}

CsvReader::CsvReader(std::unique_ptr<QIODevice> device, const QString& sheetName)
    : m_device(std::move(device)), m_sheetName(sheetName) {
    if (!m_device || !m_device->isOpen() || !m_device->isReadable()) {
        throw AppError(QStringLiteral("无法读取文件。"));
    }
    // Must come before detectDelimiter, which decodes its sample with m_text.
    m_text = TextEncoding::detect(*m_device);
    detectDelimiter();
}

CsvReader::~CsvReader() = default;

void CsvReader::detectDelimiter() {
    m_device->seek(m_text.bomLength);
    QStringDecoder decoder = m_text.decoder();
    const QString sample = decoder.decode(m_device->read(kChunk));
    m_device->seek(0);
    qint64 commas = 0;
    qint64 tabs = 0;
    int lines = 0;
    bool quoted = false;
    for (int i = 0; i < sample.size() && lines < kSampleLines; ++i) {
        const QChar c = sample.at(i);
        // A doubled quote flips the state twice and so leaves it unchanged; delimiters and line
        // breaks inside quotes are not counted.
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == ',') {
            ++commas;
        } else if (c == '\t') {
            ++tabs;
        } else if (c == '\n') {
            ++lines;
        }
    }
    // A tie goes to the comma, also when the sample holds neither.
    m_delimiter = tabs > commas ? QChar('\t') : QChar(',');
}

bool CsvReader::readRows(int sheet, const RowSink& sink) {
    if (sheet != 0) {
        throw AppError(QStringLiteral("文本文件只有一个工作表。"));
    }
    // At least 1, because the progress calculation divides by it.
    const qint64 size = qMax<qint64>(1, m_device->size());
    m_device->seek(m_text.bomLength);
    QStringDecoder decoder = m_text.decoder();

    SheetRow row;
    qint64 record = 1;  // number of the record being read
    QString field;
    bool inQuotes = false;
    bool quoteSeen = false;    // a quote inside quotes: closes them unless another follows
    bool fieldQuoted = false;  // the field began with a quote
    bool pendingCr = false;    // a CR ends the record; an LF right after it belongs to it
    qint64 recordChars = 0;

    const auto tooLong = [&record]() { return rowTooLong(record); };
    const auto endField = [&]() {
        if (row.cells.size() >= kMaxColumns) {
            throw AppError(QStringLiteral("第%1行的列数超过%2，文件可能已损坏。")
                               .arg(record)
                               .arg(kMaxColumns));
        }
        row.cells.append(field);
        field.clear();
        fieldQuoted = false;
        quoteSeen = false;
    };
    // Emits the record; false when the sink wants no more.
    const auto endRecord = [&](int permille) {
        // The last field of a record has no delimiter after it, so it is still open here.
        endField();
        bool empty = true;
        for (const QString& c : std::as_const(row.cells)) {
            if (!c.isEmpty()) {
                empty = false;
                break;
            }
        }
        bool go = true;
        if (!empty) {
            row.number = record;
            row.permille = permille;
            // The same row object serves all records, so the flags of the previous one must go.
            row.lostPrecision.clear();
            for (qsizetype c = 0; c < row.cells.size(); ++c) {
                if (isRoundedNumber(row.cells[c])) {
                    row.lostPrecision.append(int(c));
                }
            }
            go = sink(row);
        }
        row.cells.clear();
        recordChars = 0;
        // Empty records are counted although the sink does not see them, so row.number stays the
        // record's position in the file. A line break inside quotes does not start a new number.
        ++record;
        return go;
    };

    qint64 consumed = m_text.bomLength;
    while (true) {
        const QByteArray bytes = m_device->read(kChunk);
        if (bytes.isEmpty()) {
            break;
        }
        consumed += bytes.size();
        // Counts the bytes read, not those parsed, so all records ended within one chunk report
        // the same value.
        const int permille = int(qMin<qint64>(1000, consumed * 1000 / size));
        const QString text = decoder.decode(bytes);
        for (const QChar c : text) {
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n') {
                    continue;
                }
            }
            if (inQuotes) {
                // The character after a quote decides what the quote meant: a second quote is a
                // literal one, so "a""b" in the file yields a"b. Any other character shows that
                // the field was closed.
                if (quoteSeen) {
                    quoteSeen = false;
                    if (c == '"') {
                        field.append(c);
                        continue;
                    }
                    inQuotes = false;  // the quote closed the field; c is handled below
                } else if (c == '"') {
                    quoteSeen = true;
                    continue;
                } else {
                    // Turns a CR LF inside a quoted field into a single LF.
                    if (c == '\n' && field.endsWith('\r')) {
                        field.chop(1);
                    }
                    field.append(c);
                    if (field.size() > kMaxCellChars) {
                        throw tooLong();
                    }
                    continue;
                }
            }
            if (c == m_delimiter) {
                recordChars += field.size();
                endField();
            } else if (c == '\n' || c == '\r') {
                pendingCr = c == '\r';
                if (!endRecord(permille)) {
                    return false;
                }
            } else if (c == '"' && field.isEmpty() && !fieldQuoted) {
                inQuotes = true;
                fieldQuoted = true;
            } else {
                field.append(c);
                if (field.size() > kMaxCellChars) {
                    throw tooLong();
                }
            }
            // Characters inside quotes skip this check, so a quoted field counts towards the row's
            // limit once it has closed; until then kMaxCellChars bounds it.
            if (recordChars + field.size() > kMaxRowChars) {
                throw tooLong();
            }
        }
    }
    // With quoteSeen set, the input ended right after a closing quote, which is a complete field.
    if (inQuotes && !quoteSeen) {
        throw AppError(
            QStringLiteral("文件格式有误：第%1行的引号没有结束，文件可能不完整。").arg(record));
    }
    // Delivers a last record that has no line break after it. After a final line break nothing is
    // left over, so no extra record arises.
    if (!field.isEmpty() || !row.cells.isEmpty() || fieldQuoted) {
        return endRecord(1000);
    }
    return true;
}

}  // namespace tessaly
