/*
 * Checks that spreadsheet, text and web page files come out of the readers as the same kind of
 * rows: cell texts, the row number in the sheet, and the columns whose digits were lost. Most
 * tests take a fixture or build a file in a temporary folder, open it with
 * SpreadsheetReader::open, which picks the reader, and collect what readRows hands to a callback.
 * Number and date rules are also tested directly on SpreadsheetNumber. Faults are expected as an
 * AppError, whose message failureOf returns for comparison. Very large inputs are streamed, so
 * that neither the test nor the reader has to hold them.
 */
#include "TestSupport.h"

#include "HandmadeXlsx.h"
#include "core/Errors.h"
#include "core/TextCodec.h"
#include "io/CsvReader.h"
#include "io/HtmlTableReader.h"
#include "io/SpreadsheetNumber.h"
#include "io/SpreadsheetReader.h"
#include "io/XlsWriter.h"

#include <QBuffer>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace tessaly;

namespace {

QString importFixture(const QString& name) {
    return test::fixturePath(QStringLiteral("people/fixtures/import/") + name);
}

// The callback returns true for every row, so the sheet is read to its end and kept in memory.
// That suits small files; millionRows counts in its own callback instead.
QList<SheetRow> readSheet(SpreadsheetReader& reader, int sheet) {
    QList<SheetRow> rows;
    reader.readRows(sheet, [&rows](const SheetRow& row) {
        rows << row;
        return true;
    });
    return rows;
}

// Goes straight to CsvReader, past the choice of reader that SpreadsheetReader::open makes. The
// buffer is opened before it is moved, because afterwards the reader owns it and this function can
// no longer reach it.
QList<SheetRow> readCsv(const QByteArray& bytes) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    CsvReader reader(std::move(buffer), QStringLiteral("t"));
    return readSheet(reader, 0);
}

// Opens the file and reads every sheet; the message of the AppError raised, else empty.
QString failureOf(const QString& path) {
    // Opening and reading share one try block, so a test need not know which of the two steps
    // finds the fault. Exceptions other than AppError are passed on and fail the test by
    // themselves.
    try {
        auto reader = SpreadsheetReader::open(path);
        for (int s = 0; s < reader->sheetNames().size(); ++s) {
            readSheet(*reader, s);
        }
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

// A file that can't be opened gives an empty array, the same as an empty file, so callers that
// need content have to check for it.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The number of bytes written is compared too, so a short write shows up here and not as a
// puzzling reader error later.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// These are the numbers the rows carry, not their places in the list; the two drift apart after a
// skipped blank row.
QList<qint64> numbers(const QList<SheetRow>& rows) {
    QList<qint64> out;
    for (const SheetRow& r : rows) {
        out << r.number;
    }
    return out;
}

}  // namespace

// Qt Test runs the slot with the suffix _data first and then the test once for each row it added,
// so the two names of a pair must change together. csvEncodingDecidedOnWholeFile has no such
// partner and runs once.
class TestSpreadsheetReaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fixtureCells_data();
    void fixtureCells();
    void rowNumbersAndSheets_data();
    void rowNumbersAndSheets();
    void readingAgainReadsAlike_data();
    void readingAgainReadsAlike();
    void csvParsing_data();
    void csvParsing();
    void csvEncodingDecidedOnWholeFile();
    void csvRoundedNumbers_data();
    void csvRoundedNumbers();
    void xlsxCells_data();
    void xlsxCells();
    void numberTexts_data();
    void numberTexts();
    void serialDates_data();
    void serialDates();
    void formatCodes_data();
    void formatCodes();
    void htmlTables_data();
    void htmlTables();
    void contentDecidesTheReader_data();
    void contentDecidesTheReader();
    void badInput_data();
    void badInput();
    void hugeCell_data();
    void hugeCell();
    void oversizedContentIsRefused_data();
    void oversizedContentIsRefused();
    void millionRows_data();
    void millionRows();
};

// Rows count from 1 as in the sheet, with the captions in row 1 of the people files, while columns
// count from 0. The casts to qint64 are needed: the type of each streamed value has to be the one
// declared for its column, and a plain 2 would be an int.
void TestSpreadsheetReaders::fixtureCells_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lost");

    // people.* : LibreOffice made the .xls and .xlsx from people.csv (quoted fields as text).
    for (const char* f : {"people.csv", "people.xls", "people.xlsx"}) {
        const QString file = QString::fromLatin1(f);
        // Returns the new test row by reference so that the values can be streamed onto the call.
        // The file name in front keeps the tags apart, since the same checks run for all three
        // files.
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(file + QStringLiteral(": ") + QLatin1String(what)));
        };
        row("identity number kept as text")
            << file << 0 << qint64(2) << 4 << QStringLiteral("110101199003078515") << false;
        row("identity number with check letter")
            << file << 0 << qint64(4) << 4 << QStringLiteral("11010119850101001X") << false;
        row("leading zero kept") << file << 0 << qint64(2) << 1 << QStringLiteral("0101") << false;
        row("integer without .0") << file << 0 << qint64(2) << 6 << QStringLiteral("1") << false;
        row("zero") << file << 0 << qint64(4) << 6 << QStringLiteral("0") << false;
        row("decimal") << file << 0 << qint64(3) << 6 << QStringLiteral("2.5") << false;
        row("phone number as number")
            << file << 0 << qint64(2) << 7 << QStringLiteral("13800138000") << false;
        // All three files must agree here, although the CSV holds the date as text and a workbook
        // date is a number shown through a format.
        row("date cell") << file << 0 << qint64(3) << 5 << QStringLiteral("2016-10-12") << false;
        row("comma inside text") << file << 0 << qint64(2) << 8 << QStringLiteral("说明,含逗号")
                                 << false;
        row("line break inside text")
            << file << 0 << qint64(4) << 8 << QStringLiteral("多行\n备注") << false;
        row("caption with a blank")
            << file << 0 << qint64(1) << 8 << QStringLiteral("备 注") << false;
    }
    // The CSV keeps every digit; the workbooks hold the unquoted number as a double.
    QTest::newRow("people.csv: unquoted identity number is text")
        << QStringLiteral("people.csv") << 0 << qint64(3) << 4
        << QStringLiteral("110101199203078526") << false;
    // Fifteen significant digits are shown: 110101199203078526 is 1.10101199203078526E+17, and
    // cutting after fourteen decimals rounds ...078526 up to ...079. The last digits can't be
    // recovered from that, hence the flag.
    for (const char* f : {"people.xls", "people.xlsx"}) {
        QTest::newRow(qPrintable(QLatin1String(f) + QLatin1String(": 18-digit number flagged")))
            << QString::fromLatin1(f) << 0 << qint64(3) << 4
            << QStringLiteral("1.10101199203079E+17") << true;
    }
    // titled.* : made from titled.fods; sheet 1 has a merged title, a blank row, the header in
    // row 3 and a building cell merged over rows 4 and 5.
    for (const char* f : {"titled.xls", "titled.xlsx"}) {
        const QString file = QString::fromLatin1(f);
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(file + QStringLiteral(": ") + QLatin1String(what)));
        };
        row("merged title") << file << 1 << qint64(1) << 0
                            << QStringLiteral("某社区人口登记表（2024年）") << false;
        row("full-width blank in header")
            << file << 1 << qint64(3) << 2 << QStringLiteral("姓　名") << false;
        row("Chinese date format")
            << file << 1 << qint64(4) << 4 << QStringLiteral("2008-08-08") << false;
        // Only the cell's format makes a number a date. Here 43466 stays as it is; the same value
        // under a date format reads 2019-01-01 in xlsxCells.
        row("serial number without date format")
            << file << 1 << qint64(4) << 6 << QStringLiteral("43466") << false;
        row("negative integer") << file << 1 << qint64(5) << 5 << QStringLiteral("-2") << false;
        // The zero at the end of the fraction is kept, so a flagged number always shows fourteen
        // decimals.
        row("18-digit number flagged")
            << file << 1 << qint64(4) << 3 << QStringLiteral("1.10101198001010E+17") << true;
        row("identity number as text")
            << file << 1 << qint64(5) << 3 << QStringLiteral("110101198102020027") << false;
        // Row 5 has no value of its own in column 0. The reader repeats the one from row 4, so
        // each person below a merged building cell still has a building.
        row("vertically merged cell filled down")
            << file << 1 << qint64(5) << 0 << QStringLiteral("3号楼") << false;
    }
}

