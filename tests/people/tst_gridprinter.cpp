/*
 * Prints the register's list and the household grid by clicking the buttons of a real main window,
 * then reads the PDF back as page texts. A test fills the database through Fixture, scripts the
 * coming dialogs (file name, answer to the question) and only then clicks, because the click runs
 * the whole print before it returns. Afterwards it compares the messages recorded by Dialogs and
 * whether the file exists. The header line is also checked on its own, without window or database.
 */
#include "Office.h"

#include "app/TFMain.h"
#include "core/AppSettings.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "people/GridPrinter.h"
#include "people/HouseholdGrid.h"
#include "people/RegisterPage.h"
#include "ui/PictureBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

using namespace tessaly;

namespace {

// The fixed clock behind each expected "打印日期：2026-12-21". headerLine gets its date directly, the
// printing tests get it through Dialogs::setNow.
const QDateTime kNow(QDate(2026, 12, 21), QTime(9, 30));

struct Fixture : test::Office {
    Fixture() {
        window();
        // Reset after the window is up, so that the tests, which compare complete lists of
        // messages, see only what their own steps cause.
        Dialogs::reset();
        Dialogs::setNow(kNow);
    }
    // The update finds the row by name alone, so names must be unique within a test: a second 张三
    // would overwrite the number and phone of the first.
    void personWith(const QString& building, const QString& room, const QString& name,
                    const QString& number, const QString& phone) {
        person(building, room, name);
        dm->cn->exec(QStringLiteral("update main set sfzh1=?, lxdh1=? where xm1=?"),
                     {number, phone, name});
    }
    // No button is pressed here, so the column is chosen before the text goes in. The column list
    // is filled first because findText gives -1 for a title that is not in it yet, which would
    // leave no column selected.
    void search(const QString& title, const QString& value) {
        RegisterPage* page = w->people;
        page->FillSearchColumns();
        page->MainCombo->setCurrentIndex(page->MainCombo->findText(title));
        page->Edit4->setText(value);
    }
    // One path serves both as the scripted file name and as the place to look for the result.
    QString pdf() const { return folder.file(QStringLiteral("打印.pdf")); }
};

}  // namespace

class TestGridPrinter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each data row too, so a scripted answer that one row left unused
    // cannot reach the next.
    void init() { Dialogs::reset(); }

    void headerLine_data();
    void headerLine();
    void registerPrintsTheResultAsStored_data();
    void registerPrintsTheResultAsStored();
    void householdGridPrintsTheBuildingOnView();
    void nothingToPrint_data();
    void nothingToPrint();
    void largeResultAsksFirst();
    void largeResultShowsProgress_data();
    void largeResultShowsProgress();
};

// Parts are joined by an ideographic space. An empty part disappears together with its label and
// its separator, so the last row is the bare date. The note about hidden digits comes after the
// date.
void TestGridPrinter::headerLine_data() {
    QTest::addColumn<QString>("community");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("masked");
    QTest::addColumn<QString>("line");
    QTest::newRow("all parts") << "桃叶社区"
                               << "楼栋：1栋　房号：01-02" << false
                               << "社区：桃叶社区　楼栋：1栋　房号：01-02　打印日期：2026-12-21";
    QTest::newRow("masked") << "桃叶社区"
                            << "搜索：姓名含“张”" << true
                            << "社区：桃叶社区　搜索：姓名含“张”　打印日期：2026-12-21　"
                               "身份证号和电话已隐藏中间位";
    QTest::newRow("no community, no subject") << ""
                                              << "" << false << "打印日期：2026-12-21";
}

void TestGridPrinter::headerLine() {
    QFETCH(QString, community);
    QFETCH(QString, subject);
    QFETCH(bool, masked);
    QFETCH(QString, line);
    QCOMPARE(GridPrinter::headerLine(community, subject, kNow.date(), masked), line);
}

void TestGridPrinter::registerPrintsTheResultAsStored_data() {
    QTest::addColumn<bool>("mask");
    QTest::newRow("digits hidden") << true;
    QTest::newRow("as stored") << false;
}

