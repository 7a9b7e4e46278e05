/*
 * Streams the rows of an .xlsx workbook, a zip of XML parts, from a QIODevice without unpacking a
 * whole sheet into memory. The constructor follows the relationships to the workbook part and
 * collects the sheets, the date system and the number formats. readRows() then loads the shared
 * strings on first use, scans the sheet's bytes for merged ranges and parses the same part again
 * from its start, passing finished rows to the sink. Zip keeps one entry open at a time and a Part
 * is a parser on top of it, so one part must be finished before the next is opened. Malformed
 * input ends in an AppError.
 */
#include "io/XlsxReader.h"

#include "core/Errors.h"

#include <minizip/unzip.h>
#include <QIODevice>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace tessaly {

namespace {

// QXmlStreamReader parses larger pieces noticeably faster.
constexpr int kChunk = 1 << 18;
// The most XML one token may take: a cell of the longest text, written as character references
// of up to eight bytes each, and a chunk of what follows it.
constexpr qint64 kMaxTokenBytes = qint64(XlsxReader::kMaxCellChars) * 8 + kChunk;

AppError damaged(const QString& detail = {}) {
    return AppError(QStringLiteral("工作簿已损坏或不完整，无法读取") +
                    (detail.isEmpty() ? QStringLiteral("。") : QStringLiteral("：") + detail));
}

// --- minizip reading from a QIODevice, so that files and memory are read alike ---

voidpf ZCALLBACK openDevice(voidpf opaque, const void*, int) {
    // The device passed as opaque doubles as the stream handle that minizip gives back to the
    // other callbacks; the path is ignored.
    return opaque;
}

uLong ZCALLBACK readDevice(voidpf, voidpf stream, void* buf, uLong size) {
    const qint64 n = static_cast<QIODevice*>(stream)->read(static_cast<char*>(buf), qint64(size));
    // A device error becomes a count of 0, which minizip sees as a short read.
    return n < 0 ? 0 : uLong(n);
}

uLong ZCALLBACK writeDevice(voidpf, voidpf, const void*, uLong) {
    // The archive is only read; this fills the slot in minizip's table and reports that nothing
    // was written.
    return 0;
}

ZPOS64_T ZCALLBACK tellDevice(voidpf, voidpf stream) {
    return ZPOS64_T(static_cast<QIODevice*>(stream)->pos());
}

long ZCALLBACK seekDevice(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* device = static_cast<QIODevice*>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        base = device->pos();
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        base = device->size();
    }
    const qint64 target = base + qint64(offset);
    // A target past the end is refused here because a QFile would accept the seek and fail only at
    // a later read.
    if (target < 0 || target > device->size()) {
        return -1;
    }
    return device->seek(target) ? 0 : -1;
}

int ZCALLBACK closeDevice(voidpf, voidpf) {
    // Nothing is closed here, since the device belongs to the XlsxReader and stays open until that
    // is destroyed.
    return 0;
}

int ZCALLBACK errorDevice(voidpf, voidpf) {
    return 0;
}

// "A1" -> column 0; -1 when the reference has no letters.
int columnOf(QStringView ref) {
    // Base 26 with digits 1 to 26: "AB12" gives 1 * 26 + 2 = 28, so column 27, and the digits end
    // the loop.
    int column = 0;
    int letters = 0;
    for (const QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z') {
            column = column * 26 + (u - 'A' + 1);
        } else if (u >= 'a' && u <= 'z') {
            column = column * 26 + (u - 'a' + 1);
        } else {
            break;
        }
        // Stopping at the fifth letter keeps the number from overflowing on a long run of letters.
        // The value returned is one that both callers turn down as out of range.
        if (++letters > 4) {
            return XlsxReader::kMaxColumns;  // far beyond the last column
        }
    }
    return letters ? column - 1 : -1;
}

// OOXML writes characters that XML cannot carry as _xHHHH_.
QString unescapeOoxml(QString text) {
    if (!text.contains(QLatin1String("_x"))) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // An escape takes seven characters, so i + 6 must still be inside the text. Anything that
        // only resembles one is copied unchanged.
        if (text.at(i) == '_' && i + 6 < text.size() && text.at(i + 1) == 'x' &&
            text.at(i + 6) == '_') {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                // Together with the loop's own step this skips all seven characters, so the result
                // is not decoded a second time: "_x005F_x000D_" becomes the literal "_x000D_".
                i += 6;
                continue;
            }
        }
        out.append(text.at(i));
    }
    return out;
}