void TestSpreadsheetReaders::fixtureCells() {
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(qint64, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, lost);

    auto reader = SpreadsheetReader::open(importFixture(file));
    const QList<SheetRow> rows = readSheet(*reader, sheet);
    // Searches by row number because the place in the list may differ: in the titled files row 2
    // is blank and left out, so row 4 is the third entry.
    const auto it = std::find_if(rows.cbegin(), rows.cend(),
                                 [row](const SheetRow& r) { return r.number == row; });
    QVERIFY2(it != rows.cend(), qPrintable(QStringLiteral("row %1 missing").arg(row)));
    QCOMPARE(it->cell(column), text);
    QCOMPARE(it->isLost(column), lost);
}

// The order of the sheet names matters as well as their spelling, since a sheet is addressed by
// its place in that list: index 1 is the second name. A CSV has one sheet, named after the file
// without its suffix.
void TestSpreadsheetReaders::rowNumbersAndSheets_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QList<qint64>>("rows");

    const QStringList titledSheets{QStringLiteral("说明"), QStringLiteral("人口")};
    // The blank row 2 is not handed on; the numbers stay those of the sheet.
    QTest::newRow("titled.xls") << QStringLiteral("titled.xls") << titledSheets << 1
                                << QList<qint64>{1, 3, 4, 5};
    QTest::newRow("titled.xlsx") << QStringLiteral("titled.xlsx") << titledSheets << 1
                                 << QList<qint64>{1, 3, 4, 5};
    // A record with a line break inside quotes is still one row.
    QTest::newRow("people.csv") << QStringLiteral("people.csv")
                                << QStringList{QStringLiteral("people")} << 0
                                << QList<qint64>{1, 2, 3, 4};
}

void TestSpreadsheetReaders::rowNumbersAndSheets() {
    QFETCH(QString, file);
    QFETCH(QStringList, sheets);
    QFETCH(int, sheet);
    QFETCH(QList<qint64>, rows);

    auto reader = SpreadsheetReader::open(importFixture(file));
    QCOMPARE(reader->sheetNames(), sheets);
    QCOMPARE(numbers(readSheet(*reader, sheet)), rows);
}

// Each row gives raw bytes, the cells expected from them and the expected row numbers. The bytes
// include the separators and line ends exactly as a file would hold them, because finding those
// and the encoding is part of what is tested.
void TestSpreadsheetReaders::csvParsing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("cells");
    QTest::addColumn<QList<qint64>>("rows");

    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // A comma between quotes belongs to the text, and a doubled quote stands for one: the third
    // field is written with two quotes between d and e and read with one.
    QTest::newRow("RFC 4180 quotes, CRLF")
        << QByteArray("a,\"b,c\",\"d\"\"e\"\r\nf,g\r\n")
        << QList<QStringList>{{"a", "b,c", "d\"e"}, {"f", "g"}} << QList<qint64>{1, 2};
    // The CR LF between the quotes comes out as a single line feed, and the last record counts
    // although no line end follows it.
    QTest::newRow("line break in quotes, no final newline")
        << QByteArray("a,\"x\r\ny\"\nb,c") << QList<QStringList>{{"a", "x\ny"}, {"b", "c"}}
        << QList<qint64>{1, 2};
    // One filled field is enough to keep a record, even when the first one is empty.
    QTest::newRow("empty quoted field")
        << QByteArray("\"\",b\n") << QList<QStringList>{{"", "b"}} << QList<qint64>{1};
    // Once the tab is taken as separator, a comma is ordinary text, so the last record has two
    // fields and not three.
    QTest::newRow("tab-separated with commas in text")
        << QByteArray("姓名\t备注\n张三\t有,逗号\n")
        << QList<QStringList>{{"姓名", "备注"}, {"张三", "有,逗号"}} << QList<qint64>{1, 2};
    // The third record is a lone comma, that is two empty fields, and counts as blank just like
    // the empty second one. Both are dropped but still counted, so b keeps number 4.
    QTest::newRow("blank records skipped, numbers kept")
        << QByteArray("a\n\n,\nb\n") << QList<QStringList>{{"a"}, {"b"}} << QList<qint64>{1, 4};
    QTest::newRow("old Mac line ends")
        << QByteArray("a\rb\r") << QList<QStringList>{{"a"}, {"b"}} << QList<qint64>{1, 2};
    // A quote opens a quoted field only as its first character. Taken as an opening quote here, it
    // would swallow the comma and the line end.
    QTest::newRow("quote inside an unquoted field is text")
        << QByteArray("ab\"c,d\n") << QList<QStringList>{{"ab\"c", "d"}} << QList<qint64>{1};
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF姓名,房号\n")
                                    << QList<QStringList>{{"姓名", "房号"}} << QList<qint64>{1};
    // No BOM announces this encoding, so it has to be found from the bytes themselves.
    QTest::newRow("GB18030") << textcodec::toGb18030(QStringLiteral("姓名,房号\n张三,0101\n"))
                             << QList<QStringList>{{"姓名", "房号"}, {"张三", "0101"}}
                             << QList<qint64>{1, 2};
    // The encoder adds no BOM by default, so the two bytes FF FE are put in front by hand.
    QTest::newRow("UTF-16 with BOM")
        << QByteArray("\xFF\xFE") +
               QByteArray(utf16.encode(QStringLiteral("姓名\t备注\r\n李四\t无\r\n")))
        << QList<QStringList>{{"姓名", "备注"}, {"李四", "无"}} << QList<qint64>{1, 2};
}

