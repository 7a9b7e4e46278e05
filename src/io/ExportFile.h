#pragma once

#include "core/CheckedSaveFile.h"

#include <QByteArray>
#include <QString>

namespace tessaly {

// The output of an export writer: a buffer in front of a CheckedSaveFile, so the target is
// replaced only in commit() and a failed or cancelled export leaves the old file as it was.
// Every failure throws AppError with a Chinese message.
class ExportFile {
public:
    explicit ExportFile(const QString& path);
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

    CheckedSaveFile m_file;
    QByteArray m_buffer;
};

}  // namespace tessaly
