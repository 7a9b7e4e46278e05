/*
 * Runs the spreadsheet import from the choice of a file to the stored rows, with the clerk's part
 * prepared beforehand. A test queues file names and dialog handlers in Dialogs, calls
 * inport_from_xls, then compares the recorded dialog texts and the rows of main with what it
 * expects. The queues have to be filled in the order in which the import opens its dialogs.
 * Dialogs is shared between the tests and reset before each of them, while every test makes its
 * own application folder and database.
 */
#include "TestSupport.h"

#include "data/PeopleColumns.h"
#include "io/XlsWriter.h"
#include "people/SpreadsheetImport.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

using namespace tessaly;

namespace {

// The condition is never true, so this select can deliver main's columns but no rows.
const QString kStatement = QStringLiteral("select * from main where 1=2");

QString importFixture(const QString& name) {
    return test::fixturePath(QStringLiteral("people/fixtures/import/") + name);
}

// A failed check here returns from click alone: the test is marked as failed, but the handler that
// called it carries on with its next line. The button's object name doubles as the failure
// message.
void click(QDialog* dialog, const char* button) {
    auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY2(b, button);
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

// The result is the sheet column chosen for the field, counted from 0, and -1 stands for no
// column. A box that cannot be found gives -2, so a missing control is not mistaken for an
// unmapped field.
int mapped(QDialog* dialog, const char* field) {
    auto* box = dialog->findChild<QComboBox*>(QStringLiteral("cmbMap_") + QLatin1String(field));
    return box ? box->currentData().toInt() : -2;
}

int countMain(Connection& cn) {
    return cn.query(QStringLiteral("select count(*) from main")).text(0, 0).toInt();
}

}  // namespace

class TestSpreadsheetImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row too, so neither queued answers nor recorded texts
    // pass from one row to the next.
    void init() { Dialogs::reset(); }
    void clerkImportsAWorkbook();
    void identityColumnLeftOutIsWarned_data();
    void identityColumnLeftOutIsWarned();
    void failuresAreShown_data();
    void failuresAreShown();
    void folderMemoryOnAFullDisk();
};

void TestSpreadsheetImport::clerkImportsAWorkbook() {
    test::TempAppFolder app;
    auto cn = test::makeSqlCipherDatabase();
    const QString reportPath = app.file(QStringLiteral("report/导入报告"));
    // The names are handed out in this order: the first to the open dialog, the second when the
    // report is saved.
    Dialogs::setNextFileName(importFixture(QStringLiteral("titled.xlsx")));
    Dialogs::setNextFileName(reportPath);

    // The workbook has two sheets: the clerk takes the second.
    Dialogs::setNextModal([](QDialog* d) {
        auto* list = d->findChild<QListWidget*>(QStringLiteral("lstImportSheets"));
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        list->setCurrentRow(1);
        click(d, "btnSheetOk");
    });
    Dialogs::setNextModal([](QDialog* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("导入预览"));
        QVERIFY(d->findChild<QLabel*>(QStringLiteral("labImportSource"))
                    ->text()
                    .contains(QStringLiteral("第3行")));
        // Captions with a space inside, half-width in one and ideographic in the other, must still
        // find their fields.
        QCOMPARE(mapped(d, "dwhzlh1"), 0);
        QCOMPARE(mapped(d, "fh1"), 1);  // "房 号"
        QCOMPARE(mapped(d, "xm1"), 2);  // "姓　名"
        QCOMPARE(mapped(d, "bzb1"), 7);
        QCOMPARE(mapped(d, "lxdh1"), -1);
        auto* grid = d->findChild<QTableWidget*>(QStringLiteral("gridImportPreview"));
        QCOMPARE(grid->rowCount(), 2);
        // The name is column 2 of the sheet but column 3 of the grid, so the grid's columns are
        // not numbered like the sheet's.
        QCOMPARE(grid->item(1, 3)->text(), QStringLiteral("钱七"));
        // The clerk leaves the remarks out.
        auto* remarks = d->findChild<QComboBox*>(QStringLiteral("cmbMap_bzb1"));
        // findData looks for the entry that carries -1, so its place in the list does not matter.
        // The preview has to follow the choice at once, before the import is started.
        remarks->setCurrentIndex(remarks->findData(-1));
        QCOMPARE(grid->item(1, 19)->text(), QString());
        click(d, "btnImportStart");
    });
    // One row imported and one skipped account for both rows of the preview.
    Dialogs::setNextModal([](QDialog* d) {
        // The fixture's identity number is made up, so the check flags its row.
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("labImportSummary"))->text(),
                 QStringLiteral("成功导入1行，跳过1行，1行身份证号未通过校验。"
                                "各单元格首尾的半角空格已去掉，空单元格存为空值。"));
        // The report has to be saved while its dialog is still open; this click uses the second
        // queued file name.
        click(d, "btnSaveReport");
        click(d, "btnCloseReport");
    });

    // The handlers above run inside this call, so everything below sees the finished import.
    inport_from_xls(*cn, kStatement, QString::fromUtf8(kImportFields),
                    test::importCaptions().join(','), QStringLiteral("rkdr"));

    QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
    // The sheet choice, the preview and the report make three, so no handler was left waiting.
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Modal).size(), 3);
    const ResultSet rs = cn->query(QStringLiteral("select dwhzlh1, xm1, bzb1 from main"));
    QCOMPARE(rs.rowCount(), 1);
    QCOMPARE(rs.text(0, 0), QStringLiteral("3号楼"));
    QCOMPARE(rs.text(0, 1), QStringLiteral("钱七"));
    // A null QString equals an empty one, so this shows that no remark came in, not which of the
    // two is stored.
    QCOMPARE(rs.text(0, 2), QString());

    // The report went to a text file with the extension added.
    QFile report(reportPath + QStringLiteral(".txt"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray bytes = report.readAll();
    // The file starts with the UTF-8 byte order mark, three bytes that are cut off before the text
    // is decoded.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    QVERIFY2(text.contains(QStringLiteral("成功导入：1行")) &&
                 text.contains(QStringLiteral("第4行：“身份证号”")),
             qPrintable(text));
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList{QStringLiteral("报告已保存。")});

    // The next import starts in the folder of this one.
    Dialogs::reset();
    // No file name is queued this time: only the folder offered by the open dialog matters, and
    // main must keep its one row.
    inport_from_xls(*cn, kStatement, QString::fromUtf8(kImportFields),
                    test::importCaptions().join(','), QStringLiteral("rkdr"));
    QCOMPARE(Dialogs::texts(Dialogs::Kind::OpenFile),
             QStringList{QFileInfo(importFixture(QStringLiteral("titled.xlsx"))).absolutePath()});
    QCOMPARE(countMain(*cn), 1);
}

