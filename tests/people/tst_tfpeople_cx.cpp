/*
 * Drives the people query window the way a clerk does and compares what it lists, writes back and
 * exports with a small known register. fill() seeds the tables, enter() types texts and ticks
 * boxes, a click on RzButton2 or a direct RzButton2Click() runs the query, and listedNames() reads
 * the names back from the window's dataset. The filter, missing-table and write-back tests run
 * once per backend kind. Dialogs is shared by the tests: init() resets it, and a modal handler or
 * file name must be queued before the click that needs it.
 */
#include "Office.h"

#include "app/TFMain.h"
#include "core/TextCodec.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "people/DataGrid.h"
#include "people/Tfpeople_cx.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace tessaly;

namespace {

// Buildings 1栋 (east, in dwb), 10栋 (east, only in the older labels1), 2栋 (west, in dwb) and
// one person without a name; one moved out and one deceased, listed only on request.
void fill(Connection& cn) {
    // Rows with lb 0 are areas; rows with lb 1 are buildings that name their area in bmpfile. An
    // area query has to go through that link, since main holds just the building.
    cn.exec("insert into dwb(lb, acaption, aleft, atop) values(0, '东湖小区', 10, 10)");
    cn.exec("insert into dwb(lb, acaption, aleft, atop) values(0, '西园小区', 90, 10)");
    cn.exec("insert into dwb(lb, acaption, bmpfile) values(1, '1栋', '东湖小区')");
    cn.exec("insert into dwb(lb, acaption, bmpfile) values(1, '2栋', '西园小区')");
    // This row alone ties 10栋 to 东湖小区, so 老张 and 王_五 turn up in an area query only if labels1 is
    // read too.
    cn.exec("insert into labels1(aHint, BmpFile) values('10栋', '东湖小区')");
    const char* people[][4] = {
        {"1栋", "01-01", "张三", "320102199001011234"},
        {"1栋", "01-02", "张三丰", "320102198502023456"},
        {"2栋", "01-01", "李四", "320104199203031111"},
        {"10栋", "02-01", "老张", "32010219900404222X"},
        {"10栋", "02-02", "王_五", "320102200105055555"},
        {"2栋", "03-01", nullptr, "320104197706066666"},
    };
    for (const auto& p : people) {
        // A missing name is bound as an empty QVariant and stored as null, not as empty text. The
        // case "empty edit leaves out nulls" depends on that difference.
        cn.exec("insert into main(dwhzlh1, fh1, xm1, sfzh1) values(?, ?, ?, ?)",
                {QString::fromUtf8(p[0]), QString::fromUtf8(p[1]),
                 p[2] ? QVariant(QString::fromUtf8(p[2])) : QVariant(), QString::fromUtf8(p[3])});
    }
    // A filled zt1 is what hides these two: the default query asks for "zt1 is null".
    cn.exec(
        "insert into main(dwhzlh1, fh1, xm1, zt1, ztrq1) values"
        "('1栋', '01-03', '张迁', '迁出', '2026-01-01'), ('2栋', '01-02', '李故', '死亡', null)");
}

// Keep this in QString sort order. openedFromTheMainWindow() compares it directly with the sorted
// result of listedNames(), while query() sorts its expectation first.
const QStringList kEveryone{"<null>", "张三", "张三丰", "李四", "王_五", "老张"};

// The names the window lists, sorted; a person without a name shows as "<null>".
QStringList listedNames(const Tfpeople_cx& w) {
    QStringList names;
    Dataset* db = w.db;
    // A dataset that is not open gives a marker, so a query that failed to open cannot pass for
    // one that found nobody.
    if (!db->isActive()) {
        return {"<closed>"};
    }
    const int col = db->fieldIndex("xm1");
    for (int row = 0; row < db->recordCount(); ++row) {
        const QVariant v = db->valueAt(row, col);
        names << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    }
    names.sort();
    return names;
}

// Clicks a check box on its square, as a clerk would.
void tick(QCheckBox* box) {
    // A click in the middle of a box wider than its caption could miss the part that reacts; 6
    // pixels from the left edge stays on the square.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Ticks the boxes named in ticked ("xq lh xm sfz zt") and types the four texts.
void enter(Tfpeople_cx& w, const QString& ticked, const QStringList& texts) {
    // boxes, edits and keys are parallel: index i means the same filter in all three, and the same
    // position in texts.
    QCheckBox* boxes[] = {w.chb_xq, w.chb_lh, w.chb_xm, w.chb_sfz};
    QLineEdit* edits[] = {w.rze_xq, w.rze_lh, w.rze_xm, w.rze_sfz};
    const QStringList keys{"xq", "lh", "xm", "sfz"};
    const QStringList on = ticked.split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i < 4; ++i) {
        // value() gives an empty string past the end, so {} or a short list clears the remaining
        // edits. The text is set whether or not the box gets ticked, which is how the cases leave
        // text in a disabled edit.
        edits[i]->setText(texts.value(i));
        if (on.contains(keys[i])) {
            // A click toggles, so enter() expects a window whose boxes are still unchecked; a
            // second call with the same key would switch the filter off again.
            tick(boxes[i]);
        }
    }
    if (on.contains("zt")) {
        tick(w.chb_zt);
    }
}

}  // namespace

