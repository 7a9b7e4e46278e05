/*
 * Imports spreadsheets end to end into real databases of two kinds, "MDB" and "SQL", and checks
 * both what main then holds and what the report tells the clerk. A test takes a fixture or writes
 * a small CSV, opens it with SpreadsheetReader, lets describe() find the header and map the
 * columns, and hands reader and description to ImportJob. The result is read back through field(),
 * dumpMain() or found() on the same connection, so rows a cancelled or failed run had left behind
 * would show. Where row numbers matter they count from 1 in the file, header and title rows
 * included.
 */
#include "TestSupport.h"

#include "core/Errors.h"
#include "data/DbError.h"
#include "data/PeopleColumns.h"
#include "data/PeopleSearch.h"
#include "io/HeaderMatcher.h"
#include "io/ImportJob.h"
#include "io/SpreadsheetReader.h"

#include <QFile>

using namespace tessaly;

namespace {

// One list serves as columns of main, as the select list in dumpMain() and, by position, as the
// partner of kCaptions. describe() passes positions from kFields together with kCaptions, so the
// two lists must stay in the same order and of the same length.
const QStringList kFields = QString::fromUtf8(kImportFields).split(',');
const QStringList kCaptions = test::importCaptions();

QString importFixture(const QString& name) {
    return test::fixturePath(QStringLiteral("people/fixtures/import/") + name);
}

// What the import dialog builds when the clerk accepts the proposed mapping.
ImportDescription describe(SpreadsheetReader& reader, int sheet,
                           int scan = HeaderMatcher::kScanRows) {
    // Takes only the first scan rows: the row is appended before the size is tested, so scan = 2
    // keeps two rows and the callback's false then ends the reading. The later run() has to get
    // these rows again from the top, so readRows() must not continue where the last call stopped.
    QList<SheetRow> first;
    reader.readRows(sheet, [&first, scan](const SheetRow& row) {
        first << row;
        return first.size() < scan;
    });
    // The two indexes point out the captions of building and name. value() gives an empty sheet
    // name when the index is out of range, where [] would assert.
    const HeaderMatcher::Result match =
        HeaderMatcher::find(first, kCaptions,
                            {int(kFields.indexOf(QStringLiteral("dwhzlh1"))),
                             int(kFields.indexOf(QStringLiteral("xm1")))},
                            reader.sheetNames().value(sheet));
    ImportDescription d;
    d.sheet = sheet;
    d.headerRow = match.headerRow;
    d.headers = match.headers;
    d.fields = kFields;
    // Parallel to fields: entry i tells where in the sheet the value for kFields[i] comes from.
    d.sourceColumns = match.columns;
    return d;
}

// Every row of main, in the order of insertion.
QStringList dumpMain(Connection& cn) {
    // The id comes first, so field i of kFields is cell i + 1. Taking the id along means a person
    // deleted and inserted anew also counts as a change when two dumps are compared.
    const ResultSet rs = cn.query(QStringLiteral("select id, %1 from main order by id")
                                      .arg(QString::fromUtf8(kImportFields)));
    QStringList rows;
    for (int r = 0; r < rs.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rs.columnCount(); ++c) {
            // NULL gets its own mark, because an empty string would otherwise look the same in the
            // joined line.
            cells << (rs.isNull(r, c) ? QStringLiteral("<null>") : rs.text(r, c));
        }
        rows << cells.join('|');
    }
    return rows;
}

// Gives the cell only if exactly one person has the name. Otherwise the text names the count, such
// as "<0 rows>", so a missing or doubled person fails the comparison with a readable value, and a
// test can also expect the absence. The column goes into the statement text and must be a plain
// column name; the person's name is bound.
QString field(Connection& cn, const QString& name, const QString& column) {
    const ResultSet rs =
        cn.query(QStringLiteral("select %1 from main where xm1=?").arg(column), {name});
    return rs.rowCount() == 1 ? rs.text(0, 0) : QStringLiteral("<%1 rows>").arg(rs.rowCount());
}

// Writes to main directly, past ImportJob, and leaves no row in main_log.
// failureLeavesMainUntouched() relies on that when it expects the history to be empty.
void seedPerson(Connection& cn, const QString& name, const QString& id) {
    cn.exec(QStringLiteral("insert into main(dwhzlh1, xm1, sfzh1) values(?, ?, ?)"),
            {QStringLiteral("老楼"), name, id});
}

// The names a search of main finds for the typed text.
QStringList found(Connection& cn, const QString& column, const QString& typed) {
    const PeopleSearch s = PeopleSearch::like(cn, column, '%' + typed + '%');
    return test::column(cn,
                        QStringLiteral("select xm1 from main where ") + s.condition +
                            QStringLiteral(" order by id"),
                        s.params);
}

