#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace tessaly {

// The output of an export writer. Everything goes to a temporary file beside the target, which
// replaces the target only in commit(): a failed or cancelled export leaves the old file as it
// was. Writes are buffered; every failure throws AppError with a Chinese message.
class ExportFile {
public:
    explicit ExportFile(const QString& path);
    // Without commit() the temporary file is removed.
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    void write(const QByteArray& bytes) {
        m_buffer.append(bytes);
        flushIfFull();
    }
    void write(const char* data, qsizetype size) {
        m_buffer.append(data, size);
        flushIfFull();
    }
    // For writers that append to the buffer themselves; call flushIfFull() now and then.
    QByteArray& buffer() { return m_buffer; }
    void flushIfFull() {
        if (m_buffer.size() >= kBufferSize) {
            flush();
        }
    }
    void commit();

private:
    static constexpr qsizetype kBufferSize = 1 << 20;
    void flush();
    [[noreturn]] void fail(const QString& what);

    QString m_path;
    QSaveFile m_file;
    QByteArray m_buffer;
};

}  // namespace tessaly
