/*
 * Checks the export writers by their results: a table goes through a writer, and the file is read
 * back by LibreOffice and the small parsers below, by the program's own import, or as raw bytes.
 * Tests that hold for each format run over a list of extensions, which one factory turns into
 * writers. LibreOffice is looked up once before the tests and works in a profile folder shared by
 * the whole run. Another group stops a write midway, by a cancel, a failing source or a file-size
 * limit, and then looks at what is left in the folder. The rest takes single pieces on their own:
 * the .xls string table, RTF escapes, column widths and the limits of the spreadsheet formats.
 */
#include "TestSupport.h"

#include "core/Errors.h"
#include "data/DbError.h"
#include "io/CsvWriter.h"
#include "io/HtmlWriter.h"
#include "io/RtfWriter.h"
#include "io/SpreadsheetReader.h"
#include "io/TabTextWriter.h"
#include "io/XlsStringTable.h"
#include "io/XlsWriter.h"
#include "io/XlsxWriter.h"

#include <sys/resource.h>
#include <unzip.h>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>
#include <csignal>
#include <exception>
#include <thread>

using namespace tessaly;

namespace {

using Rows = QList<QStringList>;

std::unique_ptr<ExportWriter> makeWriter(const QString& ext) {
    if (ext == u"xls")
        return std::make_unique<XlsWriter>();
    if (ext == u"txt")
        return std::make_unique<TabTextWriter>();
    if (ext == u"csv")
        return std::make_unique<CsvWriter>();
    if (ext == u"htm")
        return std::make_unique<HtmlWriter>();
    if (ext == u"doc")
        return std::make_unique<RtfWriter>();
    if (ext == u"xlsx")
        return std::make_unique<XlsxWriter>();
    // An unknown extension is a mistake in a test, so it ends the process; qFatal does not return,
    // which is why no value follows.
    qFatal("no writer for %s", qPrintable(ext));
}

// A new format needs an entry here as well as a case in makeWriter, or the tests that run over
// this list pass it by.
const QStringList kFormats{"xls", "txt", "csv", "htm", "doc", "xlsx"};

// Header row first. Each value is a case some format gets wrong when it is careless.
Rows sampleRows() {
    // Each row has six cells like the header, because tableOf indexes rows directly. Many values
    // look like numbers: as a double an 18-digit id loses its last digits, 0301 its leading zero,
    // and 1E5 would come back as 100000. The long cells hold 9,000 two-byte units, 18,000 bytes,
    // and 9,003 one-byte characters; a BIFF8 record takes 8,224 bytes, so both have to be
    // continued.
    return {
        {"姓名", "身份证号", "联系电话", "房号", "户口所在地", "备 注"},
        {"张三", "11010519491231002X", "01062345678", "0301", "北京市海淀区", "他说\"你好\""},
        {"黄𠮷", "012345199001011234", "13800138000", "1-2-301", "广东省广州市,天河区", ""},
        {"Zoë <b>&amp;</b>", "110105194912310023", "+86 10 6234", "1E5", "{\\rtf1} \\par ;",
         "第一行\n第二行"},
        {"", "2001-05-01", "1.50", "TRUE", "甲\t乙", "'单引号'"},
        // Longer than one BIFF record, in both the 8-bit and the 16-bit string forms.
        {QString(9000, u'户'), QString(9000, u'a') + "end", "x", "y", "z", "w"},
        {"李四", "440106200001010016", "", "", "", ""},
        // What xlsx, page and formula syntax would turn into something else.
        {"_x0041_", "_x005F_x0041_", "a_x00_b", "  两端空格  ", "双  空格",
         "=HYPERLINK(\"http://example.com\",\"点我\")"},
        {"=1+1", "00123", "𪚥😀", "回车\r\n换行", "<script>alert(1)</script>", "制表\t和空格"},
        {"0", "-1", "+86", "@提及", "\n前有换行", " "},
    };
}

// rows must hold at least the header. Data row 0 is rows[1], and rowCount leaves the header out.
// The callback keeps its own copy of rows, so the table stays usable after the argument is gone.
ExportTable tableOf(const Rows& rows) {
    ExportTable t;
    t.headers = rows.first();
    t.rowCount = int(rows.size()) - 1;
    t.cell = [rows](int row, int col) { return rows[row + 1][col]; };
    return t;
}

// Splits text by a two-state scan, inside or outside quotes. A quote opens a quoted field only
// while the field is empty; inside, a doubled quote gives one quote, and separators and line
// breaks are data. So a,"b""c" gives the two fields a and b"c. The byte order mark goes first,
// because as part of the first field it would keep a following quote from opening it.
Rows parseCsv(QString text, QChar sep) {
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    Rows rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            inQuotes = true;
        } else if (c == sep) {
            row << field;
            field.clear();
        } else if (c == u'\n' || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) {
            // CR and LF together end one row; a CR without LF takes the last branch and stays in
            // the field.
            if (c == u'\r') {
                ++i;
            }
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    // Keeps a last line that has no line break. After a final break both are empty, so no extra
    // row appears.
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

// The cell texts of every table row in a flat OpenDocument text file.
Rows parseFodt(const QString& path) {
    QFile f(path);
    // An unreadable file gives no rows, which compareRows then reports as a wrong row count.
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QXmlStreamReader xml(&f);
    Rows rows;
    // Text is collected only while paragraphDepth is above zero, that is within a paragraph or
    // heading of a cell. This keeps out the white space between elements and the text outside
    // table cells.
    bool inCell = false;
    int paragraphDepth = 0;
    int paragraphsInCell = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView name = xml.qualifiedName();
        if (xml.isStartElement()) {
            if (name == u"table:table-row") {
                rows.append(QStringList());
            } else if (name == u"table:table-cell") {
                // One element may stand for several neighbouring cells. Without the attribute
                // toInt() gives 0, which max() raises to 1; a value of 3 appends three cells, so
                // the columns behind them keep their places.
                const int repeat =
                    std::max(1, xml.attributes().value("table:number-columns-repeated").toInt());
                for (int i = 0; i < repeat; ++i) {
                    rows.last().append(QString());
                }
                paragraphsInCell = 0;
                inCell = true;
            } else if (inCell && (name == u"text:p" || name == u"text:h")) {
                // The second and each later paragraph of a cell is joined to the one before with
                // LF, so two paragraphs compare equal to a text with one line break.
                if (paragraphsInCell++ > 0) {
                    rows.last().last() += u'\n';
                }
                ++paragraphDepth;
            } else if (paragraphDepth > 0 && name == u"text:s") {
                // OpenDocument writes runs of blanks as an element with a count, because plain
                // white space in it is collapsed. Without a count it stands for one blank.
                const int count = std::max(1, xml.attributes().value("text:c").toInt());
                rows.last().last() += QString(count, u' ');
            } else if (paragraphDepth > 0 && name == u"text:tab") {
                rows.last().last() += u'\t';
            } else if (paragraphDepth > 0 && name == u"text:line-break") {
                rows.last().last() += u'\n';
            }
        } else if (xml.isEndElement() && name == u"table:table-cell") {
            inCell = false;
        } else if (inCell && xml.isEndElement() && (name == u"text:p" || name == u"text:h")) {
            --paragraphDepth;
        } else if (xml.isCharacters() && paragraphDepth > 0) {
            rows.last().last() += xml.text();
        }
    }
    return rows;
}

// A file that cannot be opened reads as empty, so a comparison with known content also fails when
// the file is gone.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One entry of a zip file, empty when it is missing.
QByteArray zipEntry(const QString& path, const char* entry) {
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    QByteArray out;
    // The name is matched with letter case. The chain opens an entry only after it was found, and
    // the archive is closed below whatever came of it.
    if (zip && unzLocateFile(zip, entry, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char chunk[4096];
        int read = 0;
        // The result is a byte count, 0 at the end and negative on an error; the loop ends on
        // both.
        while ((read = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0) {
            out.append(chunk, read);
        }
        unzCloseCurrentFile(zip);
    }
    if (zip) {
        unzClose(zip);
    }
    return out;
}

// QVERIFY and QCOMPARE leave only this helper: unless Qt Test is set to throw, the failure is
// recorded and the calling test goes on.
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), content.size());
}

