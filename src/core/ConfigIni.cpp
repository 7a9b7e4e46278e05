/*
 * Reads and changes single keys of an INI file while the other lines keep their text. Each call
 * loads the file anew: load() decodes it and splits it into lines, locate() finds the section and
 * key, and writeString() changes or adds a line and saves the whole text in the encoding it was
 * found in. Section and key names match without regard to case, and the first match counts.
 */
#include "core/ConfigIni.h"

#include "core/CheckedSaveFile.h"
#include "core/TextCodec.h"

#include <QFile>
#include <QStringList>
#include <optional>

namespace tessaly {

namespace {

enum class Encoding { Utf8, Utf8Bom, Gb18030 };

struct IniText {
    QStringList lines;
    Encoding encoding = Encoding::Utf8;
    QString newline = QStringLiteral("\r\n");
    bool endsWithNewline = true;
};

std::optional<IniText> load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    IniText ini;
    QString text;
    // The order decides the encoding: a byte order mark, then valid UTF-8, and GB18030 for
    // whatever is left. A file of plain ASCII is valid UTF-8, so Chinese text added to it later is
    // saved as UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (textcodec::isValidUtf8(bytes)) {
        text = QString::fromUtf8(bytes);
    } else {
        ini.encoding = Encoding::Gb18030;
        text = textcodec::fromGb18030(bytes);
    }
    // A single CRLF anywhere makes the whole file CRLF when saved; an empty file keeps the CRLF
    // default.
    if (!text.isEmpty() && !text.contains(QStringLiteral("\r\n"))) {
        ini.newline = QStringLiteral("\n");
    }
    ini.endsWithNewline = text.isEmpty() || text.endsWith('\n');
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ini.lines = text.split('\n');
    // "a=1\n" splits into "a=1" and an empty piece; dropping that piece keeps an added line from
    // landing after a blank one.
    if (ini.endsWithNewline && !ini.lines.isEmpty() && ini.lines.last().isEmpty()) {
        ini.lines.removeLast();
    }
    return ini;
}

std::optional<QString> sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (t.startsWith('[')) {
        const int end = int(t.indexOf(']'));
        // "[ maker ]" gives "maker"; a line without the closing bracket is no header and stays
        // part of the section above it.
        if (end > 0) {
            return t.mid(1, end - 1).trimmed();
        }
    }
    return std::nullopt;
}

// Splits at the first '=', so a value may contain more of them. A line that starts with ';' is a
// comment and does not match. For kind = "SQL" the value is SQL, with one pair of quotes removed;
// value may be null and is left alone when the line does not match.
bool isKeyLine(const QString& line, const QString& key, QString* value) {
    const int eq = int(line.indexOf('='));
    if (eq < 0 || line.trimmed().startsWith(';')) {
        return false;
    }
    if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) {
        return false;
    }
    if (value) {
        QString v = line.mid(eq + 1).trimmed();
        // A lone quote both starts and ends with itself, so the size test keeps it as the value.
        if (v.size() >= 2 &&
            ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\'')))) {
            v = v.mid(1, v.size() - 2);
        }
        *value = v;
    }
    return true;
}

// Index of the key's line, and the end of its section (where a new key goes), or -1.
struct Location {
    int sectionStart = -1;
    // One past the last line of the section that is not blank; both section fields stay -1 when
    // the section is missing.
    int sectionEnd = -1;
    int keyLine = -1;
    QString value;
};

Location locate(const QStringList& lines, const QString& section, const QString& key) {
    Location loc;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i])) {
            // The next header ends the search, so a second section of the same name is not looked
            // at.
            if (inSection) {
                break;
            }
            inSection = name->compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) {
                loc.sectionStart = i;
                loc.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        // Blank lines do not move the end. With "[database]", "kind=SQL", "" and "[maker]" it
        // stays at 2, and a new key goes in before the blank line.
        if (!lines[i].trimmed().isEmpty()) {
            loc.sectionEnd = i + 1;
        }
        // Once a key is found, isKeyLine() is not called again, so a later duplicate cannot
        // overwrite the value.
        if (loc.keyLine < 0 && isKeyLine(lines[i], key, &loc.value)) {
            loc.keyLine = i;
        }
    }
    return loc;
}

}  // namespace

QString ConfigIni::readString(const QString& section, const QString& key,
                              const QString& defaultValue) const {
    const auto ini = load(m_path);
    if (!ini) {
        return defaultValue;
    }
    const Location loc = locate(ini->lines, section, key);
    // The default stands in for a missing key only; a key with nothing after '=' gives an empty
    // text.
    if (loc.keyLine < 0) {
        return defaultValue;
    }
    return textcodec::cutToGbBytes(loc.value, kMaxValueBytes);
}

bool ConfigIni::hasKey(const QString& section, const QString& key) const {
    const auto ini = load(m_path);
    return ini && locate(ini->lines, section, key).keyLine >= 0;
}

void ConfigIni::writeString(const QString& section, const QString& key,
                            const QString& value) const {
    IniText ini = load(m_path).value_or(IniText{});
    QString line = key + '=' + value;
    // A line break inside the value would start a new line, which could read as another key or a
    // header.
    line.replace('\r', ' ').replace('\n', ' ');
    const Location loc = locate(ini.lines, section, key);
    if (loc.keyLine >= 0) {
        ini.lines[loc.keyLine] = line;
    } else if (loc.sectionStart >= 0) {
        ini.lines.insert(loc.sectionEnd, line);
    } else {
        ini.lines << QStringLiteral("[%1]").arg(section) << line;
    }
    QString text = ini.lines.join(ini.newline);
    text += ini.newline;
    QByteArray bytes;
    switch (ini.encoding) {
        case Encoding::Utf8Bom:
            bytes = "\xEF\xBB\xBF" + text.toUtf8();
            break;
        case Encoding::Utf8:
            bytes = text.toUtf8();
            break;
        case Encoding::Gb18030:
            bytes = textcodec::toGb18030(text);
            break;
    }
    // Uses the default access, which keeps the mode of the file being replaced;
    // AppSettings::storePrivately() relies on that.
    CheckedSaveFile::replace(m_path, QStringLiteral("配置文件"), bytes);
}

}  // namespace tessaly
