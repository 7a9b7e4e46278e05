/*
 * Keeps rows as small cell records pointing into one byte buffer and turns bytes into values on
 * reading. Every add function ends in addBytes, which pushes a cell and appends its bytes; endRow
 * then records where the row's cells begin, and only from that moment does rowCount include it.
 * Readers find a cell by adding the column to the row's start, so row and column must be in range.
 * Replacing or removing a row changes these starts alone.
 */
#include "data/ResultSet.h"

#include <QStringDecoder>
#include <cstring>

namespace tessaly {

namespace {

// Stored text is read as it is: QString::fromUtf8 would drop a leading U+FEFF as a byte-order
// mark, and the value could no longer be matched by what the clerk sees.
QString storedText(const char* utf8, qsizetype length) {
    if (length < 3 || std::memcmp(utf8, "\xEF\xBB\xBF", 3) != 0) {
        return QString::fromUtf8(utf8, length);
    }
    // ConvertInitialBom keeps the mark as a character: the bytes EF BB BF 41 give U+FEFF followed
    // by A, two characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8, length));
}

}  // namespace

ResultSet::ResultSet(QStringList columns) : m_columns(std::move(columns)) {}

int ResultSet::columnIndex(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QVariant ResultSet::value(int row, int col) const {
    const Cell& c = cell(row, col);
    const char* p = m_data.constData() + c.offset;
    switch (c.type()) {
        case Type::Null:
            return {};
        case Type::Integer: {
            qint64 v;
            // Copied rather than read through a cast pointer because numbers are not aligned in
            // the buffer: after a three-byte text the next integer starts at offset 3.
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case Type::Real: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case Type::Text:
            return storedText(p, c.length);
        case Type::Blob:
            return QByteArray(p, c.length);
    }
    return {};
}

QString ResultSet::text(int row, int col) const {
    const Cell& c = cell(row, col);
    if (c.type() == Type::Text) {
        return storedText(m_data.constData() + c.offset, c.length);
    }
    return value(row, col).toString();
}

// The view points into m_data without a copy, so adding cells or clearing the set can invalidate
// it. An empty text has size zero too; type() tells it from a null.
QByteArrayView ResultSet::utf8(int row, int col) const {
    const Cell& c = cell(row, col);
    if (c.type() != Type::Text) {
        return {};
    }
    return QByteArrayView(m_data.constData() + c.offset, c.length);
}

bool ResultSet::isNull(int row, int col) const {
    return cell(row, col).type() == Type::Null;
}

ResultSet::Type ResultSet::type(int row, int col) const {
    return cell(row, col).type();
}

QVariantList ResultSet::rowValues(int row) const {
    QVariantList out;
    out.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c) {
        out << value(row, c);
    }
    return out;
}

void ResultSet::addBytes(Type type, const char* data, int len) {
    // With three columns and a pending row starting at cell 6, cells 6 to 8 are taken and a fourth
    // finds the size at 9.
    if (m_cells.size() == m_pendingStart + std::size_t(columnCount())) {
        return;  // surplus cells are dropped rather than shifting the next row
    }
    // The offset is the buffer's size before the append, so the cell has to be pushed first. Nulls
    // and empty texts get a cell but no bytes.
    m_cells.push_back({std::uint32_t(m_data.size()), std::uint32_t(len), std::uint32_t(type)});
    if (len > 0) {
        m_data.append(data, len);
    }
}

void ResultSet::addNull() {
    addBytes(Type::Null, nullptr, 0);
}

void ResultSet::addInteger(qint64 v) {
    addBytes(Type::Integer, reinterpret_cast<const char*>(&v), sizeof v);
}

void ResultSet::addReal(double v) {
    addBytes(Type::Real, reinterpret_cast<const char*>(&v), sizeof v);
}

void ResultSet::addText(const char* utf8, int len) {
    addBytes(Type::Text, utf8, len);
}

void ResultSet::addBlob(const char* data, int len) {
    addBytes(Type::Blob, data, len);
}

void ResultSet::addValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        addNull();
        return;
    }
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            addInteger(v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            addReal(v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            addBlob(b.constData(), int(b.size()));
            break;
        }
        default: {
            const QByteArray u = v.toString().toUtf8();
            addText(u.constData(), int(u.size()));
        }
    }
}

// Missing cells become nulls, so each row holds exactly columnCount() cells, as cell() assumes.
void ResultSet::endRow() {
    while (m_cells.size() < m_pendingStart + std::size_t(columnCount())) {
        addNull();
    }
    m_rowStart.push_back(m_pendingStart);
    m_pendingStart = std::uint32_t(m_cells.size());
}

void ResultSet::appendRow(const QVariantList& values) {
    for (const QVariant& v : values) {
        addValue(v);
    }
    endRow();
}

void ResultSet::appendRowFrom(const ResultSet& other, int row) {
    for (int c = 0; c < columnCount(); ++c) {
        const Cell& from = other.cell(row, c);
        addBytes(from.type(), other.m_data.constData() + from.offset, int(from.length));
    }
    endRow();
}

void ResultSet::setRow(int row, const QVariantList& values) {
    // New cells go to the end; the row points at them. The old bytes stay until clear().
    appendRow(values);
    // With three columns and starts 0, 3, 6, replacing row 1 appends start 9, copies it into slot
    // 1 and pops it: 0, 9, 6.
    m_rowStart[row] = m_rowStart.back();
    m_rowStart.pop_back();
}

void ResultSet::removeRow(int row) {
    m_rowStart.erase(m_rowStart.begin() + row);
}

void ResultSet::reserve(int rows) {
    m_rowStart.reserve(rows);
    m_cells.reserve(std::size_t(rows) * columnCount());
}

std::size_t ResultSet::bytesHeld() const {
    return m_cells.capacity() * sizeof(Cell) + m_rowStart.capacity() * sizeof(std::uint32_t) +
           std::size_t(m_data.capacity());
}

void ResultSet::clear() {
    m_cells.clear();
    m_rowStart.clear();
    // Must return to zero with the cells, or addBytes and endRow would count from a position that
    // is gone.
    m_pendingStart = 0;
    m_data.clear();
}

}  // namespace tessaly
