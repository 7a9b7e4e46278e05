/*
 * Writes the same four awkward people to a file in each of five formats, reads that file back
 * through the header matching and the import job, and compares the main table with what went in.
 * The whole path runs once for each pair of backend and format. kFields ties it together: its
 * order is the column order of the sample rows, of the import and of the final select, so they
 * have to change together.
 */
#include "TestSupport.h"

#include "data/PeopleColumns.h"
#include "io/CsvWriter.h"
#include "io/HeaderMatcher.h"
#include "io/HtmlWriter.h"
#include "io/ImportJob.h"
#include "io/SpreadsheetReader.h"
#include "io/TabTextWriter.h"
#include "io/XlsWriter.h"
#include "io/XlsxWriter.h"

using namespace tessaly;

namespace {

const QStringList kFields = QString::fromUtf8(kImportFields).split(',');

// Values that a careless writer or reader would change: long digit strings, leading zeros,
// the check letter, separators, quotes, line breaks, blanks inside, empty fields.
const QList<QStringList> kPeople{
    {"1号楼",
     "01-02",
     "张大山",
     "张三",
     "否",
     "男",
     "户主",
     "110101199003078515",
     "北京市东城区",
     "汉族",
     "大学",
     "已婚",
     "2015-05-01",
     "",
     "1",
     "教师",
     "第一中学",
     "01062345678",
     "2010-01-01",
     "备注,含逗号\"和引号\""},
    {"1号楼", "01-02",       "张大山", "李 四",     "是", "女",   "配偶", "11010119850101001X",
     "",      "回族",        "",       "",          "",   "上环", "0",    "",
     "",      "13800138000", "",       "两行\n说明"},
    {"12号楼", "0301", "", "王五", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
    // Escapes of xlsx, markup, formulas, characters outside the BMP, tabs and CR LF.
    {"_x0041_",
     "a_x00_b",
     "_x005F_x0041_",
     "𪚥😀",
     "",
     "",
     "",
     "00123",
     "<b>粗体</b>&amp;",
     "",
     "",
     "",
     "",
     "",
     "",
     "=HYPERLINK(\"http://example.com\",\"点我\")",
     "=1+1",
     "@提及",
     "",
     "制表\t符  双空格\r\n回车换行"},
};

// A name not listed here gets the tab text writer, which is how "txt" is served.
std::unique_ptr<ExportWriter> writerFor(const QString& format) {
    if (format == QLatin1String("xls")) {
        return std::make_unique<XlsWriter>();
    }
    if (format == QLatin1String("xlsx")) {
        return std::make_unique<XlsxWriter>();
    }
    if (format == QLatin1String("csv")) {
        return std::make_unique<CsvWriter>();
    }
    if (format == QLatin1String("htm")) {
        return std::make_unique<HtmlWriter>();
    }
    return std::make_unique<TabTextWriter>();
}

// The result is compared with kPeople by position, so the import has to give ids that rise in
// sheet order.
QList<QStringList> rowsOfMain(Connection& cn) {
    return test::textRows(cn,
                          QStringLiteral("select %1 from main order by id").arg(kFields.join(',')));
}

}  // namespace

class TestImportRoundTrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportThenImport_data();
    void exportThenImport();
};

// Two kinds times five formats give ten runs, tagged like "MDB xlsx".
void TestImportRoundTrip::exportThenImport_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    for (const char* kind : {"MDB", "SQL"}) {
        for (const char* format : {"xls", "xlsx", "csv", "txt", "htm"}) {
            QTest::newRow(
                qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(kind), QLatin1String(format))))
                << QString::fromLatin1(kind) << QString::fromLatin1(format);
        }
    }
}

void TestImportRoundTrip::exportThenImport() {
    QFETCH(QString, kind);
    QFETCH(QString, format);
    test::TempAppFolder app;
    TESSALY_OPEN_BACKEND(cn, kind);

    // The register grid's titles head the exported file, as the export writes them.
    ExportTable table;
    table.headers = test::gridTitles();
    table.rowCount = int(kPeople.size());
    table.cell = [](int row, int col) { return kPeople[row][col]; };
    const QString path = app.file(QStringLiteral("temp/register.") + format);
    QVERIFY(writerFor(format)->write(table, path, {}));

    auto reader = SpreadsheetReader::open(path);
    QList<SheetRow> first;
    // The row is stored before the count is tested, so reading stops once kScanRows rows are held;
    // a shorter file simply ends first.
    reader->readRows(0, [&first](const SheetRow& row) {
        first << row;
        return first.size() < HeaderMatcher::kScanRows;
    });
    const HeaderMatcher::Result match =
        HeaderMatcher::find(first, test::importCaptions(), {0, 3}, reader->sheetNames().value(0));
    // A -1 stands for a caption without a column. Stopping here names that cause, where the table
    // compare below would only show a difference.
    QVERIFY2(!match.columns.contains(-1), "every grid title matches its caption");
    ImportDescription d;
    d.headerRow = match.headerRow;
    d.headers = match.headers;
    d.fields = kFields;
    d.sourceColumns = match.columns;
    // The reader that was stopped during the header scan is used again, so run() depends on
    // readRows starting from the top of the sheet each time.
    const ImportReport report = ImportJob(*cn, *reader, d).run();

    QCOMPARE(report.skipped.size(), 0);
    // Only the last person holds CR LF, so only that note depends on the format: csv, txt and htm
    // must give back a plain line feed, xls and xlsx the CR LF itself.
    QList<QStringList> expected = kPeople;
    if (format == QLatin1String("csv") || format == QLatin1String("txt") ||
        format == QLatin1String("htm")) {
        // Text and pages hold CR LF inside a cell as one line break, as Excel does.
        for (QStringList& row : expected) {
            row.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\n"));
        }
    }
    QCOMPARE(rowsOfMain(*cn), expected);
}

TESSALY_TEST_MAIN(TestImportRoundTrip)
#include "tst_importroundtrip.moc"
