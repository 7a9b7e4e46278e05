/*
 * Drives the population statistics window end to end: seed a small office database, trigger the
 * menu item on the building statistics table, and run a script inside the modal dialog that
 * appears. Fixture::open queues that script before the trigger, because the trigger is what brings
 * the dialog up. Results are then read from the window's widgets, from the messages recorded by
 * Dialogs, or from the files written to disk. The expected counts rest on the five seeded people
 * and on the clock pinned to 2025-06-15, so changing either one shifts ages, households and
 * exported sheets together.
 */
#include "Office.h"

#include "app/TFMain.h"
#include "data/DataModule.h"
#include "io/SpreadsheetReader.h"
#include "people/BuildingStats.h"
#include "people/DataGrid.h"
#include "people/PopulationChart.h"
#include "people/PopulationStatsWindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace tessaly;

namespace {

// Without a database the constructor stops early and main stays null, so a test that picks its
// backend has to pass TESSALY_REQUIRE_DATABASE before it touches main or calls open().
struct Fixture : test::Office {
    explicit Fixture(const QString& kind = QStringLiteral("MDB")) : Office(kind) {
        if (!dm) {
            return;
        }
        main = &window();
        building(QStringLiteral("1号楼"), QStringLiteral("东区"));
        building(QStringLiteral("2号楼"), QStringLiteral("东区"));
        building(QStringLiteral("3号楼"), QStringLiteral("西区"));
        // Room 01-01 occurs in three buildings, so households only come out right when counted by
        // building and room together: 1 in 1号楼, 2 in 东区, 3 in the community. The fourth person has
        // no stored sex; a 15-digit number ends in the sex digit, here 2, and an even digit means
        // female.
        const struct {
            const char *building, *room, *sex, *number, *nation, *status;
        } people[] = {
            {"1号楼", "01-01", "男", "110101199006150017", "汉族", nullptr},  // 35
            {"1号楼", "01-01", "女", "110101199006160020", "汉族", nullptr},  // 34
            {"1号楼", "01-02", "男", nullptr, "汉族", "迁出"},
            {"2号楼", "01-01", nullptr, "110101850101002", "回族", nullptr},  // 40, 女
            {"3号楼", "01-01", "男", nullptr, "汉族", nullptr},
        };
        // A nullptr becomes an invalid QVariant rather than an empty string, which keeps "no value
        // stored" distinct from "empty value stored" in the seeded rows.
        auto text = [](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
        for (const auto& p : people) {
            dm->cn->exec(QStringLiteral("insert into main(dwhzlh1, fh1, xm1, xb1, sfzh1, mz1, zt1) "
                                        "values(?, ?, '某人', ?, ?, ?, ?)"),
                         {text(p.building), text(p.room), text(p.sex), text(p.number),
                          text(p.nation), text(p.status)});
        }
        // The birthdays sit on both sides of this date: 1990-06-15 turns 35 today, while
        // 1990-06-16 is still 34 for one more day. The two therefore fall into different five-year
        // bands, and an age taken from the year alone would fail the tests.
        Dialogs::setNow(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
        main->CurArea = QStringLiteral("东区");
        main->CurBuilding = QStringLiteral("1号楼");
        main->stats->ShowBuildingStats();
    }

    // Opens the window from the statistics table's popup and runs script in it.
    bool open(const std::function<void(PopulationStatsWindow&)>& script) {
        // Set only by the queued handler, so a false result means that no dialog was shown.
        // Callers need it, because the checks inside a script that never ran cannot fail.
        bool ran = false;
        Dialogs::setNextModal([&](QDialog* d) {
            ran = true;
            script(*static_cast<PopulationStatsWindow*>(d));
        });
        main->stats->MenuPopulationStats->trigger();
        return ran;
    }

    TFMain* main = nullptr;
};

// A grid's cells as a screen reader gets them, row by row.
QList<QStringList> readOut(QTableWidget* grid) {
    QList<QStringList> rows;
    // A missing interface gives an empty list instead of a crash, and the comparison with the
    // expected rows then fails with a readable message.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    if (!cells) {
        return rows;
    }
    for (int r = 0; r < cells->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < cells->columnCount(); ++c) {
            row << cells->cellAt(r, c)->text(QAccessible::Name);
        }
        rows << row;
    }
    return rows;
}

// Takes the cells through ExportTable::cell, so what the screen reader hears is compared with the
// very strings that go into an export.
QList<QStringList> rowsOf(const ExportTable& t) {
    QList<QStringList> rows;
    for (int r = 0; r < t.rowCount; ++r) {
        QStringList row;
        for (int c = 0; c < t.columnCount(); ++c) {
            row << t.cell(r, c);
        }
        rows << row;
    }
    return rows;
}

QList<QStringList> sheetRows(const QString& path, int sheet) {
    QList<QStringList> rows;
    // The path must name a readable workbook, since the reader is used at once; the export test
    // verifies that a reader opens for the same path first. Sheets count from 0.
    auto reader = SpreadsheetReader::open(path);
    reader->readRows(sheet, [&rows](const SheetRow& row) {
        rows << row.cells;
        return true;
    });
    return rows;
}

}  // namespace

class TestPopulationStatsWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, ahead of the test body. It
    // therefore clears old records without touching the clock and answers that the body sets up
    // afterwards.
    void init() { Dialogs::reset(); }

    void popupOpensTheWindowOnEachScope_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void popupOpensTheWindowOnEachScope() {
        QFETCH(QString, kind);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        BuildingStats& stats = *f.main->stats;
        // The signal is emitted directly, which needs no real right click. The popup does not
        // block, so it can be inspected here and has to be hidden again before the next step.
        Q_EMIT stats.DBGridEh2->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(stats.PopupMenuStats->isVisible());
        QVERIFY(stats.PopupMenuStats->actions().contains(stats.MenuPopulationStats));
        stats.PopupMenuStats->hide();

        // A failed QCOMPARE inside this lambda leaves only the lambda. The test is still marked as
        // failed, but the outer function goes on to the checks after it.
        const bool ran = f.open([](PopulationStatsWindow& w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("人口统计"));
            QStringList scopes;
            for (int i = 0; i < w.cmbScope->count(); ++i) {
                scopes << w.cmbScope->itemText(i);
            }
            QCOMPARE(scopes, (QStringList{"本楼：1号楼", "本小区：东区", "全社区"}));
            QStringList tabs;
            for (int i = 0; i < w.tabsStats->count(); ++i) {
                tabs << w.tabsStats->tabText(i);
            }
            QCOMPARE(tabs, (QStringList{"年龄性别", "民族", "文化程度", "婚姻状况", "是否暂住",
                                        "户规模"}));
            // One entry per scope, in the order of the combo box. The living grow from 2 to 3 to 4
            // as 2号楼 and then 3号楼 join; the man in 3号楼 has no number, so he adds to the summary
            // but to none of the age bands checked.
            const struct {
                const char* summary;
                int men35;
                int women30;
                int women40;
            } expected[] = {{"在住2人，1户；迁出1人，死亡0人", 1, 1, 0},
                            {"在住3人，2户；迁出1人，死亡0人", 1, 1, 1},
                            {"在住4人，3户；迁出1人，死亡0人", 1, 1, 1}};
            for (int i = 0; i < 3; ++i) {
                w.cmbScope->setCurrentIndex(i);
                QCOMPARE(w.labSummary->text(), QString::fromUtf8(expected[i].summary));
                // Fetched anew after each scope change, so the values are read from the counts of
                // the scope just selected.
                const CountTable& ages = w.stats().ages;
                QCOMPARE(ages.value(QStringLiteral("35-39岁"), QStringLiteral("男")),
                         expected[i].men35);
                QCOMPARE(ages.value(QStringLiteral("30-34岁"), QStringLiteral("女")),
                         expected[i].women30);
                QCOMPARE(ages.value(QStringLiteral("40-44岁"), QStringLiteral("女")),
                         expected[i].women40);
                // The man who moved out belongs to 1号楼 and hence to all three scopes. He is
                // counted in a row of his own, which is why the summaries leave him out of 在住.
                QCOMPARE(ages.value(QStringLiteral("迁出"), QStringLiteral("男")), 1);
            }
            w.btnClose->click();
        });
        QVERIFY(ran);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
    }

    // Before any building is picked only the area on view and the community are offered.
    void withoutAPickedBuilding() {
        // A plain Office is used because Fixture would set CurBuilding, and with it the 本楼 entry
        // would be offered.
        test::Office o;
        TFMain& main = o.window();
        main.CurArea = QStringLiteral("西区");
        QStringList scopes;
        Dialogs::setNextModal([&scopes](QDialog* d) {
            auto* w = static_cast<PopulationStatsWindow*>(d);
            for (int i = 0; i < w->cmbScope->count(); ++i) {
                scopes << w->cmbScope->itemText(i);
            }
        });
        main.stats->MenuPopulationStats->trigger();
        QCOMPARE(scopes, (QStringList{"本小区：西区", "全社区"}));
    }

    // A screen reader gets every number of every chart from the table under it.
    void chartsAreReadThroughTheirTables() {
        Fixture f;
        // This switch is global to the process, so it is turned off again at the end to keep later
        // tests from running with accessibility on.
        QAccessible::setActive(true);
        f.open([](PopulationStatsWindow& w) {
            const QList<const CountTable*> tables = w.stats().tables();
            // Checked first because the loop uses one index for tables, charts and grids alike.
            QCOMPARE(w.charts.size(), tables.size());
            for (int i = 0; i < tables.size(); ++i) {
                QVERIFY(!w.charts[i]->accessibleName().isEmpty());
                QCOMPARE(w.grids[i]->accessibleName(), tables[i]->title + QStringLiteral("统计表"));
                QCOMPARE(w.grids[i]->parentWidget(), w.charts[i]->parentWidget());
                const QList<QStringList> heard = readOut(w.grids[i]);
                QCOMPARE(heard, rowsOf(PopulationStatsWindow::exportTable(*tables[i])));
            }
            // Bands are five years wide from age 0, so ages 35-39 sit in row 35 / 5 = 7. Using
            // value() yields an empty list when the grid is too short, which fails the comparison
            // instead of asserting.
            QCOMPARE(readOut(w.grids[0]).value(7), (QStringList{"35-39岁", "1", "0", "0", "1"}));
        });
        QAccessible::setActive(false);
    }

    // The upper-case suffix shows that the extension is matched without regard to case: "图.PNG"
    // must not become "图.PNG.png". An empty answer stands for the user cancelling.
    void savesTheChartAsPicture_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("infos");
        QTest::newRow("extension added") << "年龄"
                                         << "年龄.png" << QStringList{"保存图表成功"};
        QTest::newRow("extension kept") << "图.PNG"
                                        << "图.PNG" << QStringList{"保存图表成功"};
        QTest::newRow("cancelled") << ""
                                   << "" << QStringList();
    }
    void savesTheChartAsPicture() {
        QFETCH(QString, answer);
        QFETCH(QString, file);
        QFETCH(QStringList, infos);
        Fixture f;
        const QString folder = f.folder.file(QStringLiteral("导出/"));
        QSize chartSize;
        f.open([&](PopulationStatsWindow& w) {
            // Recorded while the window is open, since the picture is compared only after open()
            // has returned.
            chartSize = w.charts[0]->size();
            if (!answer.isEmpty()) {
                Dialogs::setNextFileName(folder + answer);
            }
            w.btnSaveChart->click();
        });
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), infos);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
        // The whole folder is listed, so a leftover temporary file would fail the test just as a
        // wrong name would.
        const QStringList written = QDir(folder).entryList(QDir::Files);
        if (file.isEmpty()) {
            QCOMPARE(written, QStringList());
            return;
        }
        QCOMPARE(written, QStringList{file});
        // The picture holds data about residents; no group or other permission bit may be set on
        // it.
        const QFile::Permissions others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QCOMPARE(QFile::permissions(folder + file) & others, QFile::Permissions());
        // Naming the format makes the load depend on the bytes being PNG, whatever the suffix
        // says.
        const QImage picture(folder + file, "PNG");
        QCOMPARE(picture.size(), chartSize);
        // The men's bars of the pyramid are on it.
        int blue = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // The comparison adds 1 for an exact colour match and 0 otherwise, so blended edge
                // pixels are not counted.
                blue += picture.pixelColor(x, y) == QColor(0x2c, 0x6f, 0xbb);
            }
        }
        QVERIFY(blue > 50);
    }

    void exportsOneSheetPerTable() {
        Fixture f;
        const QString path = f.folder.file(QStringLiteral("导出/统计"));
        f.open([&](PopulationStatsWindow& w) {
            Dialogs::setNextFileName(path);
            w.btnExport->click();
        });
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList{"导出数据成功"});
        auto reader = SpreadsheetReader::open(path + QStringLiteral(".xlsx"));
        QVERIFY(reader);
        QCOMPARE(reader->sheetNames(),
                 (QStringList{"年龄性别", "民族", "文化程度", "婚姻状况", "是否暂住", "户规模"}));
        // Row 0 holds the titles, so each band sits one row lower than in the grid: 35-39岁 is row
        // 8 here and row 7 there. The scope was left at its first entry, so the totals are those
        // of 1号楼.
        const QList<QStringList> ages = sheetRows(path + QStringLiteral(".xlsx"), 0);
        QCOMPARE(ages.value(0), (QStringList{"年龄段", "男", "女", "性别不详", "合计"}));
        QCOMPARE(ages.value(8), (QStringList{"35-39岁", "1", "0", "0", "1"}));
        QCOMPARE(ages.value(23), (QStringList{"在住合计", "1", "1", "0", "2"}));
        QCOMPARE(ages.value(24), (QStringList{"迁出", "1", "0", "0", "1"}));
        // 1号楼 has two living people and one who moved out, all 汉族. The 回族 resident of 2号楼 must not
        // appear.
        QCOMPARE(sheetRows(path + QStringLiteral(".xlsx"), 1),
                 (QList<QStringList>{{"民族", "在住", "迁出", "死亡"},
                                     {"汉族", "2", "1", "0"},
                                     {"合计", "2", "1", "0"}}));
        // Only the living make up a household: the two in 01-01 count as one of size 2, and room
        // 01-02, whose sole person moved out, adds none.
        QCOMPARE(sheetRows(path + QStringLiteral(".xlsx"), 5),
                 (QList<QStringList>{
                     {"户规模", "户数", "人数"}, {"2人户", "1", "2"}, {"合计", "1", "2"}}));
    }

    // A file that cannot be written is reported, never as success, and leaves nothing.
    void failedSaveIsReported_data() {
        // The column holds an object name, which findChild uses to press either button through the
        // same test body.
        QTest::addColumn<QString>("button");
        QTest::newRow("picture") << "btnSaveChart";
        QTest::newRow("workbook") << "btnExport";
    }
    void failedSaveIsReported() {
        QFETCH(QString, button);
        Fixture f;
        f.open([&](PopulationStatsWindow& w) {
            // The parent folder does not exist, so the write fails for both formats. The window
            // must stay open afterwards, and the folder must not be created on the way.
            Dialogs::setNextFileName(f.folder.file(QStringLiteral("没有的文件夹/统计")));
            w.findChild<QPushButton*>(button)->click();
            QVERIFY(w.isVisible());
        });
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList());
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error).size(), 1);
        QVERIFY(!QDir(f.folder.file(QStringLiteral("没有的文件夹"))).exists());
    }

    void failingStatementOpensNoWindow() {
        Fixture f;
        // Dropped after the fixture has filled the statistics table, so the first statement to
        // fail is one run by the menu item.
        f.dm->cn->exec(QStringLiteral("drop table main"));
        QVERIFY(!f.open([](PopulationStatsWindow&) {}));
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Modal), QStringList());
    }
};

TESSALY_TEST_MAIN(TestPopulationStatsWindow)
#include "tst_populationstatswindow.moc"
