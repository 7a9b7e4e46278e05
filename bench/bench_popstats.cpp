// Times the window 人口统计 at 100,000 people on both database kinds: from its construction
// (its statement and the counting included) to its first paint flushed to the window system,
// on one building, its area and the whole community. Beside each figure: the same statement
// alone on a second connection (the floor), and with the counting but without any window; the
// ratio shows what the counting and the window add to reading the people. Run it on the xcb
// platform (e.g. under Xvfb) for real paint and flush times; kind SQL needs a server named by
// TESSALY_BENCH_PG or TESSALY_TEST_PG (a libpq conninfo). Usage: bench_popstats [people]
#include "BenchRegister.h"
#include "BenchTiming.h"
#include "app/TessalyApplication.h"
#include "core/AppState.h"
#include "data/PeopleColumns.h"
#include "data/PgConnection.h"
#include "data/PopulationStats.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "data/Statements.h"
#include "people/PopulationStatsWindow.h"
#include "ui/Dialogs.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>
#include <memory>

using namespace tessaly;
using bench::median;

namespace {

const QString kBuilding = QStringLiteral("东区7号楼2单元");
const QString kArea = QStringLiteral("东区");

// The register of the export benchmarks, with some old 15-digit numbers, some blank ones, the
// buildings of one area on its plan and a few people moved out or deceased.
void fill(Connection& cn, int people) {
    QStringList fields;
    QStringList marks;
    for (int i = 0; i < int(kPeopleColumns.size()); ++i) {
        fields << peopleField(i);
        marks << QStringLiteral("?");
    }
    const QString insert =
        QStringLiteral("insert into main(%1) values(%2)").arg(fields.join(u','), marks.join(u','));
    std::vector<QStringList> rows = bench::makeRows(people);
    QSet<QString> areaBuildings;
    Transaction tx(cn);
    for (int i = 0; i < people; ++i) {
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
        Params values;
        for (const QString& v : row) {
            values << v;
        }
        cn.exec(insert, values);
    }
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
    auto w = std::make_unique<PopulationStatsWindow>(cn, building, area, QDate(2025, 6, 15));
    w->show();
    while (!w->windowHandle() || !w->windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    w->repaint();  // paints now and flushes the backing store to the window
    // A request with a reply: the server has handled everything sent before it.
    (void)QCursor::pos();
    return bench::ms(t);
}

void run(const char* kind, Connection& cn, Connection& second) {
    struct Case {
        const char* name;
        QString building;
        QString area;
        PopulationStats::Scope scope;
        QString scopeName;
        QString condition;
    };
    const Case cases[] = {
        {"building", kBuilding, kArea, PopulationStats::Scope::Building, kBuilding,
         sql::populationOfBuilding},
        {"area", {}, kArea, PopulationStats::Scope::Area, kArea, sql::populationOfArea},
        {"community", {}, {}, PopulationStats::Scope::Community, {}, sql::populationOfCommunity},
    };
    const QDate day(2025, 6, 15);
    for (const Case& c : cases) {
        const Params params = c.scopeName.isEmpty() ? Params{} : Params{c.scopeName};
        const QString statement = sql::populationRows(c.condition);
        const int living = PopulationStats::compute(second, c.scope, c.scopeName, day)
                               .ages.value(QStringLiteral("在住合计"), QStringLiteral("合计"));
        const double floor = median(5, [&] { second.query(statement, params); });
        const double counted =
            median(5, [&] { PopulationStats::compute(second, c.scope, c.scopeName, day); });
        const double window = median(5, [&] { openWindow(cn, c.building, c.area); });
        std::printf(
            "%s %-9s (%6d living): window to flushed paint %6.1f ms; on a second "
            "connection the statement %6.1f ms, with the counting %6.1f ms; "
            "window / statement %.2f\n",
            kind, c.name, living, window, floor, counted, window / floor);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    }
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    const int people = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::printf("platform %s, %d people\n", qPrintable(QGuiApplication::platformName()), people);

    QTemporaryDir dir;
    setupAppPath(dir.path());
    {
        const QString path = AppPath + QStringLiteral("vemra.udl");
        auto cn = SqlCipherConnection::create(path, QStringLiteral("bench"));
        Schema::createTables(*cn);
        fill(*cn, people);
        auto second = SqlCipherConnection::open(path, QStringLiteral("bench"));
        run("MDB", *cn, *second);
    }

    QString conninfo = qEnvironmentVariable("TESSALY_BENCH_PG");
    if (conninfo.isEmpty()) {
        conninfo = qEnvironmentVariable("TESSALY_TEST_PG");
    }
    if (conninfo.isEmpty()) {
        std::printf("SQL skipped: set TESSALY_BENCH_PG to a libpq connection string\n");
        return 0;
    }
    auto cn = PgConnection::open(conninfo);
    const QString schema =
        QStringLiteral("bench_popstats_%1").arg(QCoreApplication::applicationPid());
    cn->exec(QStringLiteral("create schema ") + schema);
    cn->exec(QStringLiteral("set search_path to ") + schema);
    Schema::createTables(*cn);
    fill(*cn, people);
    cn->exec(QStringLiteral("analyze"));
    auto second = PgConnection::open(conninfo);
    second->exec(QStringLiteral("set search_path to ") + schema);
    run("SQL", *cn, *second);
    cn->exec(QStringLiteral("drop schema ") + schema + QStringLiteral(" cascade"));
    return 0;
}