// The file name is fixed, so a second call with the same app folder replaces the first file.
QString writeCsv(const test::TempAppFolder& app, const QString& text) {
    app.writeFile(QStringLiteral("temp/in.csv"), text.toUtf8());
    return app.file(QStringLiteral("temp/in.csv"));
}

}  // namespace

// Qt Test runs a slot once for each row its partner ending in _data adds, here mostly one per kind
// of database. Slots without such a partner run once and open their database with
// makeSqlCipherDatabase().
class TestImportJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void importsSpreadsheets_data();
    void importsSpreadsheets();
    void skipsRowsWithReasons_data();
    void skipsRowsWithReasons();
    void emptyCellsAreNull_data();
    void emptyCellsAreNull();
    void rowsWithoutBuildingOrNameAreSkipped_data();
    void rowsWithoutBuildingOrNameAreSkipped();
    void failedIdentityNumbersAreImportedAndFlagged();
    void valuesTooLongAreReported_data();
    void valuesTooLongAreReported();
    void cancelLeavesMainUntouched_data();
    void cancelLeavesMainUntouched();
    void cancelWhileIndexingLeavesMainUntouched();
    void failureLeavesMainUntouched_data();
    void failureLeavesMainUntouched();
    void importedPeopleAreFound_data();
    void importedPeopleAreFound();
    void onlyColumnsOfMain();
    void manyRejectedRowsAreCounted();
    void tooManyRowsAreRefused();
};

void TestImportJob::importsSpreadsheets_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<qint64>>("skipped");

    for (const char* kind : {"MDB", "SQL"}) {
        const QString k = QString::fromLatin1(kind);
        // Fills the first two columns, kind and file, and returns the row so that the caller
        // streams the other three: sheet, names and skipped. The order must be that of the
        // addColumn calls. The label reads like "MDB people.csv".
        const auto row = [&](const char* file) -> QTestData& {
            return QTest::newRow(qPrintable(k + ' ' + QLatin1String(file)))
                   << k << QString::fromLatin1(file);
        };
        // The CSV keeps the 18 digits; the workbooks hold row 3's number as a double.
        row("people.csv") << 0 << QStringList{"张三", "李四", "王五"} << QList<qint64>{};
        row("people-gb18030.csv") << 0 << QStringList{"张三", "李四", "王五"} << QList<qint64>{};
        // A double holds whole numbers exactly only up to 2^53, about 9.0e15 or 16 digits. An
        // 18-digit identity number stored that way has lost its last digits, so 李四 in row 3 is
        // skipped rather than stored with a wrong number.
        row("people.xls") << 0 << QStringList{"张三", "王五"} << QList<qint64>{3};
        row("people.xlsx") << 0 << QStringList{"张三", "王五"} << QList<qint64>{3};
        // Title merged over the columns, blank row, header in row 3 with blanks in captions.
        row("titled.xls") << 1 << QStringList{"钱七"} << QList<qint64>{4};
        // Sheet indexes start at 0, so 1 is the second sheet. With the header in row 3 the data
        // starts in row 4, which is the skipped one; 钱七 stands in row 5.
        row("titled.xlsx") << 1 << QStringList{"钱七"} << QList<qint64>{4};
    }
}