// The print reads the list's statement afresh: a person stored since the search is on it, the
// grid's columns head it, and with the setting on the header says that digits are hidden.
void TestGridPrinter::registerPrintsTheResultAsStored() {
    QFETCH(bool, mask);
    Fixture o;
    TESSALY_REQUIRE_DATABASE(o);
    // Set in both rows, so that neither depends on the default or on what the row before it left
    // behind.
    AppSettings::setMaskOutput(mask);
    // Two people match the search for 张 and one does not. Their numbers cover an ID ending in a
    // digit, one ending in X, a mobile phone and a landline with an area code.
    o.personWith("1栋", "01-01", "张三", "370102199003071234", "13812345678");
    o.personWith("1栋", "01-02", "李四", "110105194912310021", "13900001111");
    o.search(QStringLiteral("姓名"), QStringLiteral("张"));
    o.personWith("2栋", "03-01", "张五", "11010519491231002X", "0531-88776655");

    Dialogs::setNextFileName(o.pdf());
    QTest::mouseClick(o.w->people->BtnMainPrint, Qt::LeftButton);

    // Checked first, so that a failed print shows its error text here and not just as a missing
    // PDF further down.
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Print), QStringList{"人口信息"});
    TESSALY_PDF_PAGES(pages, o.pdf());
    QCOMPARE(pages.size(), 1);
    const QString& page = pages.first();
    // Plain blanks stand here where headerLine has ideographic ones, as this is the text read back
    // from the page.
    QVERIFY2(page.contains(QStringLiteral("社区：桃叶社区 搜索：姓名含“张” 打印日期：2026-12-21")),
             qPrintable(page));
    QCOMPARE(page.contains(QStringLiteral("身份证号和电话已隐藏中间位")), mask);
    for (const char* title : {"姓名", "身份证号", "民族", "联系电话"}) {
        QVERIFY2(page.contains(QString::fromUtf8(title)), title);
    }
    QVERIFY(page.contains(QStringLiteral("张三")) && page.contains(QStringLiteral("张五")));
    QVERIFY(!page.contains(QStringLiteral("李四")));
    // Each form is checked in both directions: with masking on the full number must be absent,
    // with it off it must be present.
    QCOMPARE(page.contains(QStringLiteral("370102199003071234")), !mask);
    // Six digits, eight stars, four digits: the 18 characters of an ID keep their length. Phones
    // lose the four before the last four, so 13812345678 becomes 138****5678.
    QCOMPARE(page.contains(QStringLiteral("370102********1234")), mask);
    QCOMPARE(page.contains(QStringLiteral("110105********002X")), mask);
    QCOMPARE(page.contains(QStringLiteral("138****5678")), mask);
    QCOMPARE(page.contains(QStringLiteral("0531-****6655")), mask);
    QCOMPARE(page.contains(QStringLiteral("0531-88776655")), !mask);
}

// The grid last built is printed, floor by floor with each room's key and resident, even
// after the clerk has moved on to another building.
void TestGridPrinter::householdGridPrintsTheBuildingOnView() {
    Fixture o;
    TESSALY_REQUIRE_DATABASE(o);
    AppSettings::setMaskOutput(true);
    // Two floors of three rooms, which is what the header's "2层，每层3户" must say.
    const qint64 first = o.building("1栋", "东园", 0, 0, 2, 3);
    o.building("2栋", "东园", 0, 0, 5, 5);
    o.person("1栋", "01-01", "张三");
    o.person("1栋", "02-03", "李四");
    o.w->CurBuilding = QStringLiteral("1栋");
    o.w->CurBuildingId = int(first);
    QTest::mouseClick(o.w->Image4, Qt::LeftButton);
    // The current building changes without a click on the photo, so the grid is not rebuilt and
    // still belongs to 1栋.
    o.w->CurBuilding = QStringLiteral("2栋");
    o.w->CurBuildingId = 0;

    Dialogs::setNextFileName(o.pdf());
    QTest::mouseClick(o.w->households->BtnGridPrint, Qt::LeftButton);

    QCOMPARE(Dialogs::texts(Dialogs::Kind::Print), QStringList{"住户列表"});
    TESSALY_PDF_PAGES(pages, o.pdf());
    QCOMPARE(pages.size(), 1);
    const QString& page = pages.first();
    QVERIFY2(page.contains(
                 QStringLiteral("社区：桃叶社区 楼栋：1栋（2层，每层3户） 打印日期：2026-12-21")),
             qPrintable(page));
    // Names only: nothing here is hidden, so the header claims nothing.
    QVERIFY(!page.contains(QStringLiteral("隐藏")));
    for (const char* text :
         {"楼层", "1房间", "3房间", "1楼", "2楼", "01-01", "02-03", "张三", "李四"}) {
        QVERIFY2(page.contains(QString::fromUtf8(text)), text);
    }
    // Two floors of three rooms make six, less the two with residents.
    QCOMPARE(page.count(QStringLiteral("空")), 4);
    // Only 2栋, with five floors, could bring in a fourth floor.
    QVERIFY(!page.contains(QStringLiteral("04-")));
}

// The part after the colon is a mark for the test, not part of the button's name. It asks for a
// search without hits, which has its own message, distinct from the one for no list at all.
void TestGridPrinter::nothingToPrint_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("register before any list") << "BtnMainPrint"
                                              << "没有可打印的人员，请先列出住户或搜索。";
    QTest::newRow("register with an empty result") << "BtnMainPrint:empty"
                                                   << "没有可打印的人员。";
    QTest::newRow("household grid not built") << "BtnGridPrint"
                                              << "没有可打印的住户，请先点击楼栋实景图列出住户。";
}