class tst_PeopleQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each data row as well, so an error recorded by one row cannot fail
    // the next.
    void init() { Dialogs::reset(); }

    void query_data();
    void query();
    void areaWithoutLabelsTable_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void areaWithoutLabelsTable();
    void uncheckingKeepsTheText();
    void editsAreWrittenBack_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void editsAreWrittenBack();
    void openedFromTheMainWindow();
    void exportWritesTheResult();
};

void tst_PeopleQuery::query_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QStringList>("texts");  // area, building, name, identity number
    QTest::addColumn<QStringList>("names");
    struct Case {
        const char* name;
        const char* ticked;
        QStringList texts;
        QStringList names;
    };
    // Texts match anywhere in the field: "张_" needs one character after 张, so it finds 张三 and also
    // 张三丰, but not 老张. "1%栋" finds 1栋, where % stands for nothing, and 10栋, where it stands for 0.
    // A plain "1栋" does not match 10栋.
    const Case cases[] = {
        {"no box ticked", "", {}, kEveryone},
        {"text in unticked boxes", "", {"东湖", "1栋", "张", "1990"}, kEveryone},
        {"empty edit leaves out nulls", "xm", {}, {"张三", "张三丰", "李四", "王_五", "老张"}},
        {"name contains", "xm", {"", "", "张"}, {"张三", "张三丰", "老张"}},
        {"several boxes joined by and", "lh xm", {"", "1栋", "张三"}, {"张三", "张三丰"}},
        {"identity number", "sfz", {"", "", "", "1990"}, {"张三", "老张"}},
        {"percent is a wildcard", "lh", {"", "1%栋"}, {"张三", "张三丰", "王_五", "老张"}},
        {"underscore is a wildcard", "xm", {"", "", "张_"}, {"张三", "张三丰"}},
        {"untrimmed text", "lh", {"", " 1栋"}, {}},
        {"area through dwb and labels1", "xq", {"东湖"}, {"张三", "张三丰", "王_五", "老张"}},
        {"area and name", "xq xm", {"东", "", "三"}, {"张三", "张三丰"}},
        {"area matching nothing", "xq", {"北山"}, {}},
        {"moved out and deceased on request", "zt", {}, kEveryone + QStringList{"张迁", "李故"}},
        {"name among all on request", "xm zt", {"", "", "张"}, {"张三", "张三丰", "张迁", "老张"}},
    };
    for (const QString kind : {"MDB", "SQL"}) {
        for (const Case& c : cases) {
            // The kind prefix keeps row names apart: 14 cases on two backends give 28 rows, such
            // as "MDB: name contains".
            QTest::newRow(qPrintable(kind + ": " + c.name))
                << kind << QString::fromUtf8(c.ticked) << c.texts << c.names;
        }
    }
}