void TestSpreadsheetReaders::csvParsing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, cells);
    QFETCH(QList<qint64>, rows);

    const QList<SheetRow> read = readCsv(bytes);
    QList<QStringList> got;
    for (const SheetRow& r : read) {
        got << r.cells;
    }
    // Texts are compared before numbers, so a wrongly split record is reported by its cells first.
    QCOMPARE(got, cells);
    QCOMPARE(numbers(read), rows);
}

void TestSpreadsheetReaders::csvEncodingDecidedOnWholeFile() {
    // Chinese text appears only after the first chunks: the encoding must still be found.
    QByteArray bytes;
    // Four bytes a record make 75,000 records of plain ASCII, which read the same in UTF-8 and
    // GB18030. Only the bytes of the very last record can decide, so a decision made on the first
    // part of the file would garble the two names.
    while (bytes.size() < 300000) {
        bytes += "1,2\n";
    }
    bytes += textcodec::toGb18030(QStringLiteral("张三,李四\n"));
    const QList<SheetRow> rows = readCsv(bytes);
    QCOMPARE(rows.last().cells, (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
}

// A cell is flagged only when it is a number in scientific form as a whole and large enough for
// digits to have been dropped. The rows stand on both sides of that rule: 1.5e15 is flagged, while
// 1.2E+05, a plain string of 18 digits and a number inside other text are not.
void TestSpreadsheetReaders::csvRoundedNumbers_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("lost");
    // A CSV saved by a spreadsheet program holds what the cell showed.
    QTest::newRow("identity number shown in General format")
        << QStringLiteral("1.10101E+17") << true;
    QTest::newRow("fifteen significant digits") << QStringLiteral("1.10101199003079E+17") << true;
    QTest::newRow("lower case, no plus") << QStringLiteral("1.5e15") << true;
    QTest::newRow("the digits themselves") << QStringLiteral("110101199003078515") << false;
    QTest::newRow("small number in scientific form") << QStringLiteral("1.2E+05") << false;
    QTest::newRow("text around it") << QStringLiteral("见1E+20号") << false;
}

// Flagging must not alter the cell: its text is expected back unchanged. The plain "a" in front
// proves that the flag belongs to one column and not to the whole row.
void TestSpreadsheetReaders::csvRoundedNumbers() {
    QFETCH(QString, cell);
    QFETCH(bool, lost);
    const QList<SheetRow> rows = readCsv("a," + cell.toUtf8() + "\n");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].cell(1), cell);
    QCOMPARE(rows[0].isLost(1), lost);
    QVERIFY(!rows[0].isLost(0));
}

// Every row supplies the inside of the sheet and, where needed, shared strings, styles and the
// workbook setting; "none" leaves a piece out. The last column lists the indexes of the cells that
// lost digits, so an empty list means that none did.
void TestSpreadsheetReaders::xlsxCells_data() {
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QByteArray>("sharedStrings");
    QTest::addColumn<QByteArray>("styles");
    QTest::addColumn<QByteArray>("workbookPr");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QList<int>>("lost");

    const QByteArray none;
    // There is no cell B1, so an empty text has to fill its place and keep C1 in the third column.
    // The text of C1 is cut into two runs that must be joined.
    QTest::newRow("inline strings, as streaming writers make them")
        << QByteArray(
               "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>张三</t></is></c>"
               "<c r=\"C1\" t=\"inlineStr\"><is><r><t>1</t></r><r><t>号楼</t></r></is></c></row>")
        << none << none << none << QStringList{"张三", "", "1号楼"} << QList<int>{};
    // The value of such a cell is an index from 0 into the shared strings: A1 holds 1 and gets the
    // second entry, B1 holds 0 and gets the first. Text under rPh only tells how to pronounce the
    // entry and must not be added to it.
    QTest::newRow("shared strings: runs joined, phonetic reading left out")
        << QByteArray(
               "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" "
               "t=\"s\"><v>0</v></c></row>")
        << QByteArray(
               "<si><t>备注</t></si><si><r><t>王</t></r><r><t>五</t></r>"
               "<rPh sb=\"0\" eb=\"1\"><t>おう</t></rPh></si>")
        << none << none << QStringList{"王五", "备注"} << QList<int>{};
    // The format writes control characters as _xHHHH_, so _x000D_ is one carriage return. For a
    // formula the stored result is taken and the formula ignored. The cells after the first also
    // show that each type is read by its own rule.
    QTest::newRow("escaped characters, booleans, errors, formula results")
        << QByteArray(
               "<row r=\"1\"><c t=\"inlineStr\"><is><t>a_x000D_b</t></is></c><c "
               "t=\"b\"><v>1</v></c>"
               "<c t=\"e\"><v>#N/A</v></c><c t=\"str\"><f>A1&amp;\"x\"</f><v>abx</v></c></row>")
        << none << none << none << QStringList{"a\rb", "TRUE", "#N/A", "abx"} << QList<int>{};
    // Without references, position alone counts: each cell goes one column further and each row
    // one number on. Only the first row is compared, so the second is there to follow it without a
    // reference of its own.
    QTest::newRow("cells and rows without references")
        << QByteArray("<row><c><v>7</v></c><c><v>8</v></c></row><row><c><v>9</v></c></row>") << none
        << none << none << QStringList{"7", "8"} << QList<int>{};
    // The attribute s is an index into cellXfs, not a format number: s="1" leads to numFmtId 14
    // and s="2" to 164, which is defined in numFmts. Half a day in 43466.5 gives 12:00:00, while
    // s="0" has no date format and leaves 43466 a number.
    QTest::newRow("built-in date format 14 and a custom one")
        << QByteArray(
               "<row r=\"1\"><c s=\"1\"><v>43466</v></c><c s=\"2\"><v>43466.5</v></c>"
               "<c s=\"0\"><v>43466</v></c></row>")
        << none
        << QByteArray(
               "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy/mm/dd\\ hh:mm\"/></numFmts>"
               "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs>")
        << none << QStringList{"2019-01-01", "2019-01-01 12:00:00", "43466"} << QList<int>{};
    // This setting moves day 0 to 1904-01-01, so the same serial number means a different date
    // than in other workbooks. Ignoring it would shift every date by about four years.
    QTest::newRow("1904 date system")
        << QByteArray("<row r=\"1\"><c s=\"1\"><v>0</v></c><c s=\"1\"><v>1</v></c></row>") << none
        << QByteArray("<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>")
        << QByteArray("<workbookPr date1904=\"1\"/>") << QStringList{"1904-01-01", "1904-01-02"}
        << QList<int>{};
    // A time of midnight is dropped, so the cell reads like any other plain date.
    QTest::newRow("ISO date cell")
        << QByteArray("<row r=\"1\"><c t=\"d\"><v>2020-02-29T00:00:00</v></c></row>") << none
        << none << none << QStringList{"2020-02-29"} << QList<int>{};
    // Format 49 is the text format, but the file still stores a number, so the usual limit
    // applies. 999999999999999 has fifteen digits and is exact; the 18-digit value is rounded and
    // flagged, which is why only index 0 is listed.
    QTest::newRow("text-formatted number is still a number; big one flagged")
        << QByteArray(
               "<row r=\"1\"><c s=\"1\"><v>110101199003078515</v></c><c "
               "s=\"1\"><v>999999999999999</v></c></row>")
        << none << QByteArray("<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"49\"/></cellXfs>")
        << none << QStringList{"1.10101199003079E+17", "999999999999999"} << QList<int>{0};
    // With no styles at all, index 99 points nowhere. The cell must fall back to a plain number
    // and not stop the import.
    QTest::newRow("style index beyond the styles")
        << QByteArray("<row r=\"1\"><c s=\"99\"><v>3.25</v></c></row>") << none << none << none
        << QStringList{"3.25"} << QList<int>{};
}