void TestSpreadsheetImport::identityColumnLeftOutIsWarned_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<bool>("warned");

    QTest::newRow("a caption no table knows")
        << QByteArray("序号,姓名,身份证明号,单位或组楼号\n1,张三,110101199003078515,1号楼\n")
        << true;
    // The sheet has no identity column at all, and the running number alone must not raise the
    // warning.
    QTest::newRow("only the running number left over")
        << QByteArray("序号,姓名,单位或组楼号\n1,张三,1号楼\n") << false;
    QTest::newRow("the usual caption is found")
        << QByteArray("序号,姓名,身份证号码,单位或组楼号\n1,张三,110101199003078515,1号楼\n")
        << false;
}

void TestSpreadsheetImport::identityColumnLeftOutIsWarned() {
    QFETCH(QByteArray, csv);
    QFETCH(bool, warned);

    test::TempAppFolder app;
    auto cn = test::makeSqlCipherDatabase();
    app.writeFile(QStringLiteral("temp/in.csv"), csv);
    Dialogs::setNextFileName(app.file(QStringLiteral("temp/in.csv")));
    Dialogs::setNextModal([warned](QDialog* d) {
        auto* warning = d->findChild<QLabel*>(QStringLiteral("labImportWarning"));
        QVERIFY(warning);
        // The comparison works both ways: a row with warned false fails if the text does appear.
        QCOMPARE(warning->text().contains(QStringLiteral("没有找到“身份证号”列")), warned);
        if (warned) {
            QVERIFY2(warning->text().contains(QStringLiteral("C列“身份证明号”")),
                     qPrintable(warning->text()));
            QVERIFY(!warning->text().contains(QStringLiteral("序号")));
            // The clerk maps it; the warning goes.
            auto* box = d->findChild<QComboBox*>(QStringLiteral("cmbMap_sfzh1"));
            // Column C in the warning is number 2 in the box, as A is 0 and B is 1.
            box->setCurrentIndex(box->findData(2));
            QCOMPARE(warning->text(), QString());
        }
        click(d, "btnImportStart");
    });
    Dialogs::setNextModal([](QDialog* d) { click(d, "btnCloseReport"); });

    inport_from_xls(*cn, kStatement, QString::fromUtf8(kImportFields),
                    test::importCaptions().join(','), QStringLiteral("rkdr"));

    QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
    const ResultSet rs = cn->query(QStringLiteral("select xm1, sfzh1 from main"));
    QCOMPARE(rs.rowCount(), 1);
    QCOMPARE(rs.text(0, 0), QStringLiteral("张三"));
    // Both 身份证明号 and 身份证号码 contain these three characters, so the first and third rows expect the
    // number; in the first it arrives only because the clerk mapped the column.
    QCOMPARE(rs.text(0, 1),
             csv.contains("身份证") ? QStringLiteral("110101199003078515") : QString());
}