// Compares local names, so a namespace prefix makes no difference. The view borrows from the
// attributes and must not outlive them; attribute() returns a copy instead.
QStringView attributeView(const QXmlStreamAttributes& attributes, QLatin1String name) {
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.name() == name) {
            return a.value();
        }
    }
    return {};
}

QString attribute(const QXmlStreamAttributes& attributes, QLatin1String name) {
    return attributeView(attributes, name).toString();
}

// The cell types of <c t="...">.
enum class CellType { Number, Shared, Inline, Formula, Error, Boolean, Date };

CellType cellType(QStringView t) {
    if (t.isEmpty() || t == QLatin1String("n")) {
        return CellType::Number;
    }
    if (t == QLatin1String("s")) {
        return CellType::Shared;
    }
    if (t == QLatin1String("inlineStr")) {
        return CellType::Inline;
    }
    if (t == QLatin1String("str")) {
        return CellType::Formula;
    }
    if (t == QLatin1String("b")) {
        return CellType::Boolean;
    }
    if (t == QLatin1String("d")) {
        return CellType::Date;
    }
    return CellType::Error;  // "e", and anything else shown as it is
}

// A part name relative to the folder of the part that refers to it, as zip entries spell it.
QString resolvePart(const QString& fromPart, const QString& target) {
    // From "xl/workbook.xml" the target "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml", while "/xl/styles.xml" counts from the root and just loses its
    // slash. A ".." that would climb above the root is dropped.
    QString path;
    if (target.startsWith('/')) {
        path = target.mid(1);
    } else {
        const int slash = int(fromPart.lastIndexOf('/'));
        path = (slash >= 0 ? fromPart.left(slash + 1) : QString()) + target;
    }
    QStringList out;
    for (const QString& segment : path.split('/', Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("..")) {
            if (!out.isEmpty()) {
                out.removeLast();
            }
        } else if (segment != QLatin1String(".")) {
            out << segment;
        }
    }
    return out.join('/');
}

