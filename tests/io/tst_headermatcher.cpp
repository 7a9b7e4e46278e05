/*
 * Checks how HeaderMatcher::find picks the header row of a sheet and assigns its columns to the
 * import captions. Qt Test pairs each test function with the _data function of the same name and
 * runs it once per row of that table. The tables hold plain cell texts, which sheet() turns into
 * numbered rows for find(), and col() reads the column found for a caption back out of the result.
 * The failing cases expect an AppError instead of a result.
 */
#include "TestSupport.h"

#include "core/Errors.h"
#include "io/HeaderMatcher.h"

using namespace tessaly;

namespace {

// Numbers the rows consecutively. With the default start of 1, a row's number is its list index
// plus one, which findsHeader relies on when it looks up the header row.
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

// The order matters: a caption's position here is its index in Result::columns and the number used
// in kRequired.
const QStringList kCaptions = test::importCaptions();
// Building and name: a header must have one of them.
const QList<int> kRequired{0, 3};

// Returns -1 when the caption has no column in the sheet. A caption missing from kCaptions gives
// index -1 and so the default -2, so a typo in a test row can't pass as "no column".
int col(const HeaderMatcher::Result& r, const char* caption) {
    return r.columns.value(int(kCaptions.indexOf(QString::fromUtf8(caption))), -2);
}

}  // namespace

class TestHeaderMatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsHeader_data();
    void findsHeader();
    void usualVariants_data();
    void usualVariants();
    void noHeader_data();
    void noHeader();
};

void TestHeaderMatcher::findsHeader_data() {
    QTest::addColumn<QList<QStringList>>("rows");
    // Values streamed into this column need the qint64(...) cast, because Qt Test checks their
    // type against the column's and a bare 1 is an int.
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
    // The caption is written with a blank, so column 2 equals it exactly, while column 0 would
    // match only once blanks are dropped.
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
    QTest::newRow("the exact caption wins over a usual one, left or right of it")
        << QList<QStringList>{{"电话", "姓名", "联系电话", "身份证号码", "身份证号"}} << qint64(1)
        << QStringList{"联系电话=2", "身份证号=4"};
    QTest::newRow("a usual caption wins over a caption with blanks")
        << QList<QStringList>{{"姓 名", "名字", "房 号"}} << qint64(1)
        << QStringList{"姓名=1", "房号=2"};
    // Row 1 already has a name column and two matches, yet row 2 wins with four, so the search
    // can't stop at the first acceptable row.
    QTest::newRow("a usual caption counts as its column when finding the header")
        << QList<QStringList>{{"姓名", "备注"}, {"名字", "身份证号码", "电话", "楼栋"}} << qint64(2)
        << QStringList{"姓名=0", "身份证号=1", "联系电话=2", "单位或组楼号=3"};
    QTest::newRow("a running number alone is no header")
        << QList<QStringList>{{"序号", "甲", "乙"}, {"序号", "姓名"}} << qint64(2)
        << QStringList{"姓名=1"};
    // Row 2 also holds two candidates for the building: the usual 楼号 in column 0 yields to the
    // exact caption in column 1.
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
    // The header texts come back as they stand in the sheet, blanks included. A wrong headerRow
    // has already ended the test above, so the index is in range.
    QCOMPARE(r.headers, rows[headerRow - 1]);
    // There is one entry per caption, including those without a column.
    QCOMPARE(r.columns.size(), kCaptions.size());
    for (const QString& e : expect) {
        const QStringList kv = e.split('=');
        QCOMPARE(col(r, kv[0].toUtf8().constData()), kv[1].toInt());
    }
}

void TestHeaderMatcher::usualVariants_data() {
    // A header cell as offices write it, and the caption it belongs to.
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("caption");

    const QList<std::pair<const char*, const char*>> cases{
        {"身份证号码", "身份证号"},
        {"公民身份号码", "身份证号"},
        {"证件号码", "身份证号"},
        {"名字", "姓名"},
        {"联系电话", "联系电话"},
        {"电话", "联系电话"},
        {"手机", "联系电话"},
        {"手机号码", "联系电话"},
        {"联系方式", "联系电话"},
        {"门牌号", "房号"},
        {"室号", "房号"},
        {"户主", "房主"},
        {"户主姓名", "房主"},
        {"关系", "与户主关系"},
        {"户籍地", "户口所在地"},
        {"户籍地址", "户口所在地"},
        {"学历", "文化程度"},
        {"婚姻", "婚姻状况"},
        {"工作单位", "服务处所"},
        {"迁入时间", "流入时间"},
        {"楼号", "单位或组楼号"},
        {"楼栋", "单位或组楼号"},
        {"所在楼栋", "单位或组楼号"},
        {"身份证 号码", "身份证号"},
        {"手机\n号码", "联系电话"},
        {"　户主姓名　", "房主"},
    };
    for (const auto& [cell, caption] : cases) {
        QTest::newRow(cell) << QString::fromUtf8(cell) << QString::fromUtf8(caption);
    }
}

void TestHeaderMatcher::usualVariants() {
    QFETCH(QString, cell);
    QFETCH(QString, caption);

    // Beside it the exact captions of the two columns a header must have, unless it is one.
    QStringList header{QStringLiteral("序号"), cell};
    // The exact caption is left out when the cell stands for it, since it would win over the
    // variant. For 名字 the header becomes 序号, 名字, 单位或组楼号, and 姓名 must land on column 1.
    for (const char* required : {"单位或组楼号", "姓名"}) {
        if (caption != QString::fromUtf8(required)) {
            header << QString::fromUtf8(required);
        }
    }
    const HeaderMatcher::Result r =
        HeaderMatcher::find(sheet({{QStringLiteral("人口登记表")}, header}), kCaptions, kRequired,
                            QStringLiteral("Sheet1"));
    QCOMPARE(r.headerRow, qint64(2));
    QCOMPARE(col(r, caption.toUtf8().constData()), 1);
    // The running number is known and belongs to no field.
    QCOMPARE(r.ignored, QList<int>{0});
    // Looks through the values, not the indices: no caption may have been given sheet column 0.
    QVERIFY(!r.columns.contains(0));
}

void TestHeaderMatcher::noHeader_data() {
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty sheet") << QList<QStringList>{} << QStringLiteral("工作表“Sheet1”是空的");
    QTest::newRow("data without header") << QList<QStringList>{{"张三", "1号楼"}, {"李四", "2号楼"}}
                                         << QStringLiteral("在工作表“Sheet1”的前2行中没有找到表头");
    // These are captions, but neither is a required one, so the message has to name the two that
    // would do.
    QTest::newRow("only other captions") << QList<QStringList>{{"性别", "民族"}}
                                         << QStringLiteral("至少要有“单位或组楼号”或“姓名”一列");
}

void TestHeaderMatcher::noHeader() {
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, message);
    try {
        HeaderMatcher::find(sheet(rows), kCaptions, kRequired, QStringLiteral("Sheet1"));
        QFAIL("a header was found");
    } catch (const AppError& e) {
        // Only part of the text is compared, so each row can check the piece that matters to it,
        // such as the sheet name or the number of rows searched. The full message is printed on
        // failure.
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

TESSALY_TEST_MAIN(TestHeaderMatcher)
#include "tst_headermatcher.moc"