void TestSpreadsheetReaders::xlsxCells() {
    QFETCH(QByteArray, sheetData);
    QFETCH(QByteArray, sharedStrings);
    QFETCH(QByteArray, styles);
    QFETCH(QByteArray, workbookPr);
    QFETCH(QStringList, cells);
    QFETCH(QList<int>, lost);

    // Declared before the reader and so destroyed after it: whatever file the reader holds is
    // released before the folder is deleted.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("case.xlsx"));
    QVERIFY(HandmadeXlsx::write(path,
                                HandmadeXlsx::parts(sheetData, sharedStrings, styles, workbookPr)));
    auto reader = SpreadsheetReader::open(path);
    const QList<SheetRow> rows = readSheet(*reader, 0);
    // Guards the calls of first() below, which must not be made on an empty list.
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first().number, qint64(1));
    QCOMPARE(rows.first().cells, cells);
    QCOMPARE(rows.first().lostPrecision, lost);
}

// The limit lies at 1e15, the first number with sixteen digits. Below it a whole number is written
// out in full; from there on it gets fifteen significant digits in scientific form and the flag,
// with the sign kept for negative values.
void TestSpreadsheetReaders::numberTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lost");

    QTest::newRow("integer") << 3.0 << QStringLiteral("3") << false;
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0") << false;
    QTest::newRow("15-digit identity number (old cards) is exact")
        << 110101800101001.0 << QStringLiteral("110101800101001") << false;
    QTest::newRow("16 digits can no longer be trusted")
        << 1e15 << QStringLiteral("1.00000000000000E+15") << true;
    QTest::newRow("negative large") << -2e17 << QStringLiteral("-2.00000000000000E+17") << true;
    // The sum is held as 0.30000000000000004. Rounding to fifteen significant digits removes the
    // tail that the user never typed.
    QTest::newRow("binary fraction noise hidden") << 0.1 + 0.2 << QStringLiteral("0.3") << false;
    QTest::newRow("decimal") << 1234.5 << QStringLiteral("1234.5") << false;
}

void TestSpreadsheetReaders::numberTexts() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(bool, lost);

    // Starts as the opposite of what is expected, so a text() that never sets the flag fails for
    // both outcomes.
    bool flagged = !lost;
    QCOMPARE(SpreadsheetNumber::text(value, &flagged), text);
    QCOMPARE(flagged, lost);
}

void TestSpreadsheetReaders::serialDates_data() {
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");

    // The enum goes through the test table as an int and is turned back in serialDates.
    const int date = int(SpreadsheetNumber::Format::Date);
    const int dateTime = int(SpreadsheetNumber::Format::DateTime);
    const int time = int(SpreadsheetNumber::Format::Time);
    QTest::newRow("first day") << 1.0 << false << date << QStringLiteral("1900-01-01");
    QTest::newRow("day before the phantom leap day")
        << 59.0 << false << date << QStringLiteral("1900-02-28");
    // Spreadsheet programs count a 29 February 1900 that never existed. QDate has no such day, so
    // this text can't come from ordinary date arithmetic, and serials up to 59 need a different
    // offset from those after 60.
    QTest::newRow("phantom leap day") << 60.0 << false << date << QStringLiteral("1900-02-29");
    QTest::newRow("day after it") << 61.0 << false << date << QStringLiteral("1900-03-01");
    QTest::newRow("ordinary day") << 45000.0 << false << date << QStringLiteral("2023-03-15");
    QTest::newRow("date format drops the time")
        << 45000.75 << false << date << QStringLiteral("2023-03-15");
    // The fraction is a part of a day: 0.75 of 24 hours is 18:00:00. Under a pure date format the
    // same value loses it, as the row above shows.
    QTest::newRow("date and time")
        << 45000.75 << false << dateTime << QStringLiteral("2023-03-15 18:00:00");
    QTest::newRow("midnight shows no time")
        << 45000.0 << false << dateTime << QStringLiteral("2023-03-15");
    // 0.0000001 of a day is less than a hundredth of a second, so the result must be the full
    // second without a remainder.
    QTest::newRow("time rounded to the second")
        << 0.5000001 << false << time << QStringLiteral("12:00:00");
    // The two systems lie 1,462 days apart, which moves 45000 from 2023-03-15 to 2027-03-16.
    QTest::newRow("1904 system") << 45000.0 << true << date << QStringLiteral("2027-03-16");
    // 2958465 is the last day of the year 9999. A value past it, or below zero, gives an empty
    // text and no invented date.
    QTest::newRow("beyond 9999-12-31") << 2958466.0 << false << date << QString();
    QTest::newRow("negative") << -1.0 << false << date << QString();
}

void TestSpreadsheetReaders::serialDates() {
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(int, format);
    QFETCH(QString, text);
    QCOMPARE(SpreadsheetNumber::serialDate(serial, date1904, SpreadsheetNumber::Format(format)),
             text);
}

// A format code is judged by its letters for year, month, day, hour, minute and second, but only
// after quoted text, escaped characters and most bracketed parts are set aside. The d in [Red], in
// " days" and after a backslash would otherwise turn plain numbers into dates.
void TestSpreadsheetReaders::formatCodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("format");

    const int number = int(SpreadsheetNumber::Format::Number);
    const int date = int(SpreadsheetNumber::Format::Date);
    const int dateTime = int(SpreadsheetNumber::Format::DateTime);
    const int time = int(SpreadsheetNumber::Format::Time);
    QTest::newRow("General") << QStringLiteral("General") << number;
    QTest::newRow("scientific") << QStringLiteral("0.00E+00") << number;
    QTest::newRow("text") << QStringLiteral("@") << number;
    QTest::newRow("colour and currency")
        << QStringLiteral("[Red][$¥-804]#,##0.00;-#,##0.00") << number;
    QTest::newRow("quoted letters are not tokens") << QStringLiteral("0\" days\"") << number;
    QTest::newRow("escaped letters") << QStringLiteral("0\\d") << number;
    QTest::newRow("ISO date") << QStringLiteral("yyyy\\-mm\\-dd") << date;
    // The brackets and the quoted characters between the letters are skipped, which leaves y, m
    // and d.
    QTest::newRow("Chinese date") << QStringLiteral("[DBNum1][$-804]yyyy\"年\"m\"月\"d\"日\"")
                                  << date;
    QTest::newRow("month and year") << QStringLiteral("mmm-yy") << date;
    // The letter m is ambiguous: next to h it means minutes, so no date part is found here,
    // whereas mmm-yy above is a month.
    QTest::newRow("minutes are not months") << QStringLiteral("h:mm AM/PM") << time;
    // Brackets are not always decoration: [h] counts hours beyond 24 and makes the code a time.
    QTest::newRow("elapsed hours") << QStringLiteral("[h]:mm") << time;
    QTest::newRow("date and time") << QStringLiteral("yyyy/m/d h:mm") << dateTime;
}

