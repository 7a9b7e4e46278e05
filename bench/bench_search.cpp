// What a clerk waits for in the register, on the real main window: search keystrokes in 姓名
// ("王" → "王建", many matches; "欧阳" → "欧阳末", one person at the very end) and listing
// everyone. Each change of Edit4 is timed until the grid painted first, its longest turn of the
// event loop (how long the window could not paint) and until the rows asked for were read and
// painted, beside the floor measured in the same run: the same statement on a second
// connection (its first 50 rows and its whole result); the ratios are the rows painted over
// each.
// Usage: bench_search KIND PEOPLE [RUNS]   KIND is MDB or SQL (TESSALY_BENCH_PG: conninfo).
// Run it on a display (xcb under Xvfb) for figures that include the flush.
#include "BenchDatabase.h"
#include "BenchPeople.h"
#include "BenchTable.h"
#include "BenchTiming.h"
#include "ScratchFolder.h"
#include "app/TFMain.h"
#include "app/TessalyApplication.h"
#include "core/AppState.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "people/DataGrid.h"
#include "people/RegisterPage.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <functional>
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
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;

    const bench::ScratchFolder folder(QStringLiteral("[area]\nc1=a\n"));
    // A second connection of the kind, on the same database.
    const bench::BenchDatabase database(kind);
    if (!database.usable()) {
        std::fprintf(stderr, "TESSALY_BENCH_PG names no server\n");
        return 2;
    }
    const auto connect = [&database] { return database.connect(); };
    std::unique_ptr<Connection> cn = connect();
    Schema::createTables(*cn);
    QElapsedTimer fill;
    fill.start();
    bench::fillPeople(*cn, peopleCount - 1);
    cn->exec(
        QStringLiteral("insert into main(dwhzlh1, fh1, xm1) values('1号楼', '01-01', '欧阳末')"));
    std::fprintf(stderr, "%s: filled %d people in %.0f ms\n", qPrintable(kind), peopleCount,
                 ms(fill));
    std::unique_ptr<Connection> floorCn = connect();

    {
        TFdm dm(std::move(cn));
        TFMain w(dm);
        RegisterPage& page = bench::showRegister(w);
        QCoreApplication::processEvents();
        QWidget* viewport = page.DBGridEh1->viewport();
        Dataset& people = *page.ADOQPeople;
        bench::RegisterTyping typing(page);
        const auto floorOf = [&floorCn](const QString& field, const QString& value, bool whole) {
            return bench::msToSearch(*floorCn, field, value, whole ? -1 : 50);
        };
        auto searchBy = [&page](const QString& title) {
            page.MainCombo->setCurrentIndex(page.MainCombo->findText(title));
        };
        // The summary table's ratio is over the floor its goal names: the whole statement for
        // a keystroke, the first 50 rows for listing everyone.
        auto run = [&](const char* path, const QString& field, const QString& before,
                       const QString& after, bool overWhole, const QString& goal) {
            std::vector<bench::Keystroke> keys;
            for (int i = 0; i < runs; ++i) {
                keys.push_back(typing.change(before, after));
            }
            auto figure = [&keys](double bench::Keystroke::*part) {
                std::vector<double> v;
                for (const bench::Keystroke& k : keys) {
                    v.push_back(k.*part);
                }
                std::sort(v.begin(), v.end());
                return bench::figureOf(v);
            };
            const Figure paint = figure(&bench::Keystroke::firstPaint);
            const Figure turn = figure(&bench::Keystroke::longestTurn);
            const Figure done = figure(&bench::Keystroke::settled);
            const Figure first =
                bench::measured(runs, [&] { return floorOf(field, after, false); });
            const Figure whole =
                bench::measured(std::min(runs, 3), [&] { return floorOf(field, after, true); });
            std::printf(
                "%-4s %8d  %-24s first paint %7.1f [%6.1f-%6.1f]  longest turn %5.1f "
                "[%5.1f-%5.1f]  rows painted %7.1f [%6.1f-%6.1f]  floor 50 rows %6.2f "
                "[%5.2f-%6.2f] whole %7.1f [%6.1f-%6.1f]  ratio %5.1fx / %4.2fx (ms)\n",
                qPrintable(kind), peopleCount, path, paint.median, paint.low, paint.high,
                turn.median, turn.low, turn.high, done.median, done.low, done.high, first.median,
                first.low, first.high, whole.median, whole.low, whole.high,
                done.median / first.median, done.median / whole.median);
            const Figure& floor = overWhole ? whole : first;
            bench::tableRow(QString::fromUtf8(path) + QStringLiteral(", rows painted"), kind,
                            peopleCount,
                            bench::shown({done.median, done.low, done.high}, "ms", 1) +
                                QStringLiteral("; first paint %1 ms, longest turn %2 ms")
                                    .arg(paint.median, 0, 'f', 1)
                                    .arg(turn.median, 0, 'f', 1),
                            QStringLiteral("same statement, %1 ")
                                    .arg(overWhole ? QStringLiteral("whole result")
                                                   : QStringLiteral("first 50 rows")) +
                                bench::shown({floor.median, floor.low, floor.high}, "ms", 2),
                            done.median / floor.median, goal);
        };
        const bool district = peopleCount >= 1000000;

        searchBy(QStringLiteral("姓名"));
        run("keystroke 王→王建", QStringLiteral("xm1"), QStringLiteral("王"),
            QStringLiteral("王建"), true,
            district ? QStringLiteral("≤ 50 ms") : QStringLiteral("≤ 1.5× the raw scan"));
        // One person at the very end: the whole register is read before the first row shows.
        run("keystroke 欧阳→欧阳末 (last row)", QStringLiteral("xm1"), QStringLiteral("欧阳"),
            QStringLiteral("欧阳末"), true,
            QStringLiteral("no frozen window (longest turn ≤ 1 frame)"));
        searchBy(QStringLiteral("单位或组楼号"));
        run("list all", QStringLiteral("dwhzlh1"), QStringLiteral("无此号"), QString(), false,
            QStringLiteral("at once (≤ 2× the floor + one frame)"));

        const Figure repaint = bench::measured(runs, [&] {
            QElapsedTimer t;
            t.start();
            viewport->repaint();
            return ms(t);
        });
        std::printf("%-4s %8d  full page repaint %.2f ms [%.2f-%.2f]; %d rows read, RSS %ld kB\n",
                    qPrintable(kind), peopleCount, repaint.median, repaint.low, repaint.high,
                    people.recordCount(), residentKb());
    }
    floorCn.reset();
    database.drop();
    return 0;
}
