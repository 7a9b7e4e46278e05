/*
 * Moves the buffer into the save file; commit flushes first, so the last buffered bytes are in
 * before the target is replaced.
 */
#include "io/ExportFile.h"

namespace tessaly {

ExportFile::ExportFile(const QString& path)
    : m_file(path, QStringLiteral("导出文件"), CheckedSaveFile::Access::OwnerOnly) {
    m_buffer.reserve(kBufferSize + 64 * 1024);
}

void ExportFile::flush() {
    m_file.write(m_buffer);
    m_buffer.clear();
}

void ExportFile::commit() {
    flush();
    m_file.commit();
}

}  // namespace tessaly