void TestSpreadsheetReaders::formatCodes() {
    QFETCH(QString, code);
    QFETCH(int, format);
    QCOMPARE(int(SpreadsheetNumber::classify(code)), format);
}

// A row as "number: cell|cell|...".
QStringList rowTexts(const QList<SheetRow>& rows) {
    QStringList out;
    for (const SheetRow& r : rows) {
        // The number is filled in first and the cells last, so a percent sign in a cell is never
        // taken for a placeholder.
        out << QStringLiteral("%1: %2").arg(r.number).arg(r.cells.join(u'|'));
    }
    return out;
}

void TestSpreadsheetReaders::readingAgainReadsAlike_data() {
    QTest::addColumn<QString>("file");
    // The titled files bring two sheets and merged cells, the people files a single sheet, with
    // the CSV as the reader that has no workbook behind it.
    for (const char* f : {"titled.xlsx", "titled.xls", "people.xlsx", "people.csv"}) {
        QTest::newRow(f) << QString::fromLatin1(f);
    }
}

// The import reads a sheet again after its preview, with the same reader: a preview stopped
// after two rows and the other sheets read in between change none of its rows (merged cells
// filled down included).
void TestSpreadsheetReaders::readingAgainReadsAlike() {
    QFETCH(QString, file);
    auto reader = SpreadsheetReader::open(importFixture(file));
    const int sheets = int(reader->sheetNames().size());
    // Goes through the sheets from last to first and stops each at its second row. This leaves the
    // reader in the state a preview would leave, with the first sheet touched last.
    for (int s = sheets - 1; s >= 0; --s) {
        int seen = 0;
        reader->readRows(s, [&seen](const SheetRow&) { return ++seen < 2; });
    }
    for (int s = sheets - 1; s >= 0; --s) {
        // A new reader for each sheet gives the expected rows, so nothing remembered from an
        // earlier read can hide in both sides of the comparison.
        auto fresh = SpreadsheetReader::open(importFixture(file));
        const QStringList expected = rowTexts(readSheet(*fresh, s));
        // Without this check, two empty results would count as equal.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(rowTexts(readSheet(*reader, s)), expected);
    }
}

void TestSpreadsheetReaders::htmlTables_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QStringList>("rows");

    const QStringList one{QStringLiteral("page")};
    // What web systems write: Excel's namespaces, a charset in the head, a title row over
    // every column, the source indented, entities, breaks inside a cell.
    QTest::newRow("web system export in GB2312")
        << textcodec::toGb18030(QStringLiteral(
               "<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\r\n<head>\r\n"
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
               "<style>td{mso-number-format:\"\\@\"} /* <td>x</td> */</style>\r\n"
               "<script>var s = \"<table><tr><td>no</td></tr></table>\";</script>\r\n"
               "</head><body><!-- <table><tr><td>comment</td></tr></table> -->\r\n"
               "<table border=1>\r\n"
               "  <tr><td colspan=\"3\" align=center>人口登记表</td></tr>\r\n"
               "  <tr><th>姓名</th><th>身份证号</th><th>备注</th></tr>\r\n"
               "  <tr>\r\n    <td>\r\n      张三\r\n    </td>\r\n"
               "    <td x:str>110101199003078515</td>\r\n"
               "    <td>多行<br style='mso-data-placement:same-cell'/>备注&nbsp;&amp;&lt;b&gt;"
               "&#20013;&#x6587;&bogus; a &lt b</td>\r\n  </tr>\r\n"
               "  <tr><td></td><td></td><td>&nbsp;</td></tr>\r\n"
               "  <tr><td>李　四</td><td>0012</td><td>句一<p>句二</p>句三</td></tr>\r\n"
               "</table></body></html>"))
        << one << 0
        << QStringList{"1: 人口登记表", "2: 姓名|身份证号|备注",
                       "3: 张三|110101199003078515|多行\n备注 &<b>中文&bogus; a < b", "4: || ",
                       "5: 李　四|0012|句一\n句二\n句三"};
    // The cell 1号楼 covers rows 2 to 4, so in row 3 the first td written, 02, belongs to column 1.
    // In row 2 the cell 01 takes columns 1 and 2: its text stands in the first, the second stays
    // empty, and a lands in column 3.
    QTest::newRow("rowspan repeats the text below, colspan takes its columns")
        << QByteArray(
               "<table><tr><td>楼</td><td>房</td><td>名</td><td>注</td></tr>"
               "<tr><td rowspan=3>1号楼</td><td colspan='2'>01</td><td>a</td></tr>"
               "<tr><td>02</td><td>乙</td><td rowspan=\"2\">b</td></tr>"
               "<tr><td>03</td><td>丙</td></tr>"
               "<tr><td>2号楼</td></tr></table>")
        << one << 0
        << QStringList{"1: 楼|房|名|注", "2: 1号楼|01||a", "3: 1号楼|02|乙|b", "4: 1号楼|03|丙|b",
                       "5: 2号楼"};
    // Spaces typed in a cell are data and stay, even at its ends. A line break in the source
    // together with the indent after it is only layout and becomes one space, except inside pre.
    QTest::newRow("blanks kept, source line breaks not; pre keeps them all")
        << QByteArray(
               "<table><tr><td>  两端  </td><td>制表\t符</td>"
               "<td><pre>  a\n  b  </pre></td><td>x\n   y</td></tr></table>")
        << one << 0 << QStringList{"1:   两端  |制表\t符|  a\n  b  |x y"};
    // A new TD or TR ends the one before it, and cells that come before any TR form a row of their
    // own. The names are in capitals, so the case of tags must not matter.
    QTest::newRow("cells and rows without their end tags, no tr at all")
        << QByteArray("\xEF\xBB\xBF<TABLE><TD>甲<TD>乙<TR><TD>丙</TABLE>") << one << 0
        << QStringList{"1: 甲|乙", "2: 丙"};
    // The outer table holds nothing but other tables, so it gives no sheet. The two inner ones are
    // numbered in page order, and index 1 is the second.
    QTest::newRow("a layout table around two tables with data")
        << QByteArray(
               "<table><tr><td><table><tr><td>名单一</td></tr></table></td>"
               "<td><table><tr><td>名单二</td></tr><tr><td>王五</td></tr></table></td>"
               "</tr></table>")
        << QStringList{"表格1", "表格2"} << 1 << QStringList{"1: 名单二", "2: 王五"};
    QByteArray utf16("\xFF\xFE");
    const QString page = QStringLiteral("<table><tr><td>𪚥😀</td></tr></table>");
    // size() counts UTF-16 units and not characters, so twice that is the length in bytes, with
    // the two surrogate pairs included.
    utf16.append(reinterpret_cast<const char*>(page.utf16()), page.size() * 2);
    QTest::newRow("UTF-16 with its BOM") << utf16 << one << 0 << QStringList{"1: 𪚥😀"};
}