void TestImportJob::importsSpreadsheets() {
    QFETCH(QString, kind);
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(QStringList, names);
    QFETCH(QList<qint64>, skipped);

    test::TempAppFolder app;
    TESSALY_OPEN_BACKEND(cn, kind);
    auto reader = SpreadsheetReader::open(importFixture(file));
    const ImportReport report = ImportJob(*cn, *reader, describe(*reader, sheet)).run();

    QCOMPARE(report.imported, qint64(names.size()));
    QList<qint64> skippedRows;
    for (const ImportReport::Skipped& s : report.skipped) {
        skippedRows << s.row;
        // The reason has to name the field, the identity number, and say that digits were lost, so
        // the clerk knows what to correct in the workbook.
        QVERIFY2(s.reason.contains(QStringLiteral("身份证号")) &&
                     s.reason.contains(QStringLiteral("丢失")),
                 qPrintable(s.reason));
    }
    QCOMPARE(skippedRows, skipped);
    const ResultSet rs = cn->query(QStringLiteral("select xm1 from main order by id"));
    QStringList stored;
    for (int r = 0; r < rs.rowCount(); ++r) {
        stored << rs.text(r, 0);
    }
    QCOMPARE(stored, names);
    // One history row per imported person, under the person's key.
    QCOMPARE(cn->query(QStringLiteral("select count(*) from main_log l join main m on "
                                      "m.id=l.person_id where l.action='import'"))
                 .value(0, 0)
                 .toInt(),
             int(names.size()));

    // 张三 and 王五 are in the CSV files and in the workbooks, so one set of expected values serves
    // all four. 李四 is left out because the workbooks lose that row.
    if (file.startsWith(QLatin1String("people"))) {
        QCOMPARE(field(*cn, QStringLiteral("张三"), QStringLiteral("dwhzlh1")),
                 QStringLiteral("1号楼"));
        // The leading zero must survive: read as a number, the room would become 101.
        QCOMPARE(field(*cn, QStringLiteral("张三"), QStringLiteral("fh1")), QStringLiteral("0101"));
        QCOMPARE(field(*cn, QStringLiteral("张三"), QStringLiteral("sfzh1")),
                 QStringLiteral("110101199003078515"));
        QCOMPARE(field(*cn, QStringLiteral("张三"), QStringLiteral("jhsj1")),
                 QStringLiteral("2015-05-01"));
        QCOMPARE(field(*cn, QStringLiteral("张三"), QStringLiteral("hc1")), QStringLiteral("1"));
        QCOMPARE(field(*cn, QStringLiteral("张三"), QStringLiteral("lxdh1")),
                 QStringLiteral("13800138000"));
        // A comma inside the cell must not split it, and below, a line break inside a cell must
        // not start a new row.
        QCOMPARE(field(*cn, QStringLiteral("张三"), QStringLiteral("bzb1")),
                 QStringLiteral("说明,含逗号"));
        QCOMPARE(field(*cn, QStringLiteral("王五"), QStringLiteral("bzb1")),
                 QStringLiteral("多行\n备注"));
        // QCOMPARE takes a null and an empty QString as equal, so this only shows that no text was
        // stored. emptyCellsAreNull() tells the two apart.
        QCOMPARE(field(*cn, QStringLiteral("王五"), QStringLiteral("lxdh1")), QString());
    } else {
        // The building cell is merged over rows 4 and 5; row 5 carries it too.
        QCOMPARE(field(*cn, QStringLiteral("钱七"), QStringLiteral("dwhzlh1")),
                 QStringLiteral("3号楼"));
        QCOMPARE(field(*cn, QStringLiteral("钱七"), QStringLiteral("fh1")),
                 QStringLiteral("01-02"));
        QCOMPARE(field(*cn, QStringLiteral("钱七"), QStringLiteral("jhsj1")),
                 QStringLiteral("1999-12-31"));
        QCOMPARE(field(*cn, QStringLiteral("钱七"), QStringLiteral("bzb1")),
                 QStringLiteral("楼号单元格合并"));
    }
}

void TestImportJob::skipsRowsWithReasons_data() {
    TESSALY_BOTH_BACKENDS_DATA();
}

