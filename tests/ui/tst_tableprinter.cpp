/*
 * Prints tables into PDF files and reads their text back to see that rows, columns and long texts
 * arrive complete. printToPdf() queues a file name, lets Dialogs::print() hand over a printer and
 * has TablePrinter::paint() fill it; residents() supplies rows whose texts can be told apart in
 * the extracted pages. Further tests check the column width calculation by itself, and the
 * progress callback, which can also stop a print.
 */
#include "TestSupport.h"

#include "ui/TablePrinter.h"

#include <QPrinter>
#include <QTemporaryDir>

using namespace tessaly;

namespace {

// Prints through the seam into a PDF and returns the painted page count.
int printToPdf(const TablePrinter& pages, const QString& pdf) {
    int painted = 0;
    Dialogs::setNextFileName(pdf);
    // The callback's result decides whether the print counts as done. A cancelled print, or one
    // without pages, comes back as -1, so it cannot be mistaken for a page count.
    const bool printed = Dialogs::print(nullptr, QStringLiteral("人口信息"), [&](QPrinter& p) {
        painted = pages.paint(p);
        return painted > 0;
    });
    return printed ? painted : -1;
}

ExportTable residents(int rows) {
    ExportTable t;
    t.headers = QStringList{"姓名", "身份证号", "联系电话", "备 注"};
    t.rowCount = rows;
    // Row numbers are padded to four digits: row 7 is 居民0007. Without that 居民1 would also be found
    // inside 居民10, and counting a name in the PDF would prove nothing. This holds up to 10000
    // rows.
    t.cell = [](int row, int col) {
        switch (col) {
            case 0:
                return QStringLiteral("居民%1").arg(row, 4, 10, QChar(u'0'));
            case 1:
                return QStringLiteral("37010219900307%1").arg(row, 4, 10, QChar(u'0'));
            case 2:
                return QStringLiteral("1381234%1").arg(row, 4, 10, QChar(u'0'));
            default:
                return QString();
        }
    };
    return t;
}

}  // namespace

class TestTablePrinter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    void fitWidths_data();
    void fitWidths();
    void everyRowOnceWithHeaderOnEveryPage();
    void wideTableGoesAcrossPages();
    void wrappedTextIsAllPrinted();
    void emptyTableIsOnePage();
    void cancelledPreviewPaintsNothing();
    void progressRunsToTheEnd();
    void stoppedPrintLeavesNoFile_data();
    void stoppedPrintLeavesNoFile();
};

void TestTablePrinter::fitWidths_data() {
    QTest::addColumn<QList<double>>("natural");
    QTest::addColumn<QList<double>>("least");
    QTest::addColumn<double>("width");
    QTest::addColumn<QList<double>>("fitted");
    // The natural widths add up to 60 on a page of 120, so each is doubled.
    QTest::newRow("narrower than the page: stretched")
        << QList<double>{10, 20, 30} << QList<double>{5, 5, 5} << 120.0
        << QList<double>{20, 40, 60};
    QTest::newRow("exactly the page")
        << QList<double>{30, 70} << QList<double>{10, 10} << 100.0 << QList<double>{30, 70};
    // 10 fits within an equal share and keeps its width; the other two divide the remaining 100.
    QTest::newRow("wide ones narrowed, narrow ones kept")
        << QList<double>{10, 100, 200} << QList<double>{0, 0, 0} << 110.0
        << QList<double>{10, 50, 50};
    // 20 and 30 are kept, and the wide column gets 150 - 50 = 100.
    QTest::newRow("two narrow, one wide") << QList<double>{20, 300, 30} << QList<double>{0, 0, 0}
                                          << 150.0 << QList<double>{20, 100, 30};
    QTest::newRow("all wide: equal shares")
        << QList<double>{100, 300, 200} << QList<double>{0, 0, 0} << 150.0
        << QList<double>{50, 50, 50};
    // A number keeps its width; the texts that can wrap share what is left.
    QTest::newRow("least widths kept") << QList<double>{90, 300, 300} << QList<double>{90, 10, 10}
                                       << 190.0 << QList<double>{90, 50, 50};
    // The least widths already add up to 100, so nothing is left to share.
    QTest::newRow("least widths fill the page")
        << QList<double>{100, 100} << QList<double>{60, 40} << 100.0 << QList<double>{60, 40};
}