void tst_PeopleQuery::query() {
    QFETCH(QString, kind);
    QFETCH(QString, ticked);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, names);
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, kind);
    fill(*cn);
    Tfpeople_cx w(*cn);
    w.show();
    enter(w, ticked, texts);

    QTest::mouseClick(w.RzButton2, Qt::LeftButton);

    // The expected lists are written in reading order, so they are sorted like the result before
    // comparing.
    names.sort();
    QCOMPARE(listedNames(w), names);
    QCOMPARE(w.DBGridEh1->model()->rowCount(), int(names.size()));
    QVERIFY(Dialogs::texts(Dialogs::Kind::Error).isEmpty());
}

void tst_PeopleQuery::areaWithoutLabelsTable() {
    QFETCH(QString, kind);
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, kind);
    fill(*cn);
    // Without labels1 nothing places 10栋 in 东湖小区. The query must still run on dwb alone and find
    // the two people of 1栋.
    cn->exec("drop table labels1");
    Tfpeople_cx w(*cn);
    w.show();
    enter(w, "xq", {"东湖"});

    QVERIFY(reportErrors([&] { w.RzButton2Click(); }));

    QCOMPARE(listedNames(w), (QStringList{"张三", "张三丰"}));
}

void tst_PeopleQuery::uncheckingKeepsTheText() {
    test::TempAppFolder folder;
    auto cn = test::makeSqlCipherDatabase();
    Tfpeople_cx w(*cn);
    w.show();
    for (QLineEdit* e : {w.rze_xq, w.rze_lh, w.rze_xm, w.rze_sfz}) {
        QVERIFY(!e->isEnabled());
    }
    QVERIFY(!w.chb_xm->isChecked());

    tick(w.chb_xm);
    QVERIFY(w.rze_xm->isEnabled());
    // Key events reach the edit only while it is enabled, so the box has to be ticked first.
    QTest::keyClicks(w.rze_xm, "Li");
    tick(w.chb_xm);

    QVERIFY(!w.rze_xm->isEnabled());
    QCOMPARE(w.rze_xm->text(), QStringLiteral("Li"));
    QVariantList params;
    // The box decides, not the text: "Li" is still in the edit, yet the query has no name
    // condition and no parameter.
    QCOMPARE(w.queryText(&params), QStringLiteral("select * from main where 1=1 and zt1 is null"));
    QVERIFY(params.isEmpty());
}

void tst_PeopleQuery::editsAreWrittenBack() {
    QFETCH(QString, kind);
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, kind);
    fill(*cn);
    // Held by pointer so that the window can be destroyed before the table is read; what is found
    // then must have reached the database.
    auto w = std::make_unique<Tfpeople_cx>(*cn);
    w->show();
    enter(*w, "lh", {"", "1栋"});
    w->RzButton2Click();
    QAbstractItemModel* model = w->DBGridEh1->model();
    // Counted from 0. The header check below fails first if the columns are ever rearranged,
    // before a phone number lands in another field.
    const int phone = 17;  // 联系电话
    QCOMPARE(model->headerData(phone, Qt::Horizontal).toString(), QStringLiteral("联系电话"));

    // Leaving the row writes it back.
    QVERIFY(model->setData(model->index(0, phone), "13800000001"));
    w->DBGridEh1->setCurrentIndex(model->index(1, phone));
    // Closing the window leaves the last changed row as well.
    QVERIFY(model->setData(model->index(1, phone), "13800000002"));
    QTest::mouseClick(w->RzButton1, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    w.reset();

    // 张迁 also lives in 1栋 but has zt1 set, so two rows remain. Ordering by the number makes the
    // check independent of the row order in the grid.
    const ResultSet rs =
        cn->query("select lxdh1 from main where dwhzlh1='1栋' and zt1 is null order by lxdh1");
    QCOMPARE(rs.rowCount(), 2);
    QCOMPARE(rs.text(0, 0), QStringLiteral("13800000001"));
    QCOMPARE(rs.text(1, 0), QStringLiteral("13800000002"));
    QVERIFY(Dialogs::texts(Dialogs::Kind::Error).isEmpty());
}

