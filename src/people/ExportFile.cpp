#include "people/ExportFile.h"

#include "app/Errors.h"

#include <QDir>

namespace tessaly {

ExportFile::ExportFile(const QString& path) : m_path(path), m_file(path) {
    if (!m_file.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("无法创建导出文件"));
    }
    m_buffer.reserve(kBufferSize + 64 * 1024);
}

ExportFile::~ExportFile() = default;

void ExportFile::flush() {
    if (m_buffer.isEmpty()) {
        return;
    }
    if (m_file.write(m_buffer) != m_buffer.size()) {
        fail(QStringLiteral("写入导出文件失败"));
    }
    m_buffer.clear();
}

void ExportFile::commit() {
    flush();
    // Renames the temporary file over the target; fails when the target is in use elsewhere.
    if (!m_file.commit()) {
        fail(QStringLiteral("无法保存导出文件"));
    }
}

void ExportFile::fail(const QString& what) {
    // QSaveFile's destructor removes the temporary file.
    const QString detail = m_file.errorString();
    throw AppError(
        QStringLiteral("%1：%2\n%3").arg(what, QDir::toNativeSeparators(m_path), detail));
}

}  // namespace tessaly