void TestTablePrinter::fitWidths() {
    QFETCH(QList<double>, natural);
    QFETCH(QList<double>, least);
    QFETCH(double, width);
    QFETCH(QList<double>, fitted);
    const QList<double> out = TablePrinter::fitWidths(natural, least, width);
    QCOMPARE(out.size(), fitted.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        // The widths come from divisions, so they are compared with a small tolerance.
        QVERIFY2(qAbs(out[i] - fitted[i]) < 1e-9, qPrintable(QString::number(out[i])));
    }
}

// Many rows: each page carries the title, the header line, the column titles and its number,
// and every row is printed once.
void TestTablePrinter::everyRowOnceWithHeaderOnEveryPage() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("list.pdf");
    const int rows = 150;
    const TablePrinter pages(residents(rows), QStringLiteral("人口信息"),
                             {QStringLiteral("社区：桃叶社区　打印日期：2026-12-21")});
    const int painted = printToPdf(pages, pdf);
    QVERIFY(painted > 1);
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Print), QStringList{"人口信息"});
    // It holds the register like an export does.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // Masks out the owner's bits: group and others must have no right to the file.
    QCOMPARE(QFile::permissions(pdf) & others, QFile::Permissions());
    TESSALY_PDF_PAGES(text, pdf);
    // The count returned by paint() must be the number of pages really in the file, as the
    // footer's total is checked against it.
    QCOMPARE(text.size(), painted);
    QString all;
    for (int p = 0; p < painted; ++p) {
        const QString& page = text[p];
        QVERIFY2(page.contains(QStringLiteral("人口信息")), qPrintable(page));
        // The header was passed with a full-width space; the text read back is expected with a
        // plain one.
        QVERIFY(page.contains(QStringLiteral("社区：桃叶社区 打印日期：2026-12-21")));
        QVERIFY(page.contains(QStringLiteral("身份证号")) && page.contains(QStringLiteral("姓名")));
        QVERIFY(page.contains(QStringLiteral("第 %1 页，共 %2 页").arg(p + 1).arg(painted)));
        all += page;
    }
    for (int r = 0; r < rows; ++r) {
        const QString name = QStringLiteral("居民%1").arg(r, 4, 10, QChar(u'0'));
        QCOMPARE(all.count(name), 1);
        // Numbers are not broken over lines while their column has room.
        QVERIFY(all.contains(QStringLiteral("37010219900307%1").arg(r, 4, 10, QChar(u'0'))));
    }
}

// More columns than one page holds: they go on over the following pages, the first column on
// each, and no column is lost.
void TestTablePrinter::wideTableGoesAcrossPages() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("wide.pdf");
    ExportTable t;
    t.headers << QStringLiteral("楼层");
    for (int c = 1; c <= 40; ++c) {
        t.headers << QStringLiteral("%1房间").arg(c);
    }
    t.rowCount = 3;
    // Row 2, column 7 gives "03-07" and below it "住户0307". The second line has no hyphen, so a
    // search for "03-07" finds the cell once.
    t.cell = [](int row, int col) {
        return col == 0 ? QStringLiteral("%1楼").arg(row + 1)
                        : QStringLiteral("%1-%2\n住户%1%2")
                              .arg(row + 1, 2, 10, QChar(u'0'))
                              .arg(col, 2, 10, QChar(u'0'));
    };
    // The last argument is the number of leading columns repeated on each page, here the floor.
    const TablePrinter pages(t, QStringLiteral("住户列表"), {}, 1);
    const int painted = printToPdf(pages, pdf);
    QVERIFY2(painted > 1, qPrintable(QString::number(painted)));
    TESSALY_PDF_PAGES(text, pdf);
    QCOMPARE(text.size(), painted);
    QString all;
    for (const QString& page : text) {
        // The floor title and the last of the three rows must both be on the page, so a page that
        // carries on the columns still shows which floor a cell belongs to.
        QVERIFY(page.contains(QStringLiteral("楼层")) && page.contains(QStringLiteral("3楼")));
        all += page;
    }
    for (int c = 1; c <= 40; ++c) {
        const QString cell = QStringLiteral("03-%1").arg(c, 2, 10, QChar(u'0'));
        QVERIFY2(all.count(cell) == 1, qPrintable(cell));
    }
}