void tst_PeopleQuery::openedFromTheMainWindow() {
    test::Office office(QStringLiteral("MDB"), "");
    fill(*office.dm->cn);
    TFMain& main = office.window();
    Dialogs::reset();
    QStringList titles;
    QString caption;
    QObject* owner = nullptr;
    QStringList names;
    // The handler runs while the click on btn_query is still inside the modal window. It copies
    // what it sees into the locals above, because the window is gone when the comparisons run. A
    // failing QVERIFY in here leaves just the handler.
    Dialogs::setNextModal([&](QDialog* d) {
        auto* w = qobject_cast<Tfpeople_cx*>(d);
        QVERIFY(w);
        owner = w->parent();
        caption = w->windowTitle();
        for (int c = 0; c < w->DBGridEh1->model()->columnCount(); ++c) {
            titles << w->DBGridEh1->model()->headerData(c, Qt::Horizontal).toString();
        }
        QTest::mouseClick(w->RzButton2, Qt::LeftButton);
        names = listedNames(*w);
        QTest::mouseClick(w->RzButton1, Qt::LeftButton);
    });

    main.btn_query->click();

    QCOMPARE(main.btn_query->text(), QStringLiteral("人口查询"));
    QCOMPARE(owner, &main);
    QCOMPARE(caption, QStringLiteral("  人口统计查询:"));
    QCOMPARE(titles,
             (QStringList{"单位或组楼号", "房号",       "房主",     "姓名",       "是 否暂住",
                          "性别",         "与户主关系", "身份证号", "户口所在地", "民族",
                          "文化程度",     "婚姻状况",   "结婚时间", "避孕措施",   "孩次",
                          "职业",         "服务处所",   "联系电话", "流入 时间",  "备 注"}));
    QCOMPARE(names, kEveryone);
    // The closed window must also be deleted, or one more would stay with the main window after
    // each query.
    QVERIFY(main.findChildren<Tfpeople_cx*>().isEmpty());
}

// The whole result, also what the grid has not read yet: many people with keys far apart,
// read a range of keys at a time.
void tst_PeopleQuery::exportWritesTheResult() {
    test::TempAppFolder folder;
    auto cn = test::makeSqlCipherDatabase();
    fill(*cn);
    QStringList many;
    // Ids run 1000, 2000 up to 200000, leaving wide gaps that a reader going by key ranges has to
    // cross without taking a gap for the end.
    for (int i = 1; i <= 200; ++i) {
        many << QStringLiteral("张三%1号").arg(i);
        cn->exec("insert into main(id, dwhzlh1, xm1) values(?, '3栋', ?)",
                 {qint64(i) * 1000, many.last()});
    }
    Tfpeople_cx w(*cn);
    w.show();
    // With no budget the query stops reading early. The check on recordCount() below proves that
    // rows are still unread when the export starts; otherwise the test would show nothing about
    // them.
    w.db->setFetchBudget(0);
    enter(w, "xm", {"", "", "张三"});
    w.RzButton2Click();
    QVERIFY(w.db->recordCount() < 200);
    const QString file = folder.file("导出/查询结果.txt");
    Dialogs::setNextFileName(file, 2);  // text file

    QTest::mouseClick(w.RzButton3, Qt::LeftButton);

    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QStringList lines =
        textcodec::decodeText(written.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One title line, 张三 and 张三丰 from fill(), and the 200 added people: 203 lines.
    QCOMPARE(lines.size(), 1 + 2 + 200);
    QVERIFY(lines[0].startsWith("单位或组楼号"));
    QStringList listed;
    for (const QString& line : lines.mid(1)) {
        // Field 3, counted from 0, is 姓名, after building, room and householder.
        listed << line.section(u'\t', 3, 3);
    }
    QCOMPARE(listed.mid(0, 2), (QStringList{"张三", "张三丰"}));
    QCOMPARE(listed.mid(2), many);
}

// Q_OBJECT stands in a .cpp here, so the moc output has to be included after the class; without it
// the test does not link.
TESSALY_TEST_MAIN(tst_PeopleQuery)
#include "tst_tfpeople_cx.moc"
