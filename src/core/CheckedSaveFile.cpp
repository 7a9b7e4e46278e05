/*
 * Carries new content to its target through QSaveFile, testing the outcome of each step. The
 * constructor refuses a read-only target and opens the temporary file, write() passes on the
 * bytes, and commit() puts the result in place; replace() runs the three in that order. Once the
 * file is being opened, failures go through fail(), which cancels the save and throws.
 */
#include "core/CheckedSaveFile.h"

#include "core/Errors.h"
#include "core/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>

namespace tessaly {

CheckedSaveFile::CheckedSaveFile(const QString& path, const QString& kind, Access access)
    : m_path(path), m_kind(kind), m_file(path) {
    const QFileInfo info(path);
    // A file without its owner's write bit is read-only, also for an administrator.
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
        throw AppError(QStringLiteral("无法保存%1“%2”：文件是只读的。")
                           .arg(m_kind, QDir::toNativeSeparators(m_path)));
    }
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (!(access == Access::OwnerOnly ? privatefiles::open(m_file, mode) : m_file.open(mode))) {
        fail(QStringLiteral("无法创建"));
    }
}

void CheckedSaveFile::write(QByteArrayView bytes) {
    // A write to a nearly full disk may take only part of the bytes without reporting an error;
    // the next one then reports it.
    while (!bytes.isEmpty()) {
        const qint64 n = m_file.write(bytes.data(), bytes.size());
        // Zero bytes taken counts as a failure too, otherwise the loop could run forever.
        if (n <= 0 || m_file.error() != QFileDevice::NoError) {
            fail(QStringLiteral("无法保存"));
        }
        // After a short write only the rest is offered again: of 10 bytes with 4 taken, the last 6
        // remain.
        bytes = bytes.sliced(n);
    }
}

void CheckedSaveFile::commit() {
    // The order matters: an error found by flush() or error() stops the chain before commit() can
    // rename the file over the target.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError || !m_file.commit()) {
        fail(QStringLiteral("无法保存"));
    }
}

void CheckedSaveFile::replace(const QString& path, const QString& kind, QByteArrayView bytes,
                              Access access) {
    CheckedSaveFile file(path, kind, access);
    file.write(bytes);
    file.commit();
}

QString CheckedSaveFile::reason() const {
    switch (m_file.error()) {
        case QFileDevice::ResourceError:
            return QStringLiteral("磁盘空间不足");
        case QFileDevice::PermissionsError:
            return QStringLiteral("没有写入权限");
        default:
            break;
    }
    // Other error codes say little to a clerk, so the folder is examined for a plainer cause
    // before the system's own text is used.
    const QFileInfo folder(QFileInfo(m_path).absolutePath());
    if (!folder.isDir()) {
        return QStringLiteral("所在的文件夹不存在");
    }
    if (!folder.isWritable()) {
        return QStringLiteral("没有写入权限");
    }
    return QStringLiteral("写入失败（%1）").arg(m_file.errorString());
}

void CheckedSaveFile::fail(const QString& action) {
    // Taken before cancelWriting(), which sets an error of its own and would hide the real cause.
    const QString why = reason();
    m_file.cancelWriting();
    QString message =
        QStringLiteral("%1%2“%3”：%4。").arg(action, m_kind, QDir::toNativeSeparators(m_path), why);
    if (QFileInfo::exists(m_path)) {
        message += QStringLiteral("原有的文件没有改动。");
    }
    throw AppError(message);
}

}  // namespace tessaly