void TestImportJob::skipsRowsWithReasons() {
    QFETCH(QString, kind);
    test::TempAppFolder app;
    TESSALY_OPEN_BACKEND(cn, kind);
    // Stored with a small x, while row 3 of the file brings the same number with a capital X. The
    // duplicate check has to treat them as one person.
    seedPerson(*cn, QStringLiteral("旧名"), QStringLiteral("11010119850101001x"));
    // Row 1 is a title, so the header is found in row 2. Row 5 repeats the number of row 4 once
    // its blanks are trimmed. Row 6 is blank and is neither imported nor reported. Rows 8 and 9
    // both lack a number, and two empty numbers are no duplicate. Row 10 repeats the header. Rows
    // 4, 8, 9 and 11 go in.
    const QString path = writeCsv(app, QStringLiteral("人口表\n"                              // 1
                                                      "姓名,身份证号,单位或组楼号\n"          // 2
                                                      "新人甲,11010119850101001X,1号楼\n"     // 3
                                                      "新人乙,110101199001010011,1号楼\n"     // 4
                                                      "新人丙, 110101199001010011 ,2号楼\n"   // 5
                                                      ",,\n"                                  // 6
                                                      ",110101199101010022,\n"                // 7
                                                      "新人丁,,2号楼\n"                       // 8
                                                      "新人戊,,2号楼\n"                       // 9
                                                      "姓名,身份证号,单位或组楼号\n"          // 10
                                                      "新人己,110101199101010022,3号楼\n"));  // 11
    auto reader = SpreadsheetReader::open(path);
    const ImportReport report = ImportJob(*cn, *reader, describe(*reader, 0)).run();

    // Keyed by row, so the keys come out sorted and the comparison does not depend on the order in
    // which the report lists them.
    QMap<qint64, QString> reasons;
    for (const ImportReport::Skipped& s : report.skipped) {
        reasons.insert(s.row, s.reason);
    }
    QCOMPARE(reasons.keys(), (QList<qint64>{3, 5, 7, 10}));
    QVERIFY2(reasons[3].contains(QStringLiteral("人口库中已有")), qPrintable(reasons[3]));
    QVERIFY2(reasons[5].contains(QStringLiteral("与第4行重复")), qPrintable(reasons[5]));
    QVERIFY2(reasons[7].contains(QStringLiteral("单位或组楼号和姓名都为空")),
             qPrintable(reasons[7]));
    QVERIFY2(reasons[10].contains(QStringLiteral("表头")), qPrintable(reasons[10]));
    QCOMPARE(report.imported, qint64(4));

    // The person already there is kept as it was, not overwritten.
    QCOMPARE(field(*cn, QStringLiteral("旧名"), QStringLiteral("dwhzlh1")), QStringLiteral("老楼"));
    QCOMPARE(field(*cn, QStringLiteral("新人甲"), QStringLiteral("xm1")),
             QStringLiteral("<0 rows>"));
    QCOMPARE(field(*cn, QStringLiteral("新人乙"), QStringLiteral("sfzh1")),
             QStringLiteral("110101199001010011"));
    // A skipped row's number does not block a later row with it.
    QCOMPARE(field(*cn, QStringLiteral("新人己"), QStringLiteral("sfzh1")),
             QStringLiteral("110101199101010022"));
    // The seeded person and the four imported ones.
    QCOMPARE(cn->query(QStringLiteral("select count(*) from main")).text(0, 0),
             QStringLiteral("5"));

    const QString text = report.text();
    QVERIFY2(text.contains(QStringLiteral("成功导入：4行")) &&
                 text.contains(QStringLiteral("跳过：4行")) &&
                 text.contains(QStringLiteral("第5行：")),
             qPrintable(text));
}

void TestImportJob::emptyCellsAreNull_data() {
    TESSALY_BOTH_BACKENDS_DATA();
}

void TestImportJob::emptyCellsAreNull() {
    // The entry window leaves an empty field NULL; an empty-value search must find both kinds.
    QFETCH(QString, kind);
    test::TempAppFolder app;
    TESSALY_OPEN_BACKEND(cn, kind);
    // Blanks and the tab around 甲 and 1号楼 are trimmed. The room is empty and the telephone holds
    // two blanks in quotes; both must end as NULL, since quoting does not make blanks a value.
    const QString path = writeCsv(app, QStringLiteral("姓名,单位或组楼号,房号,备注,联系电话\n"
                                                      "  甲\t, 1号楼 ,,\u3000\u3000,\"  \"\n"));
    auto reader = SpreadsheetReader::open(path);
    QCOMPARE(ImportJob(*cn, *reader, describe(*reader, 0)).run().imported, qint64(1));
    // Starts with NULL everywhere and fills in what the file gives, so fields for which the file
    // has no column are checked too. The extra cell in front is the id, 1 for the first person in
    // a new main.
    QStringList expect(kFields.size() + 1, QStringLiteral("<null>"));
    expect[0] = QStringLiteral("1");
    expect[1 + kFields.indexOf(QStringLiteral("dwhzlh1"))] = QStringLiteral("1号楼");
    expect[1 + kFields.indexOf(QStringLiteral("xm1"))] = QStringLiteral("甲");
    // Ideographic spaces are text, as everywhere in the register.
    expect[1 + kFields.indexOf(QStringLiteral("bzb1"))] = QStringLiteral("\u3000\u3000");
    QCOMPARE(dumpMain(*cn), QStringList{expect.join(u'|')});
}

void TestImportJob::rowsWithoutBuildingOrNameAreSkipped_data() {
    TESSALY_BOTH_BACKENDS_DATA();
}