void TestSpreadsheetReaders::htmlTables() {
    QFETCH(QByteArray, page);
    QFETCH(QStringList, sheets);
    QFETCH(int, sheet);
    QFETCH(QStringList, rows);

    QTemporaryDir dir;
    // The name matters twice: its suffix .xls is wrong for a page and must be ignored, and its
    // stem is the sheet name expected when the page has a single table.
    const QString path = dir.filePath(QStringLiteral("page.xls"));
    writeBytes(path, page);
    auto reader = SpreadsheetReader::open(path);
    QCOMPARE(reader->sheetNames(), sheets);
    QCOMPARE(rowTexts(readSheet(*reader, sheet)), rows);
    // A sink that stops is obeyed.
    int seen = 0;
    // The callback refuses the very first row. readRows must then return false and not call it
    // again, so the count stays at 1.
    QVERIFY(!reader->readRows(sheet, [&seen](const SheetRow&) { return ++seen < 1; }));
    QCOMPARE(seen, 1);
}

void TestSpreadsheetReaders::contentDecidesTheReader_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");

    const QByteArray page(
        "<table><tr><td>姓名</td><td>房号</td></tr><tr><td>张三</td><td>0101</td>"
        "</tr></table>");
    const QByteArray tabs("姓名\t房号\r\n张三\t0101\r\n");
    const QStringList expect{"1: 姓名|房号", "2: 张三|0101"};
    // Six names times two contents: each suffix, the lack of one included, must give the same
    // rows, so the suffix plays no part in the choice.
    for (const char* name : {"a.xls", "a.xlsx", "a.csv", "a.txt", "a.htm", "a"}) {
        QTest::newRow(qPrintable(QStringLiteral("page named %1").arg(QLatin1String(name))))
            << QString::fromLatin1(name) << page << expect;
        QTest::newRow(qPrintable(QStringLiteral("tab text named %1").arg(QLatin1String(name))))
            << QString::fromLatin1(name) << tabs << expect;
    }
    QTest::newRow("GB18030 tab text named .xls")
        << QStringLiteral("a.xls") << textcodec::toGb18030(QString::fromUtf8(tabs)) << expect;
    // A BOM, blanks and a doctype may stand before the first tag, so looking only at the first
    // byte would not recognise the page.
    QTest::newRow("page after blanks and a BOM, doctype first")
        << QStringLiteral("a.xls") << "\xEF\xBB\xBF \r\n<!DOCTYPE html><HTML>" + page << expect;
    QTest::newRow("comma text named .xls")
        << QStringLiteral("a.xls") << QByteArray("姓名,房号\n张三,0101\n") << expect;
    // A leading tag is not enough to make a page. Without a table or page around it, this is text,
    // and the tags stay part of the first cell.
    QTest::newRow("text that starts with markup but is no page")
        << QStringLiteral("a.csv") << QByteArray("<b>姓名</b>,房号\n张三,0101\n")
        << QStringList{"1: <b>姓名</b>|房号", "2: 张三|0101"};
}

void TestSpreadsheetReaders::contentDecidesTheReader() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    writeBytes(path, bytes);
    auto reader = SpreadsheetReader::open(path);
    QCOMPARE(reader->sheetNames().size(), 1);
    QCOMPARE(rowTexts(readSheet(*reader, 0)), rows);
}

