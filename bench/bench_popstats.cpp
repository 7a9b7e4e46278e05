// Times the window 人口统计 as a clerk opens it: from its construction (its statement and the
// counting included) to its first paint flushed and drawn by the X server, on one building, its
// area and the whole community. The floor beside each figure is measured in the same run: the
// same statement alone on a second connection; the counting without any window is printed too.
// Usage: bench_popstats KIND PEOPLE [RUNS]   KIND is MDB or SQL (TESSALY_BENCH_PG: conninfo).
// Run it on a display (xcb under Xvfb) for figures that include the flush.
#include "BenchDatabase.h"
#include "BenchRegister.h"
#include "BenchTable.h"
#include "BenchTiming.h"
#include "FirstPaint.h"
#include "ScratchFolder.h"
#include "app/TessalyApplication.h"
#include "core/AppState.h"
#include "data/PopulationStats.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "people/PopulationStatsWindow.h"
#include "ui/Dialogs.h"

#include <QElapsedTimer>
#include <QSet>
#include <cstdio>
#include <functional>
#include <memory>

using namespace tessaly;
using bench::ms;

namespace {

const QString kBuilding = QStringLiteral("东区7号楼2单元");
const QString kArea = QStringLiteral("东区");
const QDate kDay(2025, 6, 15);

// The register of the export benchmarks, with some old 15-digit numbers, some blank ones, the
// buildings of one area on its plan and a few people moved out or deceased. Beyond the first
// 10,000 the rows are copies, doubled until there are enough.
void fill(Connection& cn, int people) {
    std::vector<QStringList> rows = bench::makeRows(bench::writtenPeople(people));
    QSet<QString> areaBuildings;
    bench::fillRegister(cn, people, [&](int i) {
        QStringList& row = rows[size_t(i)];
        QString& number = row[7];
        if (i % 20 == 0) {
            number = number.left(6) + number.mid(8, 6) + number.mid(14, 3);
        } else if (i % 50 == 1) {
            number.clear();
        }
        if (row[0].startsWith(kArea)) {
            areaBuildings.insert(row[0]);
        }
        return row;
    });
    Transaction tx(cn);
    for (const QString& b : areaBuildings) {
        cn.exec(QStringLiteral("insert into dwb(lb, acaption, bmpfile) values(1, ?, ?)"),
                {b, kArea});
    }
    cn.exec(QStringLiteral("update main set zt1='迁出' where id % 40 = 3"));
    cn.exec(QStringLiteral("update main set zt1='死亡' where id % 90 = 5"));
    tx.commit();
}

// Builds the window, shows it and waits until its first paint has reached the X server.
double openWindow(Connection& cn, const QString& building, const QString& area) {
    QElapsedTimer t;
    t.start();
    auto w = std::make_unique<PopulationStatsWindow>(cn, building, area, kDay);
    bool drawn = false;
    bench::FirstPaint spy([&w](QWidget* window) { return window == w.get(); },
                          [&drawn](QWidget*) { drawn = true; });
    qApp->installEventFilter(&spy);
    w->show();
    while (!drawn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double elapsed = ms(t);
    qApp->removeEventFilter(&spy);
    return elapsed;
}

bench::Figure measure(int runs, const std::function<void()>& once) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        once();
        times.push_back(ms(t));
    }
    return bench::figureOf(times);
}

}  // namespace

int main(int argc, char** argv) {
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("MDB");
    const int peopleCount = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    const bench::ScratchFolder folder;
    // A second connection of the kind, on the same database.
    const bench::BenchDatabase database(kind);
    if (!database.usable()) {
        std::fprintf(stderr, "TESSALY_BENCH_PG names no server\n");
        return 2;
    }
    const auto connect = [&database] { return database.connect(); };
    std::unique_ptr<Connection> cn = connect();
    Schema::createTables(*cn);
    QElapsedTimer filled;
    filled.start();
    fill(*cn, peopleCount);
    if (kind == QLatin1String("SQL")) {
        cn->exec(QStringLiteral("analyze"));
    }
    std::fprintf(stderr, "%s: filled %d people in %.0f ms\n", qPrintable(kind), peopleCount,
                 ms(filled));
    std::unique_ptr<Connection> second = connect();

    struct Case {
        const char* path;
        QString building;
        QString area;
        PopulationStats::Scope scope;
        QString name;
        QString condition;
    };
    const Case cases[] = {
        {"人口统计 本楼", kBuilding, kArea, PopulationStats::Scope::Building, kBuilding,
         sql::populationOfBuilding},
        {"人口统计 本小区", {}, kArea, PopulationStats::Scope::Area, kArea, sql::populationOfArea},
        {"人口统计 全社区",
         {},
         {},
         PopulationStats::Scope::Community,
         {},
         sql::populationOfCommunity},
    };
    for (const Case& c : cases) {
        const Params params = c.name.isEmpty() ? Params{} : Params{c.name};
        const QString statement = sql::populationRows(c.condition);
        const int living = PopulationStats::compute(*second, c.scope, c.name, kDay)
                               .ages.value(QStringLiteral("在住合计"), QStringLiteral("合计"));
        const bench::Figure floor = measure(runs, [&] { second->query(statement, params); });
        const bench::Figure counted =
            measure(runs, [&] { PopulationStats::compute(*second, c.scope, c.name, kDay); });
        const bench::Figure window = measure(runs, [&] { openWindow(*cn, c.building, c.area); });
        std::printf(
            "%-4s %8d  %s (%d living): window to flushed paint %s; statement alone %s, "
            "with the counting %s; ratio %.2fx\n",
            qPrintable(kind), peopleCount, c.path, living,
            qPrintable(bench::shown(window, "ms", 1)), qPrintable(bench::shown(floor, "ms", 1)),
            qPrintable(bench::shown(counted, "ms", 1)), window.median / floor.median);
        bench::tableRow(
            QString::fromUtf8(c.path) + QStringLiteral(", window painted"), kind, peopleCount,
            bench::shown(window, "ms", 1) +
                QStringLiteral("; counted without window %1 ms").arg(counted.median, 0, 'f', 1),
            QStringLiteral("same statement, second connection ") + bench::shown(floor, "ms", 1),
            window.median / floor.median,
            peopleCount <= 100000 ? QStringLiteral("≤ 200 ms") : QString());
    }
    cn.reset();
    second.reset();
    database.drop();
    return 0;
}