// Neither the grid nor the entry window stores a person without building and name; nor does
// the import.
void TestImportJob::rowsWithoutBuildingOrNameAreSkipped() {
    QFETCH(QString, kind);
    test::TempAppFolder app;
    TESSALY_OPEN_BACKEND(cn, kind);
    // Row 4 has a room but neither building nor name. Unlike a wholly blank row it holds something
    // the clerk may miss, so it is reported, with a reason of its own instead of one of the two
    // single ones.
    const QString path = writeCsv(app, QStringLiteral("单位或组楼号,姓名,房号\n"  // 1
                                                      "1号楼,,01-01\n"            // 2
                                                      ",张三,01-02\n"             // 3
                                                      ",,01-03\n"                 // 4
                                                      "1号楼,李四,01-04\n"));     // 5
    auto reader = SpreadsheetReader::open(path);
    const ImportReport report = ImportJob(*cn, *reader, describe(*reader, 0)).run();
    QMap<qint64, QString> reasons;
    for (const ImportReport::Skipped& s : report.skipped) {
        reasons.insert(s.row, s.reason);
    }
    QCOMPARE(reasons.keys(), (QList<qint64>{2, 3, 4}));
    QCOMPARE(reasons[2], QStringLiteral("姓名不能为空"));
    QCOMPARE(reasons[3], QStringLiteral("单位或组楼号不能为空"));
    QCOMPARE(reasons[4], QStringLiteral("单位或组楼号和姓名都为空"));
    QCOMPARE(report.imported, qint64(1));
    QCOMPARE(dumpMain(*cn).size(), 1);
    QCOMPARE(field(*cn, QStringLiteral("李四"), QStringLiteral("fh1")), QStringLiteral("01-04"));
}

// The clerk stores what the paper says: a number that fails the check goes in, flagged.
void TestImportJob::failedIdentityNumbersAreImportedAndFlagged() {
    test::TempAppFolder app;
    auto cn = test::makeSqlCipherDatabase();
    // Row 2 is right: the check letter may be small, and the 17th digit, 2, is even, as for a
    // woman. Row 3 has the same first 17 digits; their weighted sum is 167, and 167 mod 11 = 2
    // calls for X, not 1. In row 4 the 17th digit is 1, odd and so male, against 女. Row 6 has no
    // number, hence nothing to flag.
    const QString path = writeCsv(app, QStringLiteral("单位或组楼号,姓名,性别,身份证号码\n"  // 1
                                                      "1号楼,甲,女,11010519491231002x\n"     // 2
                                                      "1号楼,乙,女,110105194912310021\n"     // 3
                                                      "1号楼,丙,女,440524188001010014\n"     // 4
                                                      "1号楼,丁,,110105202612220011\n"       // 5
                                                      "1号楼,戊,,\n"));                      // 6
    auto reader = SpreadsheetReader::open(path);
    ImportDescription d = describe(*reader, 0);
    // Fixed one day before the birth date in row 5, 2026-12-22, so that number lies in the future
    // whenever the test runs.
    d.today = QDate(2026, 12, 21);
    const ImportReport report = ImportJob(*cn, *reader, d).run();
    // Flagged rows count as imported: all five go in, though three are listed below.
    QCOMPARE(report.imported, qint64(5));
    QList<QStringList> flagged;
    for (const ImportReport::Flagged& f : report.flagged) {
        flagged << QStringList{QString::number(f.row), f.number, f.problem};
    }
    QCOMPARE(flagged, (QList<QStringList>{{"3", "110105194912310021", "校验码错误"},
                                          {"4", "440524188001010014", "性别与号码不符，号码为男性"},
                                          {"5", "110105202612220011", "出生日期不存在"}}));
    QVERIFY(report.text().contains(QStringLiteral("身份证号未通过校验：3行（已导入，请核对）")));
    QVERIFY(
        report.text().contains(QStringLiteral("第3行：身份证号“110105194912310021”校验码错误")));
}

void TestImportJob::valuesTooLongAreReported_data() {
    TESSALY_BOTH_BACKENDS_DATA();
}

void TestImportJob::valuesTooLongAreReported() {
    // The columns are varchar: the server would refuse the whole import for one long cell.
    QFETCH(QString, kind);
    test::TempAppFolder app;
    TESSALY_OPEN_BACKEND(cn, kind);
    // Row 2 carries a remark of 100000 characters and is skipped. Row 3 carries exactly 200 and
    // goes in whole, so the limit itself is still allowed and nothing is cut off to fit.
    const QString path =
        writeCsv(app, QStringLiteral("单位或组楼号,姓名,备注\n1栋,长,%1\n1栋,刚好,%2\n")
                          .arg(QString(100000, QChar(0x5907)), QString(200, 'x')));
    auto reader = SpreadsheetReader::open(path);
    const ImportReport report = ImportJob(*cn, *reader, describe(*reader, 0)).run();
    QCOMPARE(report.imported, qint64(1));
    QCOMPARE(report.skipped.size(), 1);
    QCOMPARE(report.skipped[0].row, qint64(2));
    QVERIFY2(report.skipped[0].reason.contains(QStringLiteral("超过200个字符")),
             qPrintable(report.skipped[0].reason));
    QCOMPARE(field(*cn, QStringLiteral("刚好"), QStringLiteral("bzb1")), QString(200, 'x'));
}