QString relsPartOf(const QString& part) {
    // "xl/workbook.xml" becomes "xl/_rels/workbook.xml.rels". Without a slash the index is -1, so
    // the folder is empty and the whole name is kept.
    const int slash = int(part.lastIndexOf('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

}  // namespace

// The zip container and one entry of it at a time, streamed in chunks.
class XlsxReader::Zip {
public:
    // The device must outlive the Zip, which reads from it until it is destroyed. minizip copies
    // the callback table, so a local one will do.
    explicit Zip(QIODevice* device) {
        zlib_filefunc64_def io{};
        io.zopen64_file = openDevice;
        io.zread_file = readDevice;
        io.zwrite_file = writeDevice;
        io.ztell64_file = tellDevice;
        io.zseek64_file = seekDevice;
        io.zclose_file = closeDevice;
        io.zerror_file = errorDevice;
        io.opaque = device;
        m_unz = unzOpen2_64("", &io);
        if (!m_unz) {
            throw AppError(
                QStringLiteral("文件不是有效的Excel工作簿（.xlsx），或文件不完整、已损坏。"));
        }
    }
    ~Zip() {
        closeEntry();
        unzClose(m_unz);
    }

    bool has(const QString& name) {
        // The 2 makes minizip ignore case in the name. A successful search also makes the entry
        // the current one, which openEntry() relies on.
        return unzLocateFile(m_unz, name.toUtf8().constData(), 2) == UNZ_OK;
    }

    // Opens an entry; false when there is none of that name.
    bool openEntry(const QString& name) {
        // minizip reads one entry at a time per archive, so whatever was open before is closed,
        // even if the new name is then not found.
        closeEntry();
        if (!has(name)) {
            return false;
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_unz, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            throw damaged();
        }
        // Bit 0 of the flags marks an encrypted entry. It is tested before opening so that the
        // user hears about the password and not about damage.
        if (info.flag & 1) {
            throw AppError(QStringLiteral("工作簿设有密码保护，请先在Excel中取消密码再导入。"));
        }
        if (unzOpenCurrentFile(m_unz) != UNZ_OK) {
            throw damaged(QStringLiteral("无法解压“%1”").arg(name));
        }
        m_open = true;
        m_name = name;
        // The size the archive declares. It serves only to show progress, so a wrong one does not
        // affect what is read.
        m_size = qint64(info.uncompressed_size);
        m_read = 0;
        return true;
    }

    // Next chunk of the open entry; empty at its end. A failed check of the data throws.
    QByteArray read() {
        QByteArray chunk(kChunk, Qt::Uninitialized);
        const int n = unzReadCurrentFile(m_unz, chunk.data(), kChunk);
        if (n < 0) {
            throw damaged(QStringLiteral("“%1”的数据有误").arg(m_name));
        }
        if (n == 0) {
            // Cleared before the close, so that closeEntry() does not close the entry again when
            // the check below throws.
            m_open = false;
            // minizip compares the checksum when an entry that was read to its end is closed, so a
            // mismatch shows up only here.
            if (unzCloseCurrentFile(m_unz) != UNZ_OK) {
                throw damaged(QStringLiteral("“%1”的校验不符").arg(m_name));
            }
            return {};
        }
        m_read += n;
        chunk.resize(n);
        return chunk;
    }

    int permille() const {
        // 250,000 bytes read of 1,000,000 give 250. The cap covers entries that hold more than
        // they declare.
        return m_size > 0 ? int(qMin<qint64>(1000, m_read * 1000 / m_size)) : 0;
    }

    // May be called at any time, also with nothing open. The result of the close is ignored,
    // because an entry given up halfway has no checksum to compare.
    void closeEntry() {
        if (m_open) {
            unzCloseCurrentFile(m_unz);
            m_open = false;
        }
    }

private:
    unzFile m_unz = nullptr;
    bool m_open = false;
    QString m_name;
    qint64 m_size = 0;
    qint64 m_read = 0;
};

// One XML part, parsed as its chunks come out of the zip.
class XlsxReader::Part {
public:
    // Opening a Part closes the entry of any other one, and Parts share the Zip's position, so two
    // must never be read in turns.
    Part(Zip& zip, const QString& name) : m_zip(zip), m_name(name) {
        m_exists = zip.openEntry(name);
    }
    ~Part() { m_zip.closeEntry(); }
    // A copy would share the Zip's open entry and close it while the other still reads from it.
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    bool exists() const { return m_exists; }
    QXmlStreamReader& xml() { return m_xml; }
    int permille() const { return m_zip.permille(); }

    // The next token; EndDocument at the end of the part.
    QXmlStreamReader::TokenType next() {
        while (true) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token != QXmlStreamReader::Invalid) {
                m_pendingBytes = 0;
                return token;
            }
            // A premature end is how QXmlStreamReader asks for more data; after addData() it
            // carries on where it stopped. Other errors mean that the XML itself is bad.
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
                throw damaged(
                    QStringLiteral("“%1”不是有效的XML（%2）").arg(m_name, m_xml.errorString()));
            }
            // The zip entry is used up and the parser still wants more, so the XML breaks off.
            // Without this flag the closed entry would be read again.
            if (m_eof) {
                throw damaged(QStringLiteral("“%1”不完整").arg(m_name));
            }
            const QByteArray chunk = m_zip.read();
            if (chunk.isEmpty()) {
                m_eof = true;
            } else {
                // QXmlStreamReader hands out a text only when it has seen all of it: without
                // this bound one huge cell would be buffered whole before its length is known.
                m_pendingBytes += chunk.size();
                if (m_pendingBytes > kMaxTokenBytes) {
                    throw damaged(QStringLiteral("单元格内容过长"));
                }
                m_xml.addData(chunk);
            }
        }
    }

    // Adds the current text to a cell's, which may not grow past limit characters.
    void appendText(QString& out, int limit) {
        // One text may arrive as several tokens, for example around a CDATA section, so the limit
        // is applied to the sum and not to each piece.
        out += m_xml.text();
        if (out.size() > limit) {
            throw damaged(QStringLiteral("单元格内容过长"));
        }
    }

    // The text of the current element up to its end (nested elements' text included).
    QString text(int limit = kMaxCellChars) {
        QString out;
        // The caller has already taken the start tag, hence 1. The loop also consumes the matching
        // end tag, so readRows() never sees the end of a <v> or <f>.
        int depth = 1;
        while (depth > 0) {
            switch (next()) {
                case QXmlStreamReader::StartElement:
                    ++depth;
                    break;
                case QXmlStreamReader::EndElement:
                    --depth;
                    break;
                case QXmlStreamReader::Characters:
                    appendText(out, limit);
                    break;
                case QXmlStreamReader::EndDocument:
                    throw damaged(QStringLiteral("“%1”不完整").arg(m_name));
                default:
                    break;
            }
        }
        return out;
    }

    // The text of a string item (<si> or <is>): its <t> elements, without phonetic runs.
    QString stringItem() {
        QString out;
        int depth = 1;
        int skipDepth = 0;  // inside <rPh>, the phonetic reading
        bool inT = false;
        while (depth > 0) {
            switch (next()) {
                case QXmlStreamReader::StartElement: {
                    ++depth;
                    const QStringView name = m_xml.name();
                    if (name == QLatin1String("rPh")) {
                        // Remembers the depth of the outermost <rPh>. In <si><rPh><t> it is set to
                        // 2; </t> closes depth 3 and leaves it alone, and </rPh> closes depth 2
                        // and clears it.
                        skipDepth = skipDepth ? skipDepth : depth;
                    } else if (name == QLatin1String("t")) {
                        inT = true;
                    }
                    break;
                }
                case QXmlStreamReader::EndElement:
                    if (skipDepth == depth) {
                        skipDepth = 0;
                    }
                    if (m_xml.name() == QLatin1String("t")) {
                        inT = false;
                    }
                    --depth;
                    break;
                case QXmlStreamReader::Characters:
                    if (inT && !skipDepth) {
                        appendText(out, kMaxCellChars);
                    }
                    break;
                case QXmlStreamReader::EndDocument:
                    throw damaged(QStringLiteral("“%1”不完整").arg(m_name));
                default:
                    break;
            }
        }
        // Done on the joined text, so that an escape split between two tokens is still recognised.
        return unescapeOoxml(out);
    }