void TestSpreadsheetImport::failuresAreShown_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("message");

    const QString fields = QString::fromUtf8(kImportFields);
    QTest::newRow("sheet without a matching header")
        << "in.csv" << QByteArray("甲,乙\n1,2\n") << fields << QStringLiteral("没有找到表头");
    // The quote before 张三 is still open when the data ends.
    QTest::newRow("damaged file") << "in.csv" << QByteArray("姓名\n\"张三") << fields
                                  << QStringLiteral("引号没有结束");
    // The test adds a caption for xyz1 as well, so the unknown field name is what the import has
    // to refuse.
    QTest::newRow("field that main does not have")
        << "in.csv" << QByteArray("姓名\n张三\n") << fields + QStringLiteral(",xyz1")
        << QStringLiteral("没有“xyz1”这一栏");
    // Good rows around one text too long for the .xls reader: none of them goes in.
    QTemporaryDir dir;
    ExportTable table;
    table.headers = QStringList{"单位或组楼号", "姓名", "备注"};
    table.rowCount = 3;
    // Rows and columns count from 0 here and the headers take the sheet's first row, so row 1,
    // column 2 becomes cell C3, the one named in the expected message.
    table.cell = [](int row, int col) {
        return row == 1 && col == 2
                   ? QString(9000, u'长')
                   : QStringList{"1栋", QStringLiteral("居民%1").arg(row), ""}[col];
    };
    const QString path = dir.filePath(QStringLiteral("long.xls"));
    QVERIFY(XlsWriter().write(table, path, {}));
    // The bytes are copied into the data row because dir deletes its folder when this function
    // returns, before the test runs.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTest::newRow(".xls with a text too long to read")
        << "in.xls" << file.readAll() << fields
        << QStringLiteral("工作表“Sheet1”的单元格C3中有很长的文字");
}

void TestSpreadsheetImport::failuresAreShown() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fields);
    QFETCH(QString, message);

    test::TempAppFolder app;
    auto cn = test::makeSqlCipherDatabase();
    app.writeFile(QStringLiteral("temp/") + name, bytes);
    Dialogs::setNextFileName(app.file(QStringLiteral("temp/") + name));
    // Whether this handler runs is not checked; what counts is the one error and the untouched
    // table.
    Dialogs::setNextModal([](QDialog* d) { click(d, "btnImportStart"); });
    QString captions = test::importCaptions().join(',');
    // An added field needs an added caption to keep the two lists equally long.
    if (fields.endsWith(QLatin1String(",xyz1"))) {
        captions += QStringLiteral(",某栏");
    }

    inport_from_xls(*cn, kStatement, fields, captions, QStringLiteral("rkdr"));

    const QStringList errors = Dialogs::texts(Dialogs::Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("人口库没有改动")) && errors[0].contains(message),
             qPrintable(errors[0]));
    // In the .xls case the row before the long text is a good one, and it must not be left behind
    // in main.
    QCOMPARE(countMain(*cn), 0);
}

// tessaly.ini is written only when the import's folder changed; on a full disk it keeps its
// bytes, the clerk is told, and the import itself goes on.
void TestSpreadsheetImport::folderMemoryOnAFullDisk() {
    TESSALY_SMALL_DISK(disk, 64);
    test::TempAppFolder app;
    auto cn = test::makeSqlCipherDatabase();
    const QString folderA = app.file(QStringLiteral("a"));
    const QString folderB = app.file(QStringLiteral("b"));
    // Both folders get the same file, so only the folder differs between imports. Each QFile
    // closes at the end of its pass, which puts the bytes on disk before an import reads them.
    for (const QString& folder : {folderA, folderB}) {
        QDir().mkpath(folder);
        QFile csv(folder + QStringLiteral("/in.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly) && csv.write("单位或组楼号,姓名\n1栋,张三\n") > 0);
    }
    AppPath = disk.path();  // the settings file lives on the small disk
    const QString settings = disk.path() + QStringLiteral("tessaly.ini");
    // The reset comes first, so the texts checked after a call belong to that import alone.
    const auto importFrom = [&](const QString& folder) {
        Dialogs::reset();
        Dialogs::setNextFileName(folder + QStringLiteral("/in.csv"));
        Dialogs::setNextModal([](QDialog* d) { click(d, "btnImportStart"); });
        Dialogs::setNextModal([](QDialog* d) { click(d, "btnCloseReport"); });
        inport_from_xls(*cn, kStatement, QString::fromUtf8(kImportFields),
                        test::importCaptions().join(','), QStringLiteral("rkdr"));
    };
    // A file that cannot be opened reads as empty, which makes the checks on its content fail
    // instead of passing unnoticed.
    const auto readSettings = [&settings]() {
        QFile f(settings);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    importFrom(folderA);
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
    const QByteArray remembered = readSettings();
    QVERIFY2(remembered.contains(QFile::encodeName(folderA)), remembered);
    // The disk is filled only now, because the first import must have been able to write the
    // settings that are compared later.
    disk.fill();

    importFrom(folderA);  // the same folder: nothing to write
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
    QCOMPARE(Dialogs::texts(Dialogs::Kind::OpenFile), QStringList{folderA});

    importFrom(folderB);
    const QStringList errors = Dialogs::texts(Dialogs::Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("磁盘空间不足")) && errors[0].contains(settings),
             qPrintable(errors[0]));
    QCOMPARE(readSettings(), remembered);
    // Three imports of one row each give 3: the third went in despite its error, and the repeated
    // person was not dropped as a duplicate.
    QCOMPARE(countMain(*cn), 3);
}

// A class with Q_OBJECT in a .cpp file needs moc's output included below it, or its meta-object is
// not defined.
TESSALY_TEST_MAIN(TestSpreadsheetImport)
#include "tst_spreadsheetimport.moc"
