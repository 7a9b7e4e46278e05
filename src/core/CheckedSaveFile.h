#pragma once

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

namespace tessaly {

// Replaces a file only when its new content is completely on disk: the bytes go to a temporary
// file beside the target, which is renamed over it at commit(). Writes are unbuffered and each
// is checked, because QSaveFile::commit() alone reports success after a failed buffered write
// (a full disk), leaving a cut or empty file. Every failure cancels the write, leaves the target
// as it was and throws AppError with a Chinese message naming the file.
class CheckedSaveFile {
public:
    // Settings files keep the mode of the file they replace; files with residents' data are
    // for their owner only (0600), also when they replace a wider file.
    enum class Access { KeepMode, OwnerOnly };

    // kind names the file in the messages, e.g. "配置文件", "导出文件".
    CheckedSaveFile(const QString& path, const QString& kind, Access access = Access::KeepMode);
    // Without commit() the temporary file is removed and the target is untouched.
    ~CheckedSaveFile() = default;
    CheckedSaveFile(const CheckedSaveFile&) = delete;
    CheckedSaveFile& operator=(const CheckedSaveFile&) = delete;

    void write(QByteArrayView bytes);
    void commit();

    // The whole content in one go.
    static void replace(const QString& path, const QString& kind, QByteArrayView bytes,
                        Access access = Access::KeepMode);

private:
    QString reason() const;
    [[noreturn]] void fail(const QString& action);

    QString m_path;
    QString m_kind;
    QSaveFile m_file;
};

}  // namespace tessaly