void TestImportJob::cancelLeavesMainUntouched_data() {
    TESSALY_BOTH_BACKENDS_DATA();
}

void TestImportJob::cancelLeavesMainUntouched() {
    QFETCH(QString, kind);
    test::TempAppFolder app;
    TESSALY_OPEN_BACKEND(cn, kind);
    seedPerson(*cn, QStringLiteral("旧名"), QStringLiteral("110101199001010011"));
    const QStringList before = dumpMain(*cn);
    auto reader = SpreadsheetReader::open(importFixture(QStringLiteral("people.csv")));
    int calls = 0;
    // The callback answers true twice and false the third time. That calls ends at exactly 3 shows
    // the job does not ask again once it was told to stop.
    const ImportReport report =
        ImportJob(*cn, *reader, describe(*reader, 0)).run([&calls](int, qint64) {
            return ++calls < 3;  // the clerk cancels while the third row goes in
        });
    QVERIFY(report.cancelled);
    QCOMPARE(calls, 3);
    // A connection sees its own uncommitted rows, so equal dumps mean the rows already written
    // were undone, not merely hidden.
    QCOMPARE(dumpMain(*cn), before);
}

void TestImportJob::failureLeavesMainUntouched_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failure");
    for (const char* kind : {"MDB", "SQL"}) {
        for (const char* failure : {"database", "history", "file", "last of many"}) {
            QTest::newRow(qPrintable(
                QStringLiteral("%1 %2").arg(QLatin1String(kind), QLatin1String(failure))))
                << QString::fromLatin1(kind) << QString::fromLatin1(failure);
        }
    }
}

void TestImportJob::failureLeavesMainUntouched() {
    QFETCH(QString, kind);
    QFETCH(QString, failure);
    test::TempAppFolder app;
    TESSALY_OPEN_BACKEND(cn, kind);
    seedPerson(*cn, QStringLiteral("旧名"), QStringLiteral("110101199001010011"));
    const QStringList before = dumpMain(*cn);

    // Two good rows go in before the failure.
    QString csv = QStringLiteral("姓名,单位或组楼号\n甲,1号楼\n乙,1号楼\n丙,1号楼\n");
    if (failure == QLatin1String("file")) {
        // The quote is never closed, so the reader comes to the end of the file in the middle of a
        // cell, after three complete people.
        csv += QStringLiteral("丁,\"1号楼");  // cut inside quotes
    } else if (failure == QLatin1String("last of many")) {
        // The database itself refuses the very last row, after the prepared insert ran for
        // thousands: none of them may stay.
        for (int i = 0; i < 20000; ++i) {
            csv += QStringLiteral("人%1,2号楼\n").arg(i);
        }
        csv += QStringLiteral("拒收,2号楼\n");
        // Both forms let every other name pass, including the person seeded above: SQLite gets a
        // trigger that aborts the insert, the server a check constraint. They sit in the database
        // itself, so the refusal comes from the real insert and not from the spy.
        cn->exec(
            kind == QLatin1String("MDB")
                ? QStringLiteral("create trigger refuse before insert on main when "
                                 "new.xm1 = '拒收' begin select raise(abort, 'refused'); end")
                : QStringLiteral("alter table main add constraint refuse check (xm1 <> '拒收')"));
    }
    auto reader = SpreadsheetReader::open(writeCsv(app, csv));
    // Each person is two writes, the row and its history, after the gram batch's first step on
    // the file database. The third person fails, or the history of the second: a change and its
    // history go together.
    test::SpyConnection failing(*cn);
    // Writes count from 1. On MDB the batch is write 1, 甲 takes 2 and 3, 乙 4 and 5, and 丙 starts
    // at 6: batch + 5 = 6 hits the row of 丙, batch + 4 = 5 the history of 乙. On SQL the same
    // writes are 5 and 4. Another write per person in the import would shift these numbers.
    const int batch = kind == QLatin1String("MDB") ? 1 : 0;
    failing.failingWrite = failure == QLatin1String("database")  ? batch + 5
                           : failure == QLatin1String("history") ? batch + 4
                                                                 : 0;
    // The "file" case also runs through the spy, but with 0 no write is refused. The scan stops
    // after two rows because describe() runs outside the try below: a longer scan could reach the
    // open quote in row 5 and throw there, before the import had begun.
    ImportJob job(failure == QLatin1String("last of many") ? *cn : failing, *reader,
                  describe(*reader, 0, 2));
    // Stays empty if run() returns normally, so the check below fails both when nothing is thrown
    // and when the error carries no text.
    QString message;
    try {
        job.run();
    } catch (const AppError& e) {
        message = e.message();
    }
    QVERIFY2(!message.isEmpty(), "the failure must reach the caller");
    QCOMPARE(dumpMain(*cn), before);
    QCOMPARE(cn->query(QStringLiteral("select count(*) from main_log")).value(0, 0).toInt(), 0);
    // Nothing of the failed import is found, and the connection indexes its next person again.
    QCOMPARE(found(*cn, QStringLiteral("xm1"), QStringLiteral("甲")), QStringList{});
    // 甲后来 shares its first character with the undone 甲. The search must now give this one name,
    // which shows that new people are indexed and that no entry of the failed run came back.
    cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('3号楼', '甲后来')"));
    QCOMPARE(found(*cn, QStringLiteral("xm1"), QStringLiteral("甲")), QStringList{"甲后来"});
}

