// Times the register page of the real main window as a clerk meets it: search keystrokes on
// 身份证号, on 联系电话 without a match and on 姓名, each until the rows asked for were read,
// painted and drawn by the X server; listing everyone, then every person read into the page
// (as an export reads them) and its last row drawn; the resident memory then; the building
// statistics.
// The floor is measured in the same run: the same statement read on a second connection, as
// many rows as the page read.
// Usage: bench_people KIND PEOPLE [RUNS]   KIND is MDB or SQL (TESSALY_BENCH_PG: conninfo).
// Run it on a display (xcb under Xvfb) for figures that include the flush.
#include "BenchDatabase.h"
#include "BenchPeople.h"
#include "BenchTable.h"
#include "BenchTiming.h"
#include "FirstPaint.h"
#include "ScratchFolder.h"
#include "app/TFMain.h"
#include "app/TessalyApplication.h"
#include "core/AppState.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "people/BuildingStats.h"
#include "people/DataGrid.h"
#include "people/RegisterPage.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaly;
using bench::Figure;
using bench::ms;
using bench::residentKb;

int main(int argc, char** argv) {
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("MDB");
    const int peopleCount = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    const bench::ScratchFolder folder(QStringLiteral("[area]\nc1=a\n"));
    const bench::BenchDatabase database(kind);
    if (!database.usable()) {
        std::fprintf(stderr, "TESSALY_BENCH_PG names no server\n");
        return 2;
    }
    std::unique_ptr<Connection> cn = database.connect();
    Schema::createTables(*cn);
    QElapsedTimer fill;
    fill.start();
    bench::fillPeople(*cn, peopleCount);
    std::fprintf(stderr, "%s: filled %d people in %.0f ms\n", qPrintable(kind), peopleCount,
                 ms(fill));
    // A second connection of the kind, on the same database.
    std::unique_ptr<Connection> floorCn = database.connect();

    {
        TFdm dm(std::move(cn));
        TFMain w(dm);
        RegisterPage& page = bench::showRegister(w);
        QCoreApplication::processEvents();
        Dataset& people = *page.ADOQPeople;
        DataGrid& grid = *page.DBGridEh1;
        bench::RegisterTyping typing(page);
        const auto searchBy = [&page](const QString& title) {
            page.MainCombo->setCurrentIndex(page.MainCombo->findText(title));
        };
        // The statement alone, as many rows as the page read (all of them: -1).
        const auto alone = [&](const QString& field, const QString& value, int rows) {
            return bench::measured(std::min(runs, 3),
                                   [&] { return bench::msToSearch(*floorCn, field, value, rows); });
        };
        // A keystroke that ends at value, from value without its last character.
        const auto keystroke = [&](const char* title, const QString& field, const QString& value,
                                   bool tabled) {
            searchBy(QString::fromUtf8(title));
            std::vector<double> settled;
            std::vector<double> firstPaint;
            for (int i = 0; i < runs; ++i) {
                const bench::Keystroke k = typing.change(value.left(value.size() - 1), value);
                settled.push_back(k.settled);
                firstPaint.push_back(k.firstPaint);
            }
            const Figure done = bench::figureOf(settled);
            const int rows = people.recordCount();
            const bool wholeRead = !people.canFetchMore();
            const Figure floor = alone(field, value, wholeRead ? -1 : rows);
            const QString floorName = wholeRead ? QStringLiteral("whole result")
                                                : QStringLiteral("first %1 rows").arg(rows);
            std::printf(
                "%-4s %8d  keystroke %s \"%s\" (%d rows read): rows painted %s, first paint "
                "%.1f ms; same statement, %s, %s: %.1fx\n",
                qPrintable(kind), peopleCount, title, qPrintable(value), rows,
                qPrintable(bench::shown(done, "ms", 1)), bench::figureOf(firstPaint).median,
                qPrintable(floorName), qPrintable(bench::shown(floor, "ms", 2)),
                done.median / floor.median);
            if (tabled) {
                bench::tableRow(QStringLiteral("keystroke %1 \"%2\", rows painted")
                                    .arg(QString::fromUtf8(title), value),
                                kind, peopleCount,
                                bench::shown(done, "ms", 1) +
                                    QStringLiteral("; first paint %1 ms")
                                        .arg(bench::figureOf(firstPaint).median, 0, 'f', 1),
                                QStringLiteral("same statement, %1 ").arg(floorName) +
                                    bench::shown(floor, "ms", 2),
                                done.median / floor.median, QString());
            }
        };
        keystroke("身份证号", QStringLiteral("sfzh1"), QStringLiteral("00012"), true);
        keystroke("联系电话", QStringLiteral("lxdh1"), QStringLiteral("无此号"), true);
        keystroke("姓名", QStringLiteral("xm1"), QStringLiteral("王建"), false);

        // Everyone (an empty value lists every person with a building), then the rest of the
        // register read into the page and its last row drawn.
        searchBy(QStringLiteral("单位或组楼号"));
        const long before = residentKb();
        std::vector<double> listed;
        std::vector<double> toEnd;
        std::vector<double> toTop;
        for (int i = 0; i < runs; ++i) {
            listed.push_back(typing.change(QStringLiteral("无此号"), QString()).settled);
            toEnd.push_back(bench::msUntilDrawn(grid.viewport(), [&] {
                people.fetchAll();
                grid.scrollToBottom();
                while (people.isReading()) {
                    QCoreApplication::processEvents();
                }
            }));
            toTop.push_back(bench::msUntilDrawn(grid.viewport(), [&] { grid.scrollToTop(); }));
        }
        const long after = residentKb();
        const int rows = people.recordCount();
        const Figure list = bench::figureOf(listed);
        const Figure end = bench::figureOf(toEnd);
        const Figure floor = alone(QStringLiteral("dwhzlh1"), QString(), -1);
        std::printf(
            "%-4s %8d  list all: first rows painted %s; all %d read, last row drawn %s, back "
            "to the top %.1f ms; same statement whole %s: %.1fx\n",
            qPrintable(kind), peopleCount, qPrintable(bench::shown(list, "ms", 1)), rows,
            qPrintable(bench::shown(end, "ms", 1)), bench::figureOf(toTop).median,
            qPrintable(bench::shown(floor, "ms", 1)), end.median / floor.median);
        std::printf(
            "%-4s %8d  resident memory: %ld kB before, %ld kB with all read (+%ld kB, %.0f "
            "bytes/row)\n",
            qPrintable(kind), peopleCount, before, after, after - before,
            double(after - before) * 1024 / std::max(1, rows));
        bench::tableRow(
            QStringLiteral("list all, then every person read and the last row drawn"), kind,
            peopleCount,
            bench::shown(end, "ms", 1) +
                QStringLiteral("; first rows %1 ms before").arg(list.median, 0, 'f', 1),
            QStringLiteral("same statement, whole result ") + bench::shown(floor, "ms", 1),
            end.median / floor.median, QString());

        w.CurBuilding = QStringLiteral("7号楼");
        const double stats = bench::median(runs, [&w] { w.stats->ShowBuildingStats(); });
        std::printf("%-4s %8d  building statistics (%s, %d rows shown): %.1f ms\n",
                    qPrintable(kind), peopleCount, qPrintable(w.CurBuilding),
                    w.stats->dbcount->recordCount(), stats);
    }
    floorCn.reset();
    database.drop();
    return 0;
}