private:
    Zip& m_zip;
    QString m_name;
    QXmlStreamReader m_xml;
    bool m_exists = false;
    bool m_eof = false;
    qint64 m_pendingBytes = 0;  // fed since the last token came out
};

// Takes over a device that is already open for reading. Once it returns, the sheets and formats
// are known, but no cell or shared string has been read.
XlsxReader::XlsxReader(std::unique_ptr<QIODevice> device) : m_device(std::move(device)) {
    if (!m_device || !m_device->isOpen() || !m_device->isReadable()) {
        throw AppError(QStringLiteral("无法读取文件。"));
    }
    if (m_device->size() == 0) {
        throw AppError(QStringLiteral("文件是空的，没有可导入的数据。"));
    }
    m_zip = std::make_unique<Zip>(m_device.get());

    QHash<QString, QString> targets;
    QHash<QString, QString> types;
    readRelationships(QStringLiteral("_rels/.rels"), &targets, &types);
    QString workbook = QStringLiteral("xl/workbook.xml");
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        // Only the end of the type is compared, because the strict and transitional variants of
        // the format use different URI prefixes. Without such a relationship the usual part name
        // is tried.
        if (it.value().endsWith(QLatin1String("/officeDocument"))) {
            workbook = resolvePart(QString(), targets.value(it.key()));
        }
    }
    if (!m_zip->has(workbook)) {
        throw AppError(
            QStringLiteral("文件中没有Excel工作簿（.xlsx）的数据，可能已损坏或不是Excel文件。"));
    }
    readWorkbook(workbook);
}

// Defined here because destroying the pointer to Zip needs the complete class, which exists only
// in this source.
XlsxReader::~XlsxReader() = default;