// After the last row the people are indexed for the search in steps, the window asked between
// them: 取消 then still undoes the whole import, and the people typed in afterwards are indexed
// as before.
void TestImportJob::cancelWhileIndexingLeavesMainUntouched() {
    test::TempAppFolder app;
    auto cn = test::makeSqlCipherDatabase();
    seedPerson(*cn, QStringLiteral("旧名"), QStringLiteral("110101199001010011"));
    const QStringList before = dumpMain(*cn);
    QString csv = QStringLiteral("姓名,单位或组楼号\n");
    for (int i = 0; i < 1200; ++i) {
        csv += QStringLiteral("李%1,3号楼\n").arg(i);
    }
    auto reader = SpreadsheetReader::open(writeCsv(app, csv));
    qint64 lastRowsRead = 0;
    int callsAfterReading = 0;
    const ImportReport report =
        ImportJob(*cn, *reader, describe(*reader, 0, 2)).run([&](int, qint64 rowsRead) {
            // The header and 1200 people make 1201 rows. The first call with 1201 belongs to
            // reading the last row and is not counted, as lastRowsRead is still lower then. Later
            // calls with 1201 come from the indexing. The second of them answers false, so the
            // cancel falls between steps, not before the first. lastRowsRead must be set after the
            // comparison.
            if (rowsRead == 1201 && lastRowsRead == 1201) {
                ++callsAfterReading;
            }
            lastRowsRead = rowsRead;
            return callsAfterReading < 2;
        });
    QVERIFY(report.cancelled);
    QCOMPARE(callsAfterReading, 2);
    QCOMPARE(dumpMain(*cn), before);
    cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1号楼', '李新来')"));
    QCOMPARE(found(*cn, QStringLiteral("xm1"), QStringLiteral("新来")),
             QStringList{QStringLiteral("李新来")});
}

void TestImportJob::importedPeopleAreFound_data() {
    TESSALY_BOTH_BACKENDS_DATA();
}

// The search finds imported people exactly as the plain scan does, beside those entered before
// and after.
void TestImportJob::importedPeopleAreFound() {
    QFETCH(QString, kind);
    test::TempAppFolder app;
    TESSALY_OPEN_BACKEND(cn, kind);
    seedPerson(*cn, QStringLiteral("张三丰"), QStringLiteral("110101199001010011"));
    // The line with only a comma is a blank row and is not counted: 张三, 李四, 王五 and the 1200 of the
    // loop make the 1203 expected below.
    QString csv = QStringLiteral("姓名,单位或组楼号\n张三,1号楼\n李四,2号楼\n,\n王五,1号楼\n");
    // Enough people for several steps of the index.
    for (int i = 0; i < 1200; ++i) {
        csv += QStringLiteral("李%1,3号楼\n").arg(i);
    }
    auto reader = SpreadsheetReader::open(writeCsv(app, csv));
    QCOMPARE(ImportJob(*cn, *reader, describe(*reader, 0, 2)).run().imported, qint64(1203));
    cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1号楼', '张三宝')"));

    // Typed texts of one, two and three characters, in both columns. 张三 must find people from
    // before, during and after the import: 张三丰, 张三 and 张三宝. 李29 must find 李29 and 李290 to 李299,
    // eleven in all.
    for (const auto& [column, typed] :
         std::initializer_list<std::pair<const char*, const char*>>{{"xm1", "张三"},
                                                                    {"xm1", "李"},
                                                                    {"xm1", "李29"},
                                                                    {"xm1", "五"},
                                                                    {"dwhzlh1", "1号"},
                                                                    {"dwhzlh1", "3"}}) {
        const QString c = QString::fromLatin1(column);
        const QString t = QString::fromUtf8(typed);
        const QStringList scan = test::column(
            *cn, QStringLiteral("select xm1 from main where %1 like ? order by id").arg(c),
            {'%' + t + '%'});
        // Two empty lists would agree without proving anything, so the plain scan has to find
        // somebody first.
        QVERIFY(!scan.isEmpty());
        QCOMPARE(found(*cn, c, t), scan);
    }
}