// The strings of an SST and its CONTINUE records, each record's characters decoded on their
// own as xlrd decodes them: a surrogate half at either end of a record, or a string header
// split from its first character, is an error.
QStringList decodeSst(const QByteArray& stream, QString* error) {
    QList<QByteArray> parts;
    // A BIFF record is a two-byte type, a two-byte length, both little endian, and the data. The
    // first must be the SST (0x00FC) and each further one a CONTINUE (0x003C); another type ends
    // the table.
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        if (parts.isEmpty() ? type != 0x00FC : type != 0x003C) {
            break;
        }
        parts << stream.mid(at + 4, length);
        at += 4 + length;
    }
    QStringList strings;
    if (parts.isEmpty()) {
        *error = QStringLiteral("no SST");
        return strings;
    }
    qsizetype part = 0;
    // The data opens with two 32-bit counts, the uses of strings and then the distinct strings.
    // The loop needs the second, at offset 4, and the first string starts at 8.
    qsizetype at = 8;
    const quint32 count = qFromLittleEndian<quint32>(parts[0].constData() + 4);
    for (quint32 i = 0; i < count; ++i) {
        // A string that starts exactly at a record's end begins at byte 0 of the next one. No
        // extra flags byte stands there, since the string brings its own header.
        if (at == parts[part].size()) {
            ++part;
            at = 0;
        }
        // Two bytes of length, one of flags and at least one of the first character have to be in
        // the same record, hence 4.
        if (part >= parts.size() || at + 4 > parts[part].size()) {
            *error = QStringLiteral("string %1: header apart from its first character").arg(i);
            return strings;
        }
        qsizetype left = qFromLittleEndian<quint16>(parts[part].constData() + at);
        // Bit 0 of the flags chooses the width: set for two-byte UTF-16 units, clear for one byte
        // per character.
        bool wide = parts[part].at(at + 2) & 1;
        at += 3;
        QString text;
        while (left > 0) {
            // Characters that pass a record's end go on in the next one behind a fresh flags byte.
            // The width is therefore read again, as it may change in the middle of a string.
            if (at == parts[part].size()) {
                if (++part >= parts.size()) {
                    *error = QStringLiteral("string %1 cut off").arg(i);
                    return strings;
                }
                wide = parts[part].at(0) & 1;
                at = 1;
            }
            const int unit = wide ? 2 : 1;
            // n counts units, not bytes. With 8 wide units to go and 10 bytes left in the record,
            // min(8, 10 / 2) takes 5, and 3 remain for the next record.
            const qsizetype n = std::min(left, (parts[part].size() - at) / unit);
            const QByteArray bytes = parts[part].mid(at, n * unit);
            const QString piece =
                wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), n)
                     : QString::fromLatin1(bytes);
            if (piece.front().isLowSurrogate() || piece.back().isHighSurrogate()) {
                *error = QStringLiteral("string %1: surrogate pair split at the end of record %2")
                             .arg(i)
                             .arg(part);
                return strings;
            }
            text += piece;
            at += n * unit;
            left -= n;
        }
        strings << text;
    }
    return strings;
}