void XlsxReader::readRelationships(const QString& part, QHash<QString, QString>* targets,
                                   QHash<QString, QString>* types) {
    Part xml(*m_zip, part);
    // A missing part is no error: the maps stay as they were and the callers go on with their
    // defaults.
    if (!xml.exists()) {
        return;
    }
    QXmlStreamReader::TokenType token;
    while ((token = xml.next()) != QXmlStreamReader::EndDocument) {
        if (token == QXmlStreamReader::StartElement &&
            xml.xml().name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = xml.xml().attributes();
            const QString id = attribute(a, QLatin1String("Id"));
            // External targets lie outside the archive and cannot be opened as parts of it.
            if (attribute(a, QLatin1String("TargetMode")) == QLatin1String("External")) {
                continue;
            }
            targets->insert(id, attribute(a, QLatin1String("Target")));
            types->insert(id, attribute(a, QLatin1String("Type")));
        }
    }
}

void XlsxReader::readWorkbook(const QString& part) {
    QHash<QString, QString> targets;
    QHash<QString, QString> types;
    readRelationships(relsPartOf(part), &targets, &types);
    QString styles;
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        if (it.value().endsWith(QLatin1String("/sharedStrings"))) {
            m_sharedStringsPart = resolvePart(part, targets.value(it.key()));
        } else if (it.value().endsWith(QLatin1String("/styles"))) {
            styles = resolvePart(part, targets.value(it.key()));
        }
    }
    {
        // The enclosing block ends this Part before readStyles() opens its own; both use the Zip's
        // single open entry.
        Part xml(*m_zip, part);
        QXmlStreamReader::TokenType token;
        while ((token = xml.next()) != QXmlStreamReader::EndDocument) {
            if (token != QXmlStreamReader::StartElement) {
                continue;
            }
            const QStringView name = xml.xml().name();
            const QXmlStreamAttributes a = xml.xml().attributes();
            if (name == QLatin1String("workbookPr")) {
                const QString v = attribute(a, QLatin1String("date1904"));
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (name == QLatin1String("sheet")) {
                // The relationship id is the attribute "id" of the relationships namespace.
                QString id;
                for (const QXmlStreamAttribute& at : a) {
                    // An attribute without a prefix has no namespace, so a plain "id" is passed
                    // over and only one like "r:id" counts.
                    if (at.name() == QLatin1String("id") && !at.namespaceUri().isEmpty()) {
                        id = at.value().toString();
                    }
                }
                // Also skips a sheet whose id is missing or unknown, since the lookup then gives
                // an empty type.
                if (!types.value(id).endsWith(QLatin1String("/worksheet"))) {
                    continue;  // chart and dialog sheets hold no cells
                }
                // Names and parts are appended together, so one index serves both lists;
                // readRows() depends on that.
                m_sheetNames << attribute(a, QLatin1String("name"));
                m_sheetParts << resolvePart(part, targets.value(id));
            }
        }
    }
    if (!styles.isEmpty()) {
        readStyles(styles);
    }
}