// A long text wraps inside its cell instead of being cut at the cell's edge.
void TestTablePrinter::wrappedTextIsAllPrinted() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("long.pdf");
    ExportTable t = residents(2);
    const QString remark(150, u'长');
    t.cell = [remark](int row, int col) {
        return col == 3 ? remark : QStringLiteral("值%1").arg(row);
    };
    const TablePrinter pages(t, QStringLiteral("人口信息"), {});
    QCOMPARE(printToPdf(pages, pdf), 1);
    TESSALY_PDF_PAGES(text, pdf);
    // Counted by character, because the wrapped lines break the remark up in the extracted text. 长
    // occurs in no title or header, so two rows must give exactly 300.
    QCOMPARE(text.first().count(u'长'), 2 * remark.size());
}

void TestTablePrinter::emptyTableIsOnePage() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("empty.pdf");
    const TablePrinter pages(residents(0), QStringLiteral("人口信息"), {});
    // Zero rows still paint one page with titles and footer. A count of 0 would make the callback
    // return false and the print count as not done.
    QCOMPARE(printToPdf(pages, pdf), 1);
    TESSALY_PDF_PAGES(text, pdf);
    QCOMPARE(text.size(), 1);
    QVERIFY(text.first().contains(QStringLiteral("第 1 页，共 1 页")));
}

void TestTablePrinter::cancelledPreviewPaintsNothing() {
    bool painted = false;
    // No file name is queued after init(), which stands for a cancelled preview: the callback must
    // not run, though the title is still recorded.
    QVERIFY(!Dialogs::print(nullptr, QStringLiteral("人口信息"), [&](QPrinter&) {
        painted = true;
        return true;
    }));
    QVERIFY(!painted);
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Print), QStringList{"人口信息"});
}

// Laying out and painting a large table take seconds: progress hears of both, in order, up to
// the end.
void TestTablePrinter::progressRunsToTheEnd() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("名单.pdf");
    const TablePrinter pages(residents(3000), QStringLiteral("人口信息"), {});
    QList<int> heard;
    Dialogs::setNextFileName(pdf);
    int painted = 0;
    QVERIFY(Dialogs::print(nullptr, QStringLiteral("人口信息"), [&](QPrinter& p) {
        // Progress is reported in thousandths, and returning true lets the work go on.
        painted = pages.paint(p, [&heard](int permille) {
            heard << permille;
            return true;
        });
        return painted > 0;
    }));
    QVERIFY(painted > 1);
    QVERIFY(std::is_sorted(heard.begin(), heard.end()));
    // Laying out reports up to 500 and painting goes on from there to 1000, so a first value below
    // 100 shows that the layout is heard of from its start.
    QVERIFY(heard.first() < 100);
    QCOMPARE(heard.last(), 1000);
    // Every page reported once past the half.
    QCOMPARE(std::count_if(heard.begin(), heard.end(), [](int v) { return v > 500; }),
             qsizetype(painted));
}

void TestTablePrinter::stoppedPrintLeavesNoFile_data() {
    QTest::addColumn<int>("stopAt");
    // The number of the progress call that is refused. An early call falls into the layout, a
    // later one into the painting.
    QTest::newRow("while laying out") << 3;
    QTest::newRow("while painting") << 30;
}

// 取消 while the pages are made: the clerk gets no printout, not half a PDF.
void TestTablePrinter::stoppedPrintLeavesNoFile() {
    QFETCH(int, stopAt);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("名单.pdf");
    const TablePrinter pages(residents(3000), QStringLiteral("人口信息"), {});
    int calls = 0;
    // Starts at -1 so that the 0 expected below can only come from paint() itself.
    int painted = -1;
    Dialogs::setNextFileName(pdf);
    QVERIFY(!Dialogs::print(nullptr, QStringLiteral("人口信息"), [&](QPrinter& p) {
        // With stopAt 3 the calls return true, true, false. That calls ends equal to stopAt shows
        // that progress is not asked again after the refusal.
        painted = pages.paint(p, [&calls, stopAt](int) { return ++calls < stopAt; });
        return painted > 0;
    }));
    QCOMPARE(painted, 0);
    QCOMPARE(calls, stopAt);
    QVERIFY(!QFile::exists(pdf));
}

TESSALY_TEST_MAIN(TestTablePrinter)
#include "tst_tableprinter.moc"