// A file-size limit for this process, as a full disk would impose one.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // A write beyond RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignored,
        // it lets the write fail with an error code that the writer can report.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered; a process may raise that again up to the hard limit,
        // which the destructor relies on.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the handler comes back; in the other order a write in between
        // could end the process.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace

// Qt Test runs the private slots in the order of their declaration, after initTestCase. A slot
// whose name ends in _data fills a table, and the slot of the same name without that ending runs
// once per row. The helpers above the slots section are not run as tests.
class TestExportWriters : public QObject {
    Q_OBJECT

private:
    // Empty when soffice is not found on the PATH, which is what requireOffice() looks at.
    QString m_soffice;
    // A profile apart from the user's own, so personal settings have no effect and a LibreOffice
    // already open does not take over the call. It serves all conversions of the run.
    QTemporaryDir m_profile;

    // Converts file with LibreOffice into outDir; returns false with the output in log.
    bool convert(const QString& file, const QString& target, const QString& infilter,
                 const QString& outDir, QString* log) {
        QStringList args{
            "-env:UserInstallation=" + QUrl::fromLocalFile(m_profile.path()).toString(),
            "--headless", "--norestore"};
        if (!infilter.isEmpty()) {
            args << "--infilter=" + infilter;
        }
        args << "--convert-to" << target << "--outdir" << outDir << file;
        QProcess office;
        office.setProcessChannelMode(QProcess::MergedChannels);
        office.start(m_soffice, args);
        // Waits at most five minutes. A program that did not start gives false here too, and after
        // a timeout the QProcess destructor kills the process that still runs.
        const bool done = office.waitForFinished(300000);
        *log = QString::fromUtf8(office.readAll());
        return done && office.exitStatus() == QProcess::NormalExit && office.exitCode() == 0;
    }

    // The sheets that LibreOffice wrote as CSV files into dir, in sheet order.
    static QList<Rows> csvSheets(const QString& dir) {
        QList<Rows> sheets;
        // With -1 as the last filter option LibreOffice writes one CSV file per sheet and puts the
        // sheet's name into the file name. Sorting by name gives the sheet order only while the
        // names sort as text in that order; 10 would come before 2.
        const QStringList files = QDir(dir).entryList({"*.csv"}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            sheets << parseCsv(QString::fromUtf8(readAll(dir + '/' + name)), u',');
        }
        return sheets;
    }

    // Cells missing at the end of a row count as empty, since value() gives an empty string beyond
    // the end; surplus cells are not looked at. A failure leaves only this function, so the tests
    // call it as their last step.
    static void compareRows(const Rows& actual, const Rows& expected) {
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype r = 0; r < expected.size(); ++r) {
            for (qsizetype c = 0; c < expected[r].size(); ++c) {
                const QString got = actual[r].value(c);
                if (got != expected[r][c]) {
                    // Both cell texts go in with one arg() call, because a text that itself
                    // contains a marker such as %4 would otherwise be filled in by the next call.
                    // They are cut to 80 characters, as sample cells run to 9,000.
                    QFAIL(qPrintable(QStringLiteral("row %1 column %2: got \"%3\", expected \"%4\"")
                                         .arg(r)
                                         .arg(c)
                                         .arg(got.left(80), expected[r][c].left(80))));
                }
            }
        }
    }

    void requireOffice() {
        if (m_soffice.isEmpty()) {
            QSKIP("LibreOffice (soffice) is not installed");
        }
    }