void TestGridPrinter::nothingToPrint() {
    QFETCH(QString, button);
    QFETCH(QString, message);
    Fixture o;
    TESSALY_REQUIRE_DATABASE(o);
    if (button.endsWith(QLatin1String(":empty"))) {
        o.search(QStringLiteral("姓名"), QStringLiteral("无此人"));
    }
    // Scripted although no print is expected: a print that went ahead would then leave a file for
    // the last check to find.
    Dialogs::setNextFileName(o.pdf());
    // section() gives the part before the colon, or the whole text if there is none:
    // "BtnMainPrint:empty" becomes "BtnMainPrint".
    auto* b = o.w->findChild<QPushButton*>(button.section(u':', 0, 0));
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList{message});
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Print), QStringList());
    QVERIFY(!QFileInfo::exists(o.pdf()));
}

namespace {

// One more person than a print asks about, or count, all found by "居民".
void fillPastConfirm(Fixture& o, int count = GridPrinter::kConfirmRows + 1) {
    // One transaction around the loop spares a commit for each insert, which matters with 20000
    // rows.
    Transaction t(*o.dm->cn);
    for (int i = 0; i < count; ++i) {
        o.dm->cn->exec(
            QStringLiteral("insert into main(dwhzlh1, fh1, xm1) values(?, ?, ?)"),
            {QStringLiteral("1栋"), QStringLiteral("01-01"), QStringLiteral("居民%1").arg(i)});
    }
    // Committed before the search, so that the list is read from stored rows.
    t.commit();
    o.search(QStringLiteral("姓名"), QStringLiteral("居民"));
}

}  // namespace

// A long result is printed only when the clerk says so.
void TestGridPrinter::largeResultAsksFirst() {
    Fixture o;
    TESSALY_REQUIRE_DATABASE(o);
    fillPastConfirm(o);
    Dialogs::setNextAnswer(false);
    Dialogs::setNextFileName(o.pdf());
    QTest::mouseClick(o.w->people->BtnMainPrint, Qt::LeftButton);
    // 2001 is kConfirmRows + 1 written out, so a change of that limit must be followed here.
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Confirm), QStringList{"共有2001条记录要打印，确定吗？"});
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Print), QStringList());
}

// An empty cancelAt means the print runs to its end. labels holds the texts the progress window
// shows, in order; a list read in one step goes straight to the page text.
void TestGridPrinter::largeResultShowsProgress_data() {
    QTest::addColumn<int>("people");
    QTest::addColumn<QString>("cancelAt");
    QTest::addColumn<QStringList>("labels");
    const QString reading = QStringLiteral("正在读取数据……");
    const QString pages = QStringLiteral("正在准备打印页面……");
    const int few = GridPrinter::kConfirmRows + 1;  // read in one step
    QTest::newRow("printed") << few << QString() << QStringList{pages};
    QTest::newRow("取消 while making pages") << few << pages << QStringList{pages};
    // Enough people for the list to be read in several steps.
    QTest::newRow("取消 while reading") << 20000 << reading << QStringList{reading};
}

// Reading the list and making its pages take seconds: a window says so and 取消 stops either,
// leaving no file.
void TestGridPrinter::largeResultShowsProgress() {
    QFETCH(int, people);
    QFETCH(QString, cancelAt);
    QFETCH(QStringList, labels);
    Fixture o;
    TESSALY_REQUIRE_DATABASE(o);
    fillPastConfirm(o, people);
    // One range of keys a step, as on a slow disk.
    o.w->people->ADOQPeople->setFetchBudget(0);
    Dialogs::setNextAnswer(true);
    Dialogs::setNextFileName(o.pdf());
    QStringList shown;
    QTimer watch;
    // A zero interval fires whenever events are processed. The click does not return until the
    // print is over, so this is the only way to look at the window meanwhile.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QProgressDialog*>(top);
            if (d && d->objectName() == QLatin1String("dlgPrintProgress") && d->isVisible()) {
                // Many ticks see the same label; only a change is noted, so the list holds one
                // entry for each stage.
                if (shown.isEmpty() || shown.last() != d->labelText()) {
                    shown << d->labelText();
                }
                if (d->labelText() == cancelAt) {
                    d->cancel();
                }
            }
        }
    });
    watch.start();
    QTest::mouseClick(o.w->people->BtnMainPrint, Qt::LeftButton);
    watch.stop();
    QCOMPARE(shown, labels);
    // The print is recorded once the page stage begins. Cancelling while reading gives 0,
    // cancelling while making pages gives 1 and still no file.
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Print).size(),
             labels.contains(QStringLiteral("正在准备打印页面……")) ? 1 : 0);
    QCOMPARE(QFileInfo::exists(o.pdf()), cancelAt.isEmpty());
    // Only a visible window counts, so one that is hidden and waiting to be deleted is accepted.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QVERIFY(!(top->objectName() == QLatin1String("dlgPrintProgress") && top->isVisible()));
    }
}

TESSALY_TEST_MAIN(TestGridPrinter)
#include "tst_gridprinter.moc"
