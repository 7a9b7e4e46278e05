#pragma once

#include <QString>

namespace tessaly {

// inittree.ini, read and written key by key: every read asks the file at that moment and every
// write changes one line in place, keeping all other lines, comments and the file's encoding
// (GB18030 as the older program wrote it, or UTF-8 with or without BOM; a new file is UTF-8).
class ConfigIni {
public:
    static constexpr int kMaxValueBytes = 2047;

    explicit ConfigIni(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    // The value cut at 2047 GB18030 bytes, or the default when the key or file is missing.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    bool hasKey(const QString& section, const QString& key) const;
    // Throws AppError naming the file when it cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value) const;

private:
    QString m_path;
};

}  // namespace tessaly