private Q_SLOTS:
    void initTestCase() {
        m_soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // A missing LibreOffice is accepted at this point; a missing profile folder is a failure.
        QVERIFY(m_profile.isValid());
    }

    // Each format written and read back by LibreOffice: every cell text arrives unchanged.
    void roundTripThroughLibreOffice_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("infilter");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("withBom");
        QTest::addColumn<bool>("pageImport");

        // 44 and 34 are the character codes of the comma and the double quote, the pair parseCsv
        // is given for the output. The txt row below has 9, a tab, as its input separator.
        const QString toCsv = QStringLiteral(
            "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,"
            "false,-1");
        // Every column read as text: the check is on the quoting, not on number guessing.
        const QString textColumns = QStringLiteral("1/2/2/2/3/2/4/2/5/2/6/2");
        // An empty infilter leaves it to LibreOffice to recognise the file. The doc row goes to
        // fodt because a text document has no sheets to export as CSV, so its result needs
        // parseFodt.
        QTest::newRow("xls") << "xls" << QString() << toCsv << false << false;
        QTest::newRow("xlsx") << "xlsx" << QString() << toCsv << false << false;
        QTest::newRow("csv") << "csv"
                             << "Text - txt - csv (StarCalc):44,34,76,1," + textColumns << toCsv
                             << true << false;
        QTest::newRow("txt") << "txt"
                             << "Text - txt - csv (StarCalc):9,34,76,1," + textColumns << toCsv
                             << true << false;
        // Opened as a spreadsheet, which is where numbers and formulas would be guessed.
        QTest::newRow("htm") << "htm"
                             << "HTML (StarCalc)" << toCsv << true << true;
        QTest::newRow("doc") << "doc" << QString() << "fodt" << false << false;
    }

    void roundTripThroughLibreOffice() {
        QFETCH(QString, ext);
        QFETCH(QString, infilter);
        QFETCH(QString, target);
        QFETCH(bool, withBom);
        QFETCH(bool, pageImport);
        requireOffice();

        QTemporaryDir dir;
        const QString file = dir.filePath("名单." + ext);
        const Rows rows = sampleRows();
        const ExportTable table = tableOf(rows);
        QList<int> progress;
        const ExportProgress recorded{[&progress](int done) {
            progress << done;
            return true;
        }};
        QVERIFY(makeWriter(ext)->write(table, file, recorded));
        // value() gives 0 for an empty list, so a writer that never reports fails here without an
        // index error. The last report has to be the full count, the nine data rows.
        QCOMPARE(progress.value(progress.size() - 1), table.rowCount);
        QCOMPARE(readAll(file).startsWith("\xEF\xBB\xBF"), withBom);

        const QString out = dir.filePath("out");
        QString log;
        QVERIFY2(convert(file, target, infilter, out, &log), qPrintable(log));

        // The sample itself stays the same for each format; only this copy is adapted, and only
        // where LibreOffice changes a text on its own.
        Rows expected = rows;
        for (QStringList& row : expected) {
            // Cells of Calc and Writer break lines with LF alone.
            row.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (pageImport) {
                // Calc's page import turns a tab into a blank and drops a cell's leading line
                // breaks, whatever the page says.
                row.replaceInStrings(QStringLiteral("\t"), QStringLiteral(" "));
                for (QString& cell : row) {
                    while (cell.startsWith(u'\n')) {
                        cell.remove(0, 1);
                    }
                }
            }
        }
        if (target == u"fodt") {
            compareRows(parseFodt(out + "/名单.fodt"), expected);
        } else {
            const QList<Rows> sheets = csvSheets(out);
            // Checked first because first() needs a sheet, and because the sample must not spill
            // over to a second one.
            QVERIFY2(sheets.size() == 1, qPrintable(log));
            compareRows(sheets.first(), expected);
        }
    }

    // The Word file's rows share their table's one row definition, and tables of a few hundred
    // rows follow each other, each opening with the header: LibreOffice reads every row, in
    // order, with its cells.
    void rtfTablesThroughLibreOffice() {
        requireOffice();
        QTemporaryDir dir;
        const QString file = dir.filePath("名单.doc");
        ExportTable table;
        table.headers = QStringList{"姓名", "房号", "备 注"};
        // Two full tables and a third with 50 rows, so the end of a full table and that of a short
        // one both occur.
        table.rowCount = 2 * RtfWriter::kRowsPerTable + 50;
        table.cell = [](int row, int col) {
            // Room numbers are padded to four digits, row 7 giving 0007, so a lost leading zero or
            // a row out of place shows.
            return col == 1 ? QStringLiteral("%1").arg(row, 4, 10, QChar(u'0'))
                            : QStringLiteral("第%1行 %2").arg(row).arg(col);
        };
        // The empty progress carries no callbacks, so the writer has to work without them.
        QVERIFY(RtfWriter().write(table, file, {}));
        QString log;
        QVERIFY2(convert(file, "fodt", QString(), dir.filePath("out"), &log), qPrintable(log));

        Rows expected;
        for (int row = 0; row < table.rowCount; ++row) {
            // True for row 0, for kRowsPerTable and for twice that, so three header rows are
            // expected among the data.
            if (row % RtfWriter::kRowsPerTable == 0) {
                expected << table.headers;
            }
            QStringList cells;
            for (int col = 0; col < table.columnCount(); ++col) {
                cells << table.cell(row, col);
            }
            expected << cells;
        }
        compareRows(parseFodt(dir.filePath("out/名单.fodt")), expected);
    }

    // More rows than one BIFF8 sheet holds: they go on to a second sheet, header repeated,
    // nothing lost at the seam; the file is big enough to need DIFAT sectors.
    void xlsContinuesOnFurtherSheets() {
        requireOffice();
        QTemporaryDir dir;
        const QString file = dir.filePath("big.xls");
        ExportTable table;
        table.headers = QStringList{"单位或组楼号", "房号", "姓名", "身份证号", "民族", "备 注"};
        table.rowCount = XlsWriter::kRowsPerSheet + 100;
        table.cell = [](int row, int col) { return QStringLiteral("%1号%2栏").arg(row).arg(col); };
        QVERIFY(XlsWriter().write(table, file, {}));

        // The compound file header holds the number of DIFAT sectors as 32 bits at offset 72. It
        // is 0 as long as the 109 FAT sectors listed in the header suffice; with 512-byte sectors
        // each covers 128 * 512 = 65,536 bytes, about 7.1 MB together. The check makes a table
        // that has become too small for this case show up as a failure.
        const QByteArray head = readAll(file).left(76);
        QVERIFY2(qFromLittleEndian<quint32>(head.constData() + 72) > 0,
                 "the file is meant to need DIFAT sectors");

        QString log;
        QVERIFY2(convert(file,
                         "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,"
                         "false,-1",
                         QString(), dir.filePath("out"), &log),
                 qPrintable(log));
        const QList<Rows> sheets = csvSheets(dir.filePath("out"));
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets[0].size(), XlsWriter::kRowsPerSheet + 1);
        QCOMPARE(sheets[1].size(), 101);
        // Counts data rows over both sheets and is not reset between them. The second sheet's
        // first data row must be table row kRowsPerSheet, so a row lost or doubled at the seam
        // shifts each one after it and is reported.
        int row = 0;
        for (const Rows& sheet : sheets) {
            QCOMPARE(sheet.first(), table.headers);
            for (qsizetype r = 1; r < sheet.size(); ++r, ++row) {
                for (int col = 0; col < table.columnCount(); ++col) {
                    if (sheet[r].value(col) != table.cell(row, col)) {
                        QFAIL(qPrintable(QStringLiteral("data row %1 column %2: \"%3\"")
                                             .arg(row)
                                             .arg(col)
                                             .arg(sheet[r].value(col))));
                    }
                }
            }
        }
        QCOMPARE(row, table.rowCount);
    }

    // A workbook of several tables: each on its own sheet, named as Excel allows, whole
    // numbers stored as numbers and every other cell as its text.
    void xlsxSheetPerTable_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sheets");
        QTest::newRow("plain") << QStringList{"年龄性别", "民族"}
                               << QStringList{"年龄性别", "民族"};
        // Each refused character becomes one underscore, so the length stays: the seven characters
        // of the second name turn into an underscore, x and five more underscores.
        QTest::newRow("characters Excel refuses")
            << QStringList{"a/b", "[x]:*?\\"} << QStringList{"a_b", "_x_____"};
        // Excel takes names that differ only in letter case as the same, so the later ones get a
        // number but keep their own letters.
        QTest::newRow("same name twice, letter case aside")
            << QStringList{"Sheet", "sheet", "SHEET"}
            << QStringList{"Sheet", "sheet(2)", "SHEET(3)"};
        // 40 characters are cut to Excel's 31, and the empty name is made from its position, the
        // second.
        QTest::newRow("too long and empty")
            << QStringList{QString(40, u'表'), ""} << QStringList{QString(31, u'表'), "Sheet2"};
    }
    void xlsxSheetPerTable() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sheets);
        QTemporaryDir dir;
        const QString file = dir.filePath("统计.xlsx");
        QList<XlsxWriter::NamedTable> tables;
        for (int i = 0; i < names.size(); ++i) {
            ExportTable t;
            t.headers = QStringList{"项目", "人数"};
            t.rowCount = i + 1;
            t.cell = [i](int row, int col) {
                // row * 10 + i differs between the tables for the same row, so contents that
                // landed on the wrong sheet do not match.
                return col == 0 ? QStringLiteral("第%1行").arg(row) : QString::number(row * 10 + i);
            };
            tables.append({names[i], t, true});
        }
        XlsxWriter::writeSheets(tables, file);
        auto reader = SpreadsheetReader::open(file);
        QVERIFY(reader);
        QCOMPARE(reader->sheetNames(), sheets);
        for (int i = 0; i < names.size(); ++i) {
            Rows rows;
            reader->readRows(i, [&rows](const SheetRow& row) {
                rows << row.cells;
                return true;
            });
            // The header and i + 1 data rows. For i = 2 that is 4 rows, the last one holding the
            // count 2 * 10 + 2 = 22.
            QCOMPARE(rows.size(), i + 2);
            QCOMPARE(rows.first(), (QStringList{"项目", "人数"}));
            QCOMPARE(rows.last(),
                     (QStringList{QStringLiteral("第%1行").arg(i), QString::number(i * 10 + i)}));
        }
        // The counts are numbers in the workbook (a bare value), the labels text.
        const QByteArray sheet = zipEntry(file, "xl/worksheets/sheet1.xml");
        // B2 is the first table's count in data row 0, 0 * 10 + 0. A cell without a t attribute is
        // numeric.
        QVERIFY2(sheet.contains("<c r=\"B2\"><v>0</v></c>"), sheet.constData());
        QVERIFY2(QString::fromUtf8(sheet).contains(QStringLiteral("t=\"inlineStr\"><is><t>第0行")),
                 sheet.constData());
    }

    // Whatever stops a write, the file that was there before stays as it was and no
    // temporary file is left beside it.
    void stoppedWriteKeepsOldFile_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("how");
        for (const QString& ext : kFormats) {
            for (const char* how : {"cancel", "source fails", "disk full"}) {
                QTest::newRow(qPrintable(ext + " " + how)) << ext << QString::fromLatin1(how);
            }
        }
    }

    void stoppedWriteKeepsOldFile() {
        QFETCH(QString, ext);
        QFETCH(QString, how);

        QTemporaryDir dir;
        const QString file = dir.filePath("名单." + ext);
        const QByteArray old = "上次导出的内容";
        writeFile(file, old);

        ExportTable table;
        table.headers = QStringList{"姓名", "身份证号", "户口所在地", "备 注"};
        // Row 3000 and the count of 1,024 lie well inside the table, so a cancel and a failing
        // source both come after many rows have been handed over.
        table.rowCount = 4000;
        table.cell = [&how](int row, int col) -> QString {
            // The error starts inside the cell callback, so the writer has to clean up and still
            // let it through with its message.
            if (how == u"source fails" && row == 3000) {
                throw DbError(QStringLiteral("读取数据失败"), QStringLiteral("disk I/O error"));
            }
            return QStringLiteral("第%1行第%2列的一些文字，户口所在地").arg(row).arg(col);
        };
        // Greater or equal, because a writer need not report at exactly 1,024 rows.
        const ExportProgress progress{
            [&how](int done) { return !(how == u"cancel" && done >= 1024); }};

        // Starts as true, so only a false returned by write() can pass the cancel check.
        bool written = true;
        QString error;
        {
            // The limit holds for each file the process writes, so it lives only in this block and
            // is gone before the results are checked.
            std::unique_ptr<FileSizeLimit> limit;
            if (how == u"disk full") {
                limit = std::make_unique<FileSizeLimit>(64 * 1024);
            }
            try {
                written = makeWriter(ext)->write(table, file, progress);
            } catch (const AppError& e) {
                error = e.message();
            }
        }
        // A cancel is an answer, not an error: write() returns false and throws nothing. The other
        // two cases have to arrive as an AppError with a message.
        if (how == u"cancel") {
            QVERIFY(!written);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        } else {
            QVERIFY2(!error.isEmpty(), "the failure must be reported");
            if (how == u"source fails") {
                QVERIFY2(error.contains(u"读取数据失败"), qPrintable(error));
            } else {
                QVERIFY2(error.contains(u"失败") || error.contains(u"无法"), qPrintable(error));
            }
        }
        QCOMPARE(readAll(file), old);
        // Hidden and system files are listed too, so a temporary file whose name starts with a dot
        // would be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"名单." + ext});
    }

    // The program runs each writer's last stage on a thread of its own, where the export's
    // window keeps painting: the stage comes once, after the last row, and holds everything
    // that makes the file, its saving included, so the target appears only within it; what
    // fails in it, a full disk, reaches the caller and leaves the old file.
    void lastStageRunsAside_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("diskFull");
        for (const QString& ext : kFormats) {
            QTest::newRow(qPrintable(ext)) << ext << false;
            QTest::newRow(qPrintable(ext + " disk full")) << ext << true;
        }
    }

    void lastStageRunsAside() {
        QFETCH(QString, ext);
        QFETCH(bool, diskFull);
        QTemporaryDir dir;
        const QString inline_ = dir.filePath("inline." + ext);
        const QString aside = dir.filePath("aside." + ext);
        const QByteArray old = "上次导出的内容";
        writeFile(aside, old);
        ExportTable table;
        table.headers = QStringList{"姓名", "身份证号", "户口所在地"};
        table.rowCount = 3000;
        table.cell = [](int row, int col) {
            return QStringLiteral("第%1行第%2列，户口所在地𪚥").arg(row).arg(col);
        };
        // Written without callbacks, this file is the reference for the one whose last stage runs
        // on a thread.
        QVERIFY(makeWriter(ext)->write(table, inline_, {}));

        int lastRow = 0;
        QList<int> stageAfterRow;
        const ExportProgress progress{[&lastRow](int done) {
                                          lastRow = done;
                                          return true;
                                      },
                                      [&](const std::function<void()>& stage) {
                                          // A list rather than a flag, so that a second call of
                                          // the stage would show as well as a call before the last
                                          // row.
                                          stageAfterRow << lastRow;
                                          QCOMPARE(readAll(aside), old);
                                          // An exception that leaves a thread's function ends the
                                          // program, so it is carried out by pointer and thrown
                                          // again on the calling thread. Reading failure needs no
                                          // lock, because join() comes first.
                                          std::exception_ptr failure;
                                          std::thread([&] {
                                              try {
                                                  stage();
                                              } catch (...) {
                                                  failure = std::current_exception();
                                              }
                                          }).join();
                                          if (failure) {
                                              std::rethrow_exception(failure);
                                          }
                                      }};
        QString error;
        {
            // The limit belongs to the process, so it also binds the thread on which the stage
            // runs.
            std::unique_ptr<FileSizeLimit> limit;
            if (diskFull) {
                limit = std::make_unique<FileSizeLimit>(64 * 1024);
            }
            try {
                QVERIFY(makeWriter(ext)->write(table, aside, progress));
            } catch (const AppError& e) {
                error = e.message();
            }
        }
        // A full disk may already stop the rows of a format that writes them as they come.
        QVERIFY(stageAfterRow == QList<int>{table.rowCount} ||
                (diskFull && stageAfterRow.isEmpty()));
        if (diskFull) {
            QVERIFY2(!error.isEmpty(), "the failure must be reported");
            QCOMPARE(readAll(aside), old);
        } else if (ext == u"xlsx") {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // The workbook's properties carry the time it was made.
            QCOMPARE(zipEntry(aside, "xl/worksheets/sheet1.xml"),
                     zipEntry(inline_, "xl/worksheets/sheet1.xml"));
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // The other formats must give the same bytes whether the stage runs on the calling
            // thread or aside.
            QCOMPARE(readAll(aside), readAll(inline_));
        }
    }

    void missingFolderIsReported_data() {
        QTest::addColumn<QString>("ext");
        for (const QString& ext : kFormats) {
            QTest::newRow(qPrintable(ext)) << ext;
        }
    }

    void missingFolderIsReported() {
        QFETCH(QString, ext);
        QTemporaryDir dir;
        const QString file = dir.filePath("不存在/名单." + ext);
        try {
            makeWriter(ext)->write(tableOf(sampleRows()), file, {});
            QFAIL("no error for a folder that does not exist");
        } catch (const AppError& e) {
            // The message has to name the whole path with the system's own separators.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(file)), qPrintable(e.message()));
        }
        // A writer must not create the folder on its way to the error.
        QVERIFY(!QFileInfo::exists(dir.filePath("不存在")));
    }

    // A character outside the BMP is two UTF-16 units; wherever a string-table record ends,
    // both go into the same record, also when the pair opens a string. Read back by the
    // program's own import, which refuses a lone half.
    void xlsKeepsSurrogatePairsTogether_data() {
        QTest::addColumn<QStringList>("cells");
        // One record holds 8,224 bytes: after the table's counts, the header string and this
        // string's own header, about 4,100 two-byte units. The offsets run across that end.
        for (const QString& rare : {QStringLiteral("𪚥"), QStringLiteral("😀")}) {
            // On its own the string table leaves 8,224 - 8 - 3 = 8,213 bytes, or 4,106 whole
            // units, for a first string. In the workbook the header 姓名 takes 3 + 4 bytes before
            // it, which leaves 4,103. Both ends lie within the range.
            for (int n = 4094; n <= 4108; ++n) {
                QTest::newRow(qPrintable(QStringLiteral("%1 after %2 units").arg(rare).arg(n)))
                    << QStringList{QString(n, u'户') + rare + QStringLiteral("尾")};
                // At n = 4104 the first string ends at 8 + 3 + 2 * 4104 = 8,219 bytes. The 5 left
                // would take the next string's 3-byte header and just one unit, half of its
                // opening pair.
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 opens the string after %2 units").arg(rare).arg(n)))
                    << QStringList{QString(n, u'户'), rare + QStringLiteral("尾")};
            }
            // Many strings over many records, the pairs meeting each record's end at another
            // offset.
            for (const QString& lead : {QString(), QStringLiteral("户")}) {
                QStringList cells;
                for (int i = 0; i < 300; ++i) {
                    // The number in front makes the 300 strings distinct, and the 100 to 106 pairs
                    // behind it vary their length. The one-unit lead moves the pairs against the
                    // record ends.
                    cells << QString::number(i) + lead + rare.repeated(100 + i % 7);
                }
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 in 300 strings, lead %2").arg(rare).arg(lead)))
                    << cells;
            }
        }
    }

    void xlsKeepsSurrogatePairsTogether() {
        QFETCH(QStringList, cells);
        XlsStringTable strings;
        for (const QString& cell : std::as_const(cells)) {
            // Called for its effect of entering the string; the index is not needed here.
            strings.indexOf(cell);
        }
        QByteArray stream;
        strings.write(stream);
        QString error;
        // The raw table comes first, since the decoder names the string and the fault, while the
        // import below tells only that the whole file was refused or differs.
        const QStringList decoded = decodeSst(stream, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(decoded, cells);

        // The whole workbook through the program's own import.
        QTemporaryDir dir;
        const QString file = dir.filePath("名单.xls");
        ExportTable table;
        table.headers = QStringList{QStringLiteral("姓名")};
        table.rowCount = int(cells.size());
        table.cell = [&cells](int row, int) { return cells[row]; };
        QVERIFY(XlsWriter().write(table, file, {}));
        QStringList read;
        try {
            auto reader = SpreadsheetReader::open(file);
            reader->readRows(0, [&read](const SheetRow& row) {
                read << row.cell(0);
                return true;
            });
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.message()));
        }
        // The import hands over the header as an ordinary row, so it stands in front of the
        // expected cells.
        QCOMPARE(read, QStringList{table.headers} + cells);
    }

    // RTF's \uN takes a signed 16-bit N: characters above U+7FFF (most of CJK) go negative,
    // which Word requires and LibreOffice would forgive.
    void rtfUnicodeEscapes_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("below 0x8000") << "张" << QByteArray("\\u24352?");
        // U+9EC4 is 40,644, and 40,644 - 65,536 = -24,892. The question mark is what a reader
        // without Unicode shows instead.
        QTest::newRow("above 0x7FFF") << "黄" << QByteArray("\\u-24892?");
        // U+20BB7 is D842 DFB7 in UTF-16, and each half is escaped on its own: 55,362 - 65,536 =
        // -10,174 and 57,271 - 65,536 = -8,265.
        QTest::newRow("surrogate pair") << "𠮷" << QByteArray("\\u-10174?\\u-8265?");
        QTest::newRow("specials") << "a{\\}b" << QByteArray("a\\{\\\\\\}b");
        // Blanks at either end or in a run each get a group of their own, while the single one
        // between a and b stays bare.
        QTest::newRow("blanks at the ends and in runs")
            << "  a b  c " << QByteArray("{ }{ }a b{ }{ }c{ }");
    }

    void rtfUnicodeEscapes() {
        QFETCH(QString, value);
        QFETCH(QByteArray, rtf);
        QByteArray out;
        RtfWriter::appendEscaped(out, value);
        QCOMPARE(out, rtf);
    }

    // The Word table stays between the margins of the landscape page however wide its content,
    // and where it must shrink, short columns (a room number, 男/女) keep their one line while
    // the long ones give way.
    void rtfCellsFitThePage_data() {
        // chars holds each column's width in half-width characters; natural tells whether the
        // columns are expected to keep their own widths instead of being fitted to the page.
        QTest::addColumn<QList<int>>("chars");
        QTest::addColumn<bool>("natural");
        // The register as the demo fills it: half-width characters of each column's content.
        const QList<int> chars{16, 4, 6, 6, 2, 2, 4, 18, 31, 4, 6, 4, 10, 4, 2, 4, 12, 11, 10, 18};
        QTest::newRow("three short columns") << QList<int>{4, 6, 2} << true;
        QTest::newRow("the register") << chars << false;
        QTest::newRow("every column long") << QList<int>(20, 40) << false;
        QTest::newRow("more columns than the floors allow") << QList<int>(40, 12) << false;
    }

    void rtfCellsFitThePage() {
        QFETCH(QList<int>, chars);
        QFETCH(bool, natural);
        // The result holds each column's right edge, so a width is the difference between an edge
        // and the one before it.
        const QList<int> edges = RtfWriter::cellEdges(chars);
        QCOMPARE(edges.size(), chars.size());
        QVERIFY2(edges.last() <= RtfWriter::kPageWidth, qPrintable(QString::number(edges.last())));
        if (!natural) {
            // Allows one unit per column for rounding when the widths are shrunk.
            QVERIFY(edges.last() >= RtfWriter::kPageWidth - chars.size());  // and fills it
        }
        // The width of a four-character column serves as the floor. If that many floors do not fit
        // on the page, short columns cannot be promised their one line, and only positive widths
        // are asked for.
        const bool floorsFit =
            chars.size() * RtfWriter::cellEdges({4}).first() < RtfWriter::kPageWidth;
        int left = 0;
        for (qsizetype i = 0; i < chars.size(); ++i) {
            const int width = edges[i] - left;
            left = edges[i];
            QVERIFY(width > 0);
            const int own = RtfWriter::cellEdges({chars[i]}).first();  // the column alone
            if (natural) {
                QCOMPARE(width, own);
            } else if (floorsFit && chars[i] <= 4) {
                QVERIFY2(width >= own - 1, qPrintable(QStringLiteral("column %1").arg(i)));
            }
        }
    }

    // A spreadsheet cell holds at most 32,767 characters and an .xls sheet 256 columns: the
    // export refuses rather than cut data; the limits themselves are accepted.
    void spreadsheetLimits_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cellChars");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("xls 256 columns") << "xls" << 256 << 10 << true;
        QTest::newRow("xls 257 columns") << "xls" << 257 << 10 << false;
        QTest::newRow("xls 32767 chars") << "xls" << 3 << 32767 << true;
        QTest::newRow("xls 32768 chars") << "xls" << 3 << 32768 << false;
        QTest::newRow("xlsx 32767 chars") << "xlsx" << 3 << 32767 << true;
        QTest::newRow("xlsx 32768 chars") << "xlsx" << 3 << 32768 << false;
    }

    void spreadsheetLimits() {
        QFETCH(QString, ext);
        QFETCH(int, columns);
        QFETCH(int, cellChars);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString file = dir.filePath("名单." + ext);
        ExportTable table;
        for (int c = 0; c < columns; ++c) {
            table.headers << QStringLiteral("列%1").arg(c);
        }
        table.rowCount = 3;
        // Only the middle row's third column carries the long text, so a refusal for length comes
        // after ordinary rows.
        table.cell = [cellChars](int row, int col) {
            return row == 1 && col == 2 ? QString(cellChars, u'字') : QStringLiteral("值");
        };
        QString error;
        try {
            QVERIFY(makeWriter(ext)->write(table, file, {}));
        } catch (const AppError& e) {
            error = e.message();
        }
        // Accepted means no message and a file in place; refused means a message and no file, not
        // even a partial one.
        QCOMPARE(error.isEmpty(), accepted);
        QCOMPARE(QFileInfo::exists(file), accepted);
    }
};

// The .moc file is included below because moc's code for a Q_OBJECT class defined in a .cpp file
// needs to see that class.
TESSALY_TEST_MAIN(TestExportWriters)
#include "tst_exportwriters.moc"