// The message column holds a part of the expected text. Where several faults could be confused it
// is a whole sentence, and elsewhere the telling word is enough, such as 密码 for a protected file.
void TestSpreadsheetReaders::badInput_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArray xls = fileBytes(importFixture(QStringLiteral("people.xls")));
    const QByteArray xlsx = fileBytes(importFixture(QStringLiteral("people.xlsx")));
    // fileBytes returns nothing for a fixture that can't be read, and the edits below write at
    // fixed places inside these arrays.
    QVERIFY(!xls.isEmpty() && !xlsx.isEmpty());

    QByteArray damagedXls = xls;
    // Overwrites 2,048 bytes but leaves the first 1,024 alone, header included, so the file is
    // still recognised as an .xls and the damage has to be found while it is read.
    for (int i = 1024; i < 3072; ++i) {
        damagedXls[i] = char(0xAB);
    }
    QByteArray damagedXlsx = xlsx;
    const qsizetype sheet = damagedXlsx.indexOf("xl/worksheets/sheet1.xml");
    QVERIFY(sheet > 0);
    // The entry's name is 24 characters long, so the damage starts 36 bytes after it. XOR with a
    // value other than zero changes each of the 140 bytes for certain, which writing a fixed value
    // would not.
    for (qsizetype i = sheet + 60; i < sheet + 200; ++i) {
        damagedXlsx[i] = char(damagedXlsx[i] ^ 0x5A);
    }
    // Excel saves a protected .xlsx as a compound file holding the encrypted zip.
    QByteArray encryptedXlsx("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    encryptedXlsx += QByteArray(1024, '\0');
    encryptedXlsx += QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    encryptedXlsx += QByteArray(1024, '\0');

    QTest::newRow("empty .xls") << QStringLiteral("x.xls") << QByteArray() << QStringLiteral("空");
    QTest::newRow("empty .xlsx") << QStringLiteral("x.xlsx") << QByteArray()
                                 << QStringLiteral("空");
    QTest::newRow("empty .csv") << QStringLiteral("x.csv") << QByteArray() << QStringLiteral("空");
    // Text made only of blanks and line ends counts as empty, just like a file of no bytes.
    QTest::newRow("blank .txt") << QStringLiteral("x.txt") << QByteArray(" \r\n\t\n")
                                << QStringLiteral("空");
    QTest::newRow("truncated .xls")
        << QStringLiteral("x.xls") << xls.left(xls.size() / 2) << QStringLiteral("损坏或不完整");
    QTest::newRow("truncated .xlsx")
        << QStringLiteral("x.xlsx") << xlsx.left(xlsx.size() / 2) << QStringLiteral("不完整");
    QTest::newRow("damaged .xls") << QStringLiteral("x.xls") << damagedXls
                                  << QStringLiteral("损坏或不完整");
    QTest::newRow("damaged .xlsx")
        << QStringLiteral("x.xlsx") << damagedXlsx << QStringLiteral("损坏或不完整");
    // FreeXL reads past its buffers on these; they must never reach it.
    QByteArray longName = xls;
    // A directory entry begins with its name in a field of 64 bytes, and the name's length follows
    // at offset 0x40, low byte first. The bytes F5 FF make it 65,525, far more than the field can
    // hold.
    const qsizetype entry = longName.indexOf(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
    QVERIFY(entry > 0);
    longName[entry + 0x40] = char(0xF5);
    longName[entry + 0x41] = char(0xFF);
    QByteArray longSheetName = xls;
    // The name of a sheet follows a length byte and a flag byte. Finding 06 00 before "people"
    // points at that length, which then claims 240 characters where six are stored.
    const qsizetype sheetName = longSheetName.indexOf(QByteArray("\x06\0people", 8));
    QVERIFY(sheetName > 0);
    longSheetName[sheetName] = char(0xF0);
    QTest::newRow(".xls directory name longer than its entry")
        << QStringLiteral("x.xls") << longName
        << QStringLiteral("工作簿已损坏或不完整，无法读取。");
    QTest::newRow(".xls sheet name longer than its record")
        << QStringLiteral("x.xls") << longSheetName
        << QStringLiteral("工作簿已损坏或不完整，无法读取。");
    // Each of these stored inputs must end in the same refusal as the two files altered by hand
    // above.
    for (const char* found : {"regress-directory-name-length", "regress-format-string-length",
                              "regress-root-stream-size"}) {
        QTest::newRow(qPrintable(QStringLiteral("fuzzer input %1").arg(QLatin1String(found))))
            << QStringLiteral("x.xls")
            << fileBytes(test::fixturePath(
                   QStringLiteral("fuzz/corpus/xls/%1.xls").arg(QLatin1String(found))))
            << QStringLiteral("工作簿已损坏或不完整，无法读取。");
    }
    QTest::newRow("password-protected .xls (LibreOffice)")
        << QStringLiteral("x.xls") << fileBytes(importFixture(QStringLiteral("locked.xls")))
        << QStringLiteral("密码");
    QTest::newRow("password-protected .xlsx (compound file)")
        << QStringLiteral("x.xlsx") << encryptedXlsx << QStringLiteral("密码");
    // The first four bytes are the zip signature, enough to be taken for an .xlsx, and what
    // follows is no archive.
    QTest::newRow("zip that is no workbook")
        << QStringLiteral("x.xlsx") << QByteArray("PK\x03\x04garbage", 11)
        << QStringLiteral("不是有效的Excel工作簿");
    // FreeXL reads a text from its record and one more: a longer one fails the whole workbook,
    // so the clerk is told where it is.
    const struct {
        const char* name;
        int row;
        const char* where;
    } longCells[] = {
        {".xls cell longer than FreeXL reads", 1, "工作表“Sheet1”的单元格B3中有很长的文字"},
        {".xls long cell on the second sheet", XlsWriter::kRowsPerSheet + 1,
         "工作表“Sheet2”的单元格B3中有很长的文字"},
    };
    for (const auto& c : longCells) {
        QTemporaryDir dir;
        ExportTable table;
        table.headers = QStringList{QStringLiteral("姓名"), QStringLiteral("备注")};
        table.rowCount = c.row + 2;
        table.cell = [&c](int row, int col) {
            // 9,000 characters of two bytes each are 18,000 bytes. A record of this format holds
            // at most 8,224, so the text needs three of them.
            return row == c.row && col == 1 ? QString(9000, u'长') : QStringLiteral("短");
        };
        const QString path = dir.filePath(QStringLiteral("long.xls"));
        QVERIFY(XlsWriter().write(table, path, {}));
        // The bytes are copied into the test row now, because the folder and the file in it are
        // gone at the end of this pass.
        QTest::newRow(c.name) << QStringLiteral("x.xls") << fileBytes(path)
                              << QString::fromUtf8(c.where);
    }
    QTest::newRow("binary named .xls")
        << QStringLiteral("x.xls") << QByteArray("\x01\x02\x03xyz", 6)
        << QStringLiteral("不是有效的Excel 97-2003工作簿");
    QTest::newRow("page without a table")
        << QStringLiteral("x.xls") << QByteArray("<html><body><p>姓名 张三</p></body></html>")
        << QStringLiteral("没有含数据的表格");
    // Line breaks and blanks in a cell are not data, so neither table counts and the message is
    // the same as for a page without one.
    QTest::newRow("page with empty tables")
        << QStringLiteral("x.htm")
        << QByteArray("<table><tr><td>\r\n  </td></tr></table><table></table>")
        << QStringLiteral("没有含数据的表格");
    // One character over the limit is the smallest cell that must be refused.
    QTest::newRow("page cell beyond the limit")
        << QStringLiteral("x.xls")
        << "<table><tr><td>" + QByteArray(HtmlTableReader::kMaxCellChars + 1, 'x') +
               "</td></tr></table>"
        << QStringLiteral("单元格内容过长");
    // One hundred tables, each opened inside a cell of the one before and never closed, so the
    // depth has to be limited while reading.
    QTest::newRow("page tables nested without end")
        << QStringLiteral("x.xls") << QByteArray("<table><tr><td>").repeated(100)
        << QStringLiteral("表格嵌套过深");
    // A zero byte doesn't occur in text, so one is enough to refuse the file. The length is given
    // so that the literal isn't cut off there.
    QTest::newRow("binary named .csv")
        << QStringLiteral("x.csv") << QByteArray("a,b\0c\n", 6) << QStringLiteral("二进制");
    // The quote is still open when the file ends. Handing on the half record would hide that the
    // file was cut short.
    QTest::newRow("CSV cut inside quotes")
        << QStringLiteral("x.csv") << QByteArray("姓名,备注\n张三,\"未完")
        << QStringLiteral("引号没有结束");
}

void TestSpreadsheetReaders::badInput() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    writeBytes(path, bytes);
    const QString failure = failureOf(path);
    // A file that is read without an error gives an empty failure, which contains none of the
    // messages, so it fails here too.
    QVERIFY2(failure.contains(message), qPrintable(failure));
}

void TestSpreadsheetReaders::hugeCell_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << QStringLiteral("csv");
    QTest::newRow("xlsx shared string") << QStringLiteral("xlsx-shared");
    QTest::newRow("xlsx inline string") << QStringLiteral("xlsx-inline");
}

void TestSpreadsheetReaders::hugeCell() {
    QFETCH(QString, format);
    // Each character takes three bytes in UTF-8, so the cell is 300,000 bytes long and can't fit
    // in a small read buffer. It must arrive whole: a long cell is no error as long as it stays
    // under the limits.
    const QString huge(100000, QChar(0x5907));  // "备" a hundred thousand times
    QTemporaryDir dir;
    QString path;
    if (format == QLatin1String("csv")) {
        path = dir.filePath(QStringLiteral("huge.csv"));
        writeBytes(path, QByteArray("a,\"") + huge.toUtf8() + "\",b\n");
    } else {
        path = dir.filePath(QStringLiteral("huge.xlsx"));
        const bool shared = format == QLatin1String("xlsx-shared");
        // The text sits either in the sheet itself or in the shared strings, with only index 0 in
        // the cell, because the two are read on different paths.
        const QByteArray cell =
            shared ? QByteArray("<c r=\"B1\" t=\"s\"><v>0</v></c>")
                   : "<c r=\"B1\" t=\"inlineStr\"><is><t>" + huge.toUtf8() + "</t></is></c>";
        QVERIFY(HandmadeXlsx::write(
            path, HandmadeXlsx::parts(
                      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c>" + cell +
                          "<c r=\"C1\" t=\"inlineStr\"><is><t>b</t></is></c></row>",
                      shared ? "<si><t>" + huge.toUtf8() + "</t></si>" : QByteArray())));
    }
    auto reader = SpreadsheetReader::open(path);
    const QList<SheetRow> rows = readSheet(*reader, 0);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].cells.size(), 3);
    QCOMPARE(rows[0].cells[1], huge);
    // The cell after the long one shows that reading went on at the right place.
    QCOMPARE(rows[0].cells[2], QStringLiteral("b"));
}

