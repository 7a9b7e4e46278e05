#pragma once

#include "io/MergeFill.h"
#include "io/SpreadsheetNumber.h"
#include "io/SpreadsheetReader.h"

#include <QHash>
#include <memory>
#include <vector>

class QIODevice;

namespace tessaly {

// Excel 2007 and later workbooks (.xlsx): the zip container through minizip, each part
// streamed through QXmlStreamReader. The sheets are streamed row by row; only the shared
// strings are kept, packed into one buffer.
class XlsxReader : public SpreadsheetReader {
public:
    // device: open for reading and seekable.
    explicit XlsxReader(std::unique_ptr<QIODevice> device);
    ~XlsxReader() override;
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    QStringList sheetNames() const override { return m_sheetNames; }
    bool readRows(int sheet, const RowSink& sink) override;

    // Beyond these a workbook is refused rather than filling the memory: the shared strings
    // take at most 128 MB of text and 32 MB of offsets, a million-row register about half.
    static constexpr qint64 kMaxSharedChars = 64 * 1024 * 1024;
    static constexpr qint64 kMaxSharedStrings = 8 * 1024 * 1024;
    static constexpr int kMaxCellChars = 1 << 20;
    static constexpr int kMaxColumns = 16384;

private:
    class Zip;
    class Part;
    QList<MergeFill::Range> readMerges(const QString& part);

    void readRelationships(const QString& part, QHash<QString, QString>* targets,
                           QHash<QString, QString>* types);
    void readWorkbook(const QString& part);
    void readStyles(const QString& part);
    void readSharedStrings();
    QString sharedString(qint64 index) const;

    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<Zip> m_zip;
    QStringList m_sheetNames;
    QStringList m_sheetParts;
    QString m_sharedStringsPart;
    bool m_sharedStringsRead = false;
    bool m_date1904 = false;
    std::vector<SpreadsheetNumber::Format> m_xfFormats;
    // All shared strings back to back; string i spans [m_sharedStart[i], m_sharedStart[i+1]).
    QString m_sharedPool;
    std::vector<quint32> m_sharedStart;
    // Each sheet's merged ranges, once found: the preview and the import share them.
    QHash<int, QList<MergeFill::Range>> m_merges;
};

}  // namespace tessaly