void TestImportJob::onlyColumnsOfMain() {
    // Field names reach the statement text, so only the fixed columns are accepted.
    QCOMPARE(ImportJob::insertStatement({QStringLiteral("XM1"), QStringLiteral("sfzh1")}),
             QStringLiteral("insert into main(xm1,sfzh1) values(?,?)"));
    QVERIFY_THROWS_EXCEPTION(AppError,
                             ImportJob::insertStatement({QStringLiteral("xm1) values(1);--")}));
    // A real column of main, but not one an import may fill: the database gives out the keys.
    QVERIFY_THROWS_EXCEPTION(AppError, ImportJob::insertStatement({QStringLiteral("id")}));
}

// Beyond the first reasons the report only counts, so millions of rejected rows take no memory.
void TestImportJob::manyRejectedRowsAreCounted() {
    test::TempAppFolder app;
    auto cn = test::makeSqlCipherDatabase();
    // Five more than the report lists. Each of these rows has a remark but neither building nor
    // name, so it is skipped with a reason and not passed over as blank.
    const int rows = ImportReport::kMaxListed + 5;
    QString csv = QStringLiteral("单位或组楼号,姓名,备 注\n");
    for (int i = 0; i < rows; ++i) {
        csv += QStringLiteral(",,无名%1\n").arg(i);
    }
    csv += QStringLiteral("1栋,张三,\n");
    auto reader = SpreadsheetReader::open(writeCsv(app, csv));

    const ImportReport report = ImportJob(*cn, *reader, describe(*reader, 0)).run();

    // The good row stands behind the rejected ones, so a full list of reasons must not end the
    // import.
    QCOMPARE(report.imported, qint64(1));
    QCOMPARE(report.skipped.size(), ImportReport::kMaxListed);
    QCOMPARE(report.skippedCount(), qint64(rows));
    // The header is row 1 and the first rejected row is 2, so the last one listed is kMaxListed +
    // 1. The list keeps the first reasons, not the latest.
    QCOMPARE(report.skipped.last().row, qint64(ImportReport::kMaxListed + 1));
    const QString text = report.text();
    QVERIFY(text.contains(QStringLiteral("跳过：%1行").arg(rows)));
    QVERIFY(text.endsWith(QStringLiteral("另有5行被跳过，未逐行列出。\n")));
}

// A text file longer than a worksheet is refused whole: the identity numbers of the rows read
// are kept in memory while the import runs.
void TestImportJob::tooManyRowsAreRefused() {
    test::TempAppFolder app;
    auto cn = test::makeSqlCipherDatabase();
    QByteArray csv = "单位或组楼号,姓名,,\n1栋,张三,,\n";
    // Starts at 1 because 张三 is already the first row below the header: 1 + (kMaxRows - 1) =
    // kMaxRows rows. The x stands under an empty caption, so it belongs to no field, yet the row
    // still counts towards the limit.
    for (qint64 i = 1; i < ImportJob::kMaxRows; ++i) {
        csv += ",,,x\n";  // nothing of a person in it, so nothing to insert
    }
    app.writeFile(QStringLiteral("temp/in.csv"), csv);
    auto reader = SpreadsheetReader::open(app.file(QStringLiteral("temp/in.csv")));
    const ImportDescription d = describe(*reader, 0);
    QCOMPARE(ImportJob(*cn, *reader, d).run().imported, qint64(1));  // exactly at the limit
    // Empties main so that the last check means something: the second file starts with 张三 again,
    // and that row must not remain either when the file is refused.
    cn->exec(QStringLiteral("delete from main"));

    app.writeFile(QStringLiteral("temp/in.csv"), csv + "2栋,李四,,\n");
    // The file was replaced, so it is opened anew. The description can stay, because the header
    // and the columns are the same.
    reader = SpreadsheetReader::open(app.file(QStringLiteral("temp/in.csv")));
    try {
        ImportJob(*cn, *reader, d).run();
        QFAIL("a file beyond the limit should be refused");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("一次最多导入1048576行")),
                 qPrintable(e.message()));
    }
    QCOMPARE(dumpMain(*cn), QStringList());
}

// The class with Q_OBJECT is declared in this .cpp, so the code moc generates for it has to be
// included here, after the class, or its meta-object would be undefined at link time.
TESSALY_TEST_MAIN(TestImportJob)
#include "tst_importjob.moc"