// Refused as soon as a cell or a row passes its limit, before the rest is read into memory.
void TestSpreadsheetReaders::oversizedContentIsRefused_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("message");
    // Reaching the end of the sheet would say "不完整": the cell is refused long before.
    QTest::newRow("xlsx cell that never ends") << "xlsx-endless"
                                               << "单元格内容过长";
    QTest::newRow("xlsx row of long shared strings") << "xlsx-row"
                                                     << "第2行的内容过长";
    // One field of this length is accepted in hugeCell. It is the sum over the row that goes too
    // far: eleven times 100,000 characters are 1.1 million. A short first row makes sure that the
    // message names the right one.
    QTest::newRow("csv row of long fields") << "csv-row"
                                            << "第2行的内容过长";
    QTest::newRow("xls row of long strings") << "xls-row"
                                             << "第2行的内容过长";
    // FreeXL reads such a string past its record: refused before FreeXL sees it.
    QTest::newRow("xls string over three records") << "xls-string"
                                                   << "很长的文字";
}

void TestSpreadsheetReaders::oversizedContentIsRefused() {
    QFETCH(QString, format);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString longText(100000, QChar(u'长'));
    // The part of the format before the dash is the file suffix, so "xlsx-endless" becomes
    // big.xlsx.
    const QString path = dir.filePath(QStringLiteral("big.") + format.left(format.indexOf('-')));
    if (format == QLatin1String("xlsx-endless")) {
        QList<HandmadeXlsx::Part> parts = HandmadeXlsx::frame();
        // Write asks for one piece after another until it gets an empty one. The first opens the
        // cell, the next fifteen add 1 MiB of text each, and no closing tag ever follows.
        int chunks = 0;
        parts.append({QStringLiteral("xl/worksheets/sheet1.xml"), {}, [&chunks]() -> QByteArray {
                          if (chunks++ == 0) {
                              return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas."
                                     "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                                     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>";
                          }
                          return chunks <= 16 ? QByteArray(1 << 20, 'A') : QByteArray();
                      }});
        QVERIFY(HandmadeXlsx::write(path, parts));
    } else if (format == QLatin1String("xlsx-row")) {
        QByteArray row = "<row r=\"2\">";
        // All eleven cells point to the same shared string, so the file stays small while the row
        // grows to 1.1 million characters. A limit on the file size would not notice it.
        for (int c = 0; c < 11; ++c) {
            row += "<c t=\"s\"><v>0</v></c>";
        }
        QVERIFY(HandmadeXlsx::write(
            path,
            HandmadeXlsx::parts("<row r=\"1\"><c t=\"s\"><v>1</v></c></row>" + row + "</row>",
                                "<si><t>" + longText.toUtf8() + "</t></si><si><t>a</t></si>")));
    } else if (format == QLatin1String("csv-row")) {
        writeBytes(path, "a\n" + QStringList(11, longText).join(',').toUtf8() + '\n');
    } else {
        // Two cases share this branch: 256 columns, the most an .xls sheet has, with texts that
        // are fine one by one, or a single cell of 10,000 characters, which are 20,000 bytes and
        // need three records.
        const bool row = format == QLatin1String("xls-row");
        ExportTable table;
        for (int c = 0; c < (row ? 256 : 1); ++c) {
            table.headers << QStringLiteral("列%1").arg(c);
        }
        table.rowCount = 1;
        // 4,100 characters still fit two records; 256 of them pass the row's limit.
        table.cell = [row](int, int) { return QString(row ? 4100 : 10000, QChar(u'长')); };
        QVERIFY(XlsWriter().write(table, path, {}));
    }
    const QString failure = failureOf(path);
    QVERIFY2(failure.contains(message), qPrintable(failure));
}

void TestSpreadsheetReaders::millionRows_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << QStringLiteral("csv");
    QTest::newRow("xlsx") << QStringLiteral("xlsx");
}

void TestSpreadsheetReaders::millionRows() {
    // As many rows as a worksheet can have: streamed, never held.
    QFETCH(QString, format);
    constexpr qint64 kRows = 1048576;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.") + format);
    if (format == QLatin1String("csv")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (qint64 r = 1; r <= kRows; ++r) {
            chunk += QByteArray::number(r) + ",张\n";
            // Collects about 1 MiB before each write, so the test holds little memory and still
            // avoids a million small writes. What is left at the end is written after the loop.
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    } else {
        QList<HandmadeXlsx::Part> parts = HandmadeXlsx::frame();
        qint64 next = 1;
        // Stage 0 sends the opening tags, stage 1 the rows, and once they are used up the closing
        // tags; stage 2 then returns nothing, which ends the part.
        int stage = 0;
        parts.append({QStringLiteral("xl/worksheets/sheet1.xml"), {}, [&]() -> QByteArray {
                          if (stage == 0) {
                              ++stage;
                              return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas."
                                     "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
                          }
                          if (next > kRows) {
                              if (stage == 1) {
                                  ++stage;
                                  return "</sheetData></worksheet>";
                              }
                              return {};
                          }
                          QByteArray chunk;
                          // At most 4,096 rows go into one piece, so 256 pieces make up the sheet.
                          // The counter lives outside the callback because it must go on from one
                          // call to the next.
                          for (int i = 0; i < 4096 && next <= kRows; ++i, ++next) {
                              const QByteArray n = QByteArray::number(next);
                              chunk += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n +
                                       "</v></c></row>";
                          }
                          return chunk;
                      }});
        QVERIFY(HandmadeXlsx::write(path, parts));
    }
    auto reader = SpreadsheetReader::open(path);
    qint64 count = 0;
    qint64 last = 0;
    QString lastCell;
    // Keeps only a counter and the last row, since collecting the rows with readSheet would hold
    // all of them at once.
    reader->readRows(0, [&](const SheetRow& row) {
        ++count;
        last = row.number;
        lastCell = row.cell(0);
        return true;
    });
    // Count and last number together show that no row was dropped, repeated or renumbered on the
    // way. The first cell of each row holds its own number, so the last text has to match as well.
    QCOMPARE(count, kRows);
    QCOMPARE(last, kRows);
    QCOMPARE(lastCell, QString::number(kRows));
}

TESSALY_TEST_MAIN(TestSpreadsheetReaders)
#include "tst_spreadsheetreaders.moc"
