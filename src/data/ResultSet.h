#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace tessaly {

// The rows of a select, held compactly: texts stay UTF-8 in one buffer and are decoded only
// when a cell is read, so a register of 100,000 people costs a fraction of a QVariant grid.
class ResultSet {
public:
    enum class Type : std::uint8_t { Null, Integer, Real, Text, Blob };

    ResultSet() = default;
    explicit ResultSet(QStringList columns);

    const QStringList& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    // Case-insensitive, as column names of the databases are; -1 when absent.
    int columnIndex(const QString& name) const;
    int rowCount() const { return int(m_rowStart.size()); }

    QVariant value(int row, int col) const;
    QString text(int row, int col) const;  // null reads as empty text
    // The stored bytes of a text cell, valid while the set lives; empty for any other cell.
    QByteArrayView utf8(int row, int col) const;
    bool isNull(int row, int col) const;
    Type type(int row, int col) const;
    QVariantList rowValues(int row) const;

    // Building rows cell by cell (used by the backends while fetching).
    void addNull();
    void addInteger(qint64 v);
    void addReal(double v);
    void addText(const char* utf8, int len);
    void addBlob(const char* data, int len);
    void addValue(const QVariant& v);
    void endRow();

    void appendRow(const QVariantList& values);
    // Row row of other, whose columns match these, copied as stored.
    void appendRowFrom(const ResultSet& other, int row);
    void setRow(int row, const QVariantList& values);
    void removeRow(int row);
    void reserve(int rows);
    // Bytes held, for the benchmarks' memory figures.
    std::size_t bytesHeld() const;
    void clear();

private:
    // Eight bytes a value: a text of a register field is far below the 512 MiB the length holds.
    struct Cell {
        std::uint32_t offset;
        std::uint32_t length : 29;
        std::uint32_t kind : 3;
        Type type() const { return Type(kind); }
    };
    void addBytes(Type type, const char* data, int len);
    const Cell& cell(int row, int col) const { return m_cells[m_rowStart[row] + col]; }

    QStringList m_columns;
    std::vector<Cell> m_cells;
    std::vector<std::uint32_t> m_rowStart;
    std::uint32_t m_pendingStart = 0;
    QByteArray m_data;
};

}  // namespace tessaly
