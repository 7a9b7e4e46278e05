/*
 * Checks how HeaderMatcher::find picks the heading row of an imported sheet and assigns a column
 * to each import caption. The tables give plain cell texts, which sheet() turns into numbered rows
 * for the matcher. findsHeader reads the returned Result, while noHeader expects an AppError and
 * looks for part of its message.
 */
#include "TestSupport.h"

#include "app/Errors.h"
#include "data/PeopleColumns.h"
#include "people/HeaderMatcher.h"

using namespace tessaly;

namespace {

// Numbers run on from firstNumber, 1 by default, so a row's number is its list index plus one.
QList<SheetRow> sheet(const QList<QStringList>& cells, qint64 firstNumber = 1) {
    QList<SheetRow> rows;
    for (const QStringList& c : cells) {
        SheetRow r;
        r.number = firstNumber++;
        r.cells = c;
        rows << r;
    }
    return rows;
}

// A caption's position in this list is also its index in Result::columns, and kRequired refers to
// the same positions.
const QStringList kCaptions = QString::fromUtf8(kImportCaptions).split(',');
// Building and name: a header must have one of them.
const QList<int> kRequired{0, 3};

// An unknown caption gives index -1, for which value() returns -2. That differs from the matcher's
// own -1 for "no such column", so a misspelt caption in the table fails instead of passing as
// absent.
int col(const HeaderMatcher::Result& r, const char* caption) {
    return r.columns.value(int(kCaptions.indexOf(QString::fromUtf8(caption))), -2);
}

}  // namespace

class TestHeaderMatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsHeader_data();
    void findsHeader();
    void noHeader_data();
    void noHeader();
};

void TestHeaderMatcher::findsHeader_data() {
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<qint64>("headerRow");
    // caption -> expected column, -1 for none
    QTest::addColumn<QStringList>("expect");

    QTest::newRow("exact captions in the first row")
        << QList<QStringList>{{"姓名", "房号", "单位或组楼号"}, {"张三", "01-01", "1号楼"}}
        << qint64(1) << QStringList{"姓名=0", "房号=1", "单位或组楼号=2", "备 注=-1"};
    QTest::newRow("the argument's caption with a blank matches the plain one")
        << QList<QStringList>{{"姓名", "备注"}} << qint64(1) << QStringList{"备 注=1"};
    QTest::newRow("blanks of every kind ignored in the sheet")
        << QList<QStringList>{{"姓　名", " 房 号 ", "身份\n证号", "联系\u00A0电话"}} << qint64(1)
        << QStringList{"姓名=0", "房号=1", "身份证号=2", "联系电话=3"};
    // Both columns would fit "备 注" if blanks were ignored. The exact one, column 2, must win
    // although it comes later.
    QTest::newRow("exact beats blank-insensitive, each column used once")
        << QList<QStringList>{{"备注", "姓名", "备 注"}} << qint64(1)
        << QStringList{"备 注=2", "姓名=1"};
    QTest::newRow("first of two equal columns")
        << QList<QStringList>{{"姓名", "姓名"}} << qint64(1) << QStringList{"姓名=0"};
    QTest::newRow("title rows above the header skipped")
        << QList<QStringList>{{"某社区人口登记表"},
                              {"", "", "制表：2024年"},
                              {"单位或组楼号", "姓名", "性别"}}
        << qint64(3) << QStringList{"单位或组楼号=0", "姓名=1", "性别=2"};
    QTest::newRow("a title that is one caption loses to the header")
        << QList<QStringList>{{"备注"}, {"姓名", "性别", "备注"}} << qint64(2)
        << QStringList{"姓名=0", "备 注=2"};
    // 性别 stands only in the rejected row, so it must come out as -1: nothing is carried over from
    // rows above the header.
    QTest::newRow("a row without building or name is no header")
        << QList<QStringList>{{"性别", "民族", "备注"}, {"楼号", "单位或组楼号", "身份证号"}}
        << qint64(2) << QStringList{"单位或组楼号=1", "身份证号=2", "性别=-1"};
}

void TestHeaderMatcher::findsHeader() {
    QFETCH(QList<QStringList>, rows);
    QFETCH(qint64, headerRow);
    QFETCH(QStringList, expect);

    const HeaderMatcher::Result r =
        HeaderMatcher::find(sheet(rows), kCaptions, kRequired, QStringLiteral("Sheet1"));
    QCOMPARE(r.headerRow, headerRow);
    // headerRow counts from 1, the list from 0.
    QCOMPARE(r.headers, rows[headerRow - 1]);
    // One entry for each caption, including those without a column.
    QCOMPARE(r.columns.size(), kCaptions.size());
    for (const QString& e : expect) {
        const QStringList kv = e.split('=');
        QCOMPARE(col(r, kv[0].toUtf8().constData()), kv[1].toInt());
    }
}

void TestHeaderMatcher::noHeader_data() {
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty sheet") << QList<QStringList>{} << QStringLiteral("工作表“Sheet1”是空的");
    // The message names the number of rows looked at, here two.
    QTest::newRow("data without header") << QList<QStringList>{{"张三", "1号楼"}, {"李四", "2号楼"}}
                                         << QStringLiteral("在工作表“Sheet1”的前2行中没有找到表头");
    QTest::newRow("only other captions") << QList<QStringList>{{"性别", "民族"}}
                                         << QStringLiteral("至少要有“单位或组楼号”或“姓名”一列");
}

void TestHeaderMatcher::noHeader() {
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, message);
    try {
        HeaderMatcher::find(sheet(rows), kCaptions, kRequired, QStringLiteral("Sheet1"));
        // Reached only when find() returns normally, which is the failure here.
        QFAIL("a header was found");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

TESSALY_TEST_MAIN(TestHeaderMatcher)
#include "tst_headermatcher.moc"