void XlsxReader::readStyles(const QString& part) {
    Part xml(*m_zip, part);
    if (!xml.exists()) {
        return;
    }
    QHash<int, SpreadsheetNumber::Format> custom;
    bool inCellXfs = false;
    QXmlStreamReader::TokenType token;
    while ((token = xml.next()) != QXmlStreamReader::EndDocument) {
        const QStringView name = xml.xml().name();
        // <cellStyleXfs> holds <xf> elements as well, but a cell's style number counts only those
        // in <cellXfs>. The flag keeps the others from shifting the indexes.
        if (token == QXmlStreamReader::EndElement && name == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes a = xml.xml().attributes();
        if (name == QLatin1String("numFmt")) {
            // Custom formats come before <cellXfs> in the part, so they are all known by the time
            // the <xf> elements refer to them.
            custom.insert(attribute(a, QLatin1String("numFmtId")).toInt(),
                          SpreadsheetNumber::classify(attribute(a, QLatin1String("formatCode"))));
        } else if (name == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (inCellXfs && name == QLatin1String("xf")) {
            if (m_xfFormats.size() >= 65536) {
                throw damaged(QStringLiteral("单元格格式过多"));
            }
            const int id = attribute(a, QLatin1String("numFmtId")).toInt();
            // A format defined in the workbook takes precedence over the built-in one of the same
            // id. A missing id reads as 0.
            m_xfFormats.push_back(custom.contains(id) ? custom.value(id)
                                                      : SpreadsheetNumber::builtin(id));
        }
    }
}

void XlsxReader::readSharedStrings() {
    m_sharedStringsRead = true;
    m_sharedPool.clear();
    m_sharedStart.clear();
    if (m_sharedStringsPart.isEmpty()) {
        return;
    }
    Part xml(*m_zip, m_sharedStringsPart);
    if (!xml.exists()) {
        return;
    }
    // The strings lie end to end in one pool, and the list holds one offset more than there are
    // strings: "ab", "" and "cde" give the pool "abcde" and the offsets 0, 2, 2, 5. Without the
    // part the list stays empty and sharedString() rejects any index.
    m_sharedStart.push_back(0);
    QXmlStreamReader::TokenType token;
    while ((token = xml.next()) != QXmlStreamReader::EndDocument) {
        if (token == QXmlStreamReader::StartElement && xml.xml().name() == QLatin1String("si")) {
            m_sharedPool += xml.stringItem();
            if (m_sharedPool.size() > kMaxSharedChars ||
                qint64(m_sharedStart.size()) > kMaxSharedStrings) {
                throw AppError(QStringLiteral("工作簿过大，无法导入，请分成几个文件。"));
            }
            // Offsets are 32 bits wide, so kMaxSharedChars must stay within that range.
            m_sharedStart.push_back(quint32(m_sharedPool.size()));
        }
    }
}

QList<MergeFill::Range> XlsxReader::readMerges(const QString& part) {
    // The ranges follow the cells, at the end of the part; a plain scan of the bytes finds
    // them before the rows are streamed. No "<" can occur in the cells' text unescaped.
    constexpr int kMaxMerges = 1 << 16;
    static const QRegularExpression refPattern(
        QStringLiteral("^[^>]*\\sref\\s*=\\s*[\"']([A-Za-z]+)([0-9]+):([A-Za-z]+)([0-9]+)[\"']"));
    QList<MergeFill::Range> merges;
    if (!m_zip->openEntry(part)) {
        return merges;
    }
    QByteArray buffer;
    while (true) {
        const QByteArray chunk = m_zip->read();
        buffer += chunk;
        // Keep what may be the start of a reference cut by the chunk's end.
        qsizetype keepFrom = qMax<qsizetype>(0, buffer.size() - 10);
        qsizetype at = 0;
        // The search also hits <mergeCells> and closing tags; the characters before and after the
        // name, tested below, sort those out.
        while ((at = buffer.indexOf("mergeCell", at)) >= 0) {
            const qsizetype after = at + 9;
            const qsizetype end = buffer.indexOf('>', after);
            if (end < 0) {
                // The tag is cut off by the end of the chunk. Keeping one byte before the name
                // preserves the "<" or ":" that the next pass has to see.
                keepFrom = qMax<qsizetype>(0, at - 1);
                break;
            }
            const char before = at > 0 ? buffer.at(at - 1) : ' ';
            const char next = buffer.at(after);
            // The ":" admits tags with a namespace prefix, such as <x:mergeCell ref="A1:A3"/>.
            if ((before == '<' || before == ':') &&
                (next == ' ' || next == '\t' || next == '\n' || next == '\r')) {
                const QRegularExpressionMatch m = refPattern.match(
                    QString::fromLatin1(buffer.constData() + after, int(end - after + 1)));
                if (m.hasMatch() && merges.size() < kMaxMerges) {
                    const qint64 first = m.captured(2).toLongLong();
                    const qint64 last = m.captured(4).toLongLong();
                    const int column = columnOf(m.captured(1));
                    // "B2:C5" yields rows 2 to 5 of column 1; the right-hand column is not used.
                    // Ranges within one row are left out, and a row number too large to convert
                    // reads as 0 and fails the test.
                    if (last > first && first > 0 && column >= 0 && column < kMaxColumns) {
                        merges.append({first, last, column});
                    }
                }
            }
            at = end;
            // Moves past the tag just handled, so that it is not found and added again in the next
            // pass.
            keepFrom = qMax(keepFrom, end);
        }
        if (chunk.isEmpty()) {
            break;
        }
        // Keeps the buffer bounded when a tag never closes; at most about 1 MB waits for the
        // missing ">".
        if (buffer.size() - keepFrom > (1 << 20)) {
            keepFrom = buffer.size() - 10;  // no tag is that long
        }
        buffer.remove(0, qMin(keepFrom, buffer.size()));
    }
    return merges;
}

QString XlsxReader::sharedString(qint64 index) const {
    // The last offset only marks the end of the pool, so an index needs another entry after it.
    // With four offsets the valid indexes are 0 to 2.
    if (index < 0 || index + 1 >= qint64(m_sharedStart.size())) {
        throw damaged(QStringLiteral("引用了不存在的共享字符串"));
    }
    const quint32 start = m_sharedStart[size_t(index)];
    return m_sharedPool.mid(start, m_sharedStart[size_t(index) + 1] - start);
}

// Returns false when the sink asks to stop and true at the end of the sheet. It can be called
// again for the same or another sheet, as the part is opened anew each time.
bool XlsxReader::readRows(int sheet, const RowSink& sink) {
    if (sheet < 0 || sheet >= m_sheetParts.size()) {
        throw AppError(QStringLiteral("工作簿中没有这个工作表。"));
    }
    if (!m_sharedStringsRead) {
        readSharedStrings();
    }
    // The ranges are stored after the rows: a scan of the part's bytes finds them before its
    // rows are parsed, once per sheet.
    auto known = m_merges.constFind(sheet);
    // Must come before the Part below is opened: the scan uses the same Zip and reads the entry
    // through to its end.
    if (known == m_merges.cend()) {
        known = m_merges.insert(sheet, readMerges(m_sheetParts[sheet]));
    }
    // A new MergeFill for each call, so that nothing from an earlier or interrupted pass carries
    // over.
    MergeFill merges(*known);

    Part xml(*m_zip, m_sheetParts[sheet]);
    if (!xml.exists()) {
        throw damaged(QStringLiteral("缺少工作表“%1”").arg(m_sheetNames[sheet]));
    }
    SheetRow row;
    qint64 rowNumber = 0;
    int column = -1;
    // The cell being read.
    CellType type = CellType::Number;
    int style = 0;
    QString value;
    QString inlineText;
    bool hasInline = false;
    qint64 rowChars = 0;

    const auto emitRow = [&]() {
        bool empty = true;
        for (const QString& c : std::as_const(row.cells)) {
            if (!c.isEmpty()) {
                empty = false;
                break;
            }
        }
        // Rows without any text are passed over, and true means go on. The test comes before the
        // ranges are applied, so a row that has nothing but merged cells to show is not delivered
        // either.
        if (empty) {
            return true;
        }
        row.number = rowNumber;
        row.permille = xml.permille();
        merges.apply(row);
        return sink(row);
    };

    QXmlStreamReader::TokenType token;
    while ((token = xml.next()) != QXmlStreamReader::EndDocument) {
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.xml().name();
            if (name == QLatin1String("row")) {
                const QXmlStreamAttributes a = xml.xml().attributes();
                const QStringView r = attributeView(a, QLatin1String("r"));
                bool ok = true;
                // A row without a number follows the one before it: after row 5 comes 6. An
                // unreadable number, or one below 1, is an error.
                const qint64 number = r.isEmpty() ? rowNumber + 1 : r.toLongLong(&ok);
                if (!ok || number <= 0) {
                    throw damaged(QStringLiteral("行号“%1”有误").arg(r));
                }
                rowNumber = number;
                rowChars = 0;
                row.cells.clear();
                row.lostPrecision.clear();
                column = -1;
            } else if (name == QLatin1String("c")) {
                const QXmlStreamAttributes a = xml.xml().attributes();
                const QStringView ref = attributeView(a, QLatin1String("r"));
                // A cell without a reference goes right of the previous one; the -1 set at the
                // start of the row puts the first in column 0.
                column = ref.isEmpty() ? column + 1 : columnOf(ref);
                // Also catches the -1 of a reference without letters. The upper bound limits how
                // far the row's list can be stretched below.
                if (column < 0 || column >= kMaxColumns) {
                    throw damaged(QStringLiteral("单元格位置“%1”有误").arg(ref));
                }
                type = cellType(attributeView(a, QLatin1String("t")));
                // A missing style reads as 0, the first cell format.
                style = attributeView(a, QLatin1String("s")).toInt();
                value.clear();
                inlineText.clear();
                hasInline = false;
            } else if (name == QLatin1String("v")) {
                // Only stored for now. What it means depends on the cell's type and style, so it
                // is converted when </c> arrives.
                value = xml.text();
            } else if (name == QLatin1String("is")) {
                inlineText = xml.stringItem();
                hasInline = true;
            } else if (name == QLatin1String("f")) {
                xml.text();  // the formula itself; its cached value follows in <v>
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = xml.xml().name();
            if (name == QLatin1String("c")) {
                bool lost = false;
                QString text;
                if (type == CellType::Shared) {
                    bool ok = false;
                    const qint64 index = value.trimmed().toLongLong(&ok);
                    // A shared cell without a value counts as blank and not as string 0.
                    if (!value.isEmpty()) {
                        if (!ok) {
                            throw damaged(QStringLiteral("共享字符串编号有误"));
                        }
                        text = sharedString(index);
                    }
                } else if (type == CellType::Inline) {
                    // A cell marked as inline that has no <is> falls back to its <v>. stringItem()
                    // has already decoded the escapes of the inline text, so only the fallback
                    // needs it.
                    text = hasInline ? inlineText : unescapeOoxml(value);
                } else if (type == CellType::Formula || type == CellType::Error) {
                    text = unescapeOoxml(value);
                } else if (type == CellType::Boolean) {
                    text = value.isEmpty()                         ? QString()
                           : value.trimmed() == QLatin1String("0") ? QStringLiteral("FALSE")
                                                                   : QStringLiteral("TRUE");
                } else if (type == CellType::Date) {
                    // "2024-03-05T08:30:00.000Z" is cut to 19 characters, which drops fractions
                    // and zone, and becomes "2024-03-05 08:30:00".
                    text =
                        SpreadsheetNumber::dropMidnight(value.trimmed().left(19).replace('T', ' '));
                } else if (!value.isEmpty()) {
                    bool ok = false;
                    const double number = value.trimmed().toDouble(&ok);
                    if (!ok) {
                        // A value that is no number is kept as it stands, so the content is not
                        // lost.
                        text = value;
                    } else {
                        // A style number beyond the known formats is treated as a plain number, as
                        // when the workbook has no styles part.
                        const SpreadsheetNumber::Format format =
                            style >= 0 && size_t(style) < m_xfFormats.size()
                                ? m_xfFormats[size_t(style)]
                                : SpreadsheetNumber::Format::Number;
                        if (format != SpreadsheetNumber::Format::Number) {
                            text = SpreadsheetNumber::serialDate(number, m_date1904, format);
                        }
                        // Reached with an empty text for plain numbers, and also when serialDate()
                        // gives nothing for a date format; the number itself is shown then.
                        if (text.isEmpty()) {
                            text = SpreadsheetNumber::text(number, &lost);
                        }
                    }
                }
                if (!text.isEmpty()) {
                    // Counts the text of all cells in the row: many cells may point to one long
                    // shared string, so a small file could otherwise grow into a huge row.
                    rowChars += text.size();
                    if (rowChars > kMaxRowChars) {
                        throw rowTooLong(rowNumber);
                    }
                    // Grows only for cells with text, so the list ends at the last filled column
                    // and the gaps before it are empty strings. If a position occurs twice, the
                    // later text replaces the earlier.
                    if (row.cells.size() <= column) {
                        row.cells.resize(column + 1);
                    }
                    row.cells[column] = text;
                    if (lost) {
                        row.lostPrecision.append(column);
                    }
                }
            } else if (name == QLatin1String("row")) {
                // Leaving here drops the Part, whose destructor closes the half-read entry.
                if (!emitRow()) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace tessaly
