// Start-up and memory of the whole program as a clerk meets them, on a demo folder grown to a
// number of people: from exec until the main window has reached the screen (painted, flushed,
// drawn by the X server), the resident memory once it has settled, and with everyone listed in
// the register; beside the floor started the same way in the same run, alternately: a minimal
// QMainWindow program (floor_window). Needs a display with the xcb platform (Xvfb).
// Usage: bench_startup KIND PEOPLE [RUNS]   KIND MDB or SQL (TESSALY_BENCH_PG: conninfo)
#include "BenchTable.h"
#include "FirstPaint.h"
#include "app/Startup.h"
#include "app/TFMain.h"
#include "core/AppSettings.h"
#include "core/AppState.h"
#include "data/PgConnection.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "demo/DemoMaker.h"
#include "people/RegisterPage.h"
#include "ui/PageControl.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

// Set in main before runTessaly is called, so that probeStartup can tell the measured child from
// the measuring parent, whose QGuiApplication runs the same startup function.
bool g_child = false;

// The child: everyone listed in the register, then its memory once settled.
void listEveryone(TFMain& w) {
    RegisterPage& page = *w.people;
    w.pc1->setActivePage(w.sheet_rymx);
    page.MainCombo->setCurrentIndex(page.MainCombo->findText(QStringLiteral("单位或组楼号")));
    // A text first, then none: QLineEdit signals textChanged only when the text differs, so
    // clearing a field that is already empty would signal nothing.
    page.Edit4->setText(QStringLiteral("无此号"));
    page.Edit4->clear();
    // The same wait as before the idle figure, which keeps the two memory readings comparable.
    settle(1500);
    std::printf("listed_kb %ld\n", residentKb());
}

// Runs while the application object is being constructed, which puts the filter in place before a
// main window can be painted. In the parent it does nothing.
void probeStartup() {
    if (!g_child) {
        return;
    }
    // On the heap, because it must outlive this function. The first function picks the window and
    // the second acts on it; the static_cast below relies on the first having accepted nothing but
    // a TFMain.
    auto* probe = new FirstPaint([](QWidget* w) { return qobject_cast<TFMain*>(w) != nullptr; },
                                 [](QWidget* window) {
                                     // Printed before the wait, so that the 1500 ms of settling
                                     // are not part of the start-up time.
                                     std::printf("startup %.2f\n", msSinceExec());
                                     settle(1500);
                                     std::printf("idle_kb %ld\n", residentKb());
                                     listEveryone(*static_cast<TFMain*>(window));
                                     // Standard output is a pipe to the parent here and therefore
                                     // fully buffered; the flush hands the figures over before the
                                     // window closes.
                                     std::fflush(stdout);
                                     window->close();
                                 });
    qApp->installEventFilter(probe);
}
Q_COREAPP_STARTUP_FUNCTION(probeStartup)

// The columns of a table but its key, which the database gives each new row.
QStringList valueColumns(Connection& cn, const QString& table) {
    // The condition is never true, so the result carries the column names without any rows.
    const ResultSet none = cn.query(QStringLiteral("select * from %1 where 1 = 0").arg(table));
    QStringList columns;
    for (const QString& c : none.columns()) {
        if (c.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0) {
            columns << c;
        }
    }
    return columns;
}

// Copies the rows of main onto themselves until there are `people`.
void grow(Connection& cn, int people) {
    // The key is left out of the list, so each copied row gets a new one instead of colliding with
    // its source.
    const QString list = valueColumns(cn, QStringLiteral("main")).join(QLatin1Char(','));
    Transaction tx(cn);
    int have = cn.query(QStringLiteral("select count(*) from main")).value(0, 0).toInt();
    // Each pass at most doubles the table, and the last one adds just what is lacking: from 40
    // rows to 100 the inserts add 40 and then 20. The table needs at least one row to copy from.
    // If it already holds enough people, nothing is added or removed.
    while (have < people) {
        have += cn.exec(QStringLiteral("insert into main(%1) select %1 from main order by id "
                                       "limit ?")
                            .arg(list),
                        {std::min(have, people - have)});
    }
    tx.commit();
}

// Reads the whole table into memory, empties the target's table and inserts the rows there. Select
// and insert use the same column list, so values meet their columns by name even if the two
// databases order them differently; the target assigns its own keys.
void copyTable(Connection& from, Connection& to, const QString& table) {
    const QString list = valueColumns(from, table).join(QLatin1Char(','));
    const ResultSet rows = from.query(QStringLiteral("select %1 from %2").arg(list, table));
    // One placeholder for each column: three columns give values(?,?,?).
    QStringList marks;
    for (int i = 0; i < rows.columnCount(); ++i) {
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("insert into %1(%2) values(%3)")
                               .arg(table, list, marks.join(QLatin1Char(',')));
    to.exec(QStringLiteral("delete from ") + table);
    Transaction tx(to);
    for (int r = 0; r < rows.rowCount(); ++r) {
        to.exec(insert, rows.rowValues(r));
    }
    tx.commit();
}

// The figures of one process, time in milliseconds and memory in kilobytes. listedKb stays 0 for
// the floor program, which prints no such line.
struct Run {
    double startup = 0;
    long idleKb = 0;
    long listedKb = 0;
};

// Launches a program, waits for it to end and gathers the figures from its standard output. Throws
// if the start-up time or the idle memory is missing.
Run start(const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment) {
    QProcess p;
    QProcessEnvironment env = environment;
    // The clock is read in the parent just before the launch and handed over in the environment,
    // so the span can include the loading that happens before the child's own code runs.
    env.insert(QStringLiteral("TESSALY_BENCH_EXEC_NS"), QString::number(monotonicNs()));
    p.setProcessEnvironment(env);
    // The child's errors go straight to the terminal; only its standard output is captured and
    // parsed.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    // A child that hangs is killed after two minutes and then waited for, so that it is gone
    // before the next one starts.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    std::map<QByteArray, double> said;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // Keeps lines of exactly one word and one number, such as "startup 312.50"; other output,
        // and the empty piece after the last newline, is passed over.
        if (words.size() == 2) {
            said[words[0]] = words[1].toDouble();
        }
    }
    // Looking up a word that was never printed yields 0, so this also catches a child that ended
    // early. listed_kb is not required, because the floor program does not report it.
    if (said["startup"] <= 0 || said["idle_kb"] <= 0) {
        throw std::runtime_error(qPrintable(program + QStringLiteral(" reported nothing")));
    }
    return {said["startup"], long(said["idle_kb"]), long(said["listed_kb"])};
}

}  // namespace

// Plays two parts. Called with --child it becomes the program being measured; otherwise it
// prepares the demo folder, launches itself and the floor program in turn and prints the figures.
// Returns 2 for an unusable environment and 1 for a failed preparation or run.
int main(int argc, char** argv) {
    // Decided before the QGuiApplication below is made, since a process can hold only one
    // application object at a time.
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        g_child = true;
        // Drops --child by shifting: "bench --child --home DIR" with argc 4 becomes "bench --home
        // DIR" with argc 3.
        argv[1] = argv[0];  // the program's own command line after its name
        return runTessaly(argc - 1, argv + 1);
    }
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_startup needs the xcb platform (DISPLAY on Xvfb)\n");
        return 2;
    }
    const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("MDB");
    const int people = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const QString conninfo = qEnvironmentVariable("TESSALY_BENCH_PG");
    if (kind == QLatin1String("SQL") && conninfo.isEmpty()) {
        std::fprintf(stderr, "TESSALY_BENCH_PG names no server\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/office");
    // The process id in the name keeps runs that share a server out of each other's tables.
    const QString schema =
        QStringLiteral("bench_startup_%1").arg(QCoreApplication::applicationPid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    try {
        setupAppPath(folder);
        DemoMaker().make(folder);
        // Lives only within this try block, so the database file is closed again before a child
        // starts.
        auto file = SqlCipherConnection::open(folder + QStringLiteral("/vemra.udl"),
                                              AppSettings::dbPassword());
        if (kind == QLatin1String("SQL")) {
            auto server = PgConnection::open(conninfo);
            server->exec(QStringLiteral("create schema ") + schema);
            // Unqualified table names now resolve to the new schema, so everything created, copied
            // and grown below lands there and not among the server's other tables.
            server->exec(QStringLiteral("set search_path to ") + schema);
            Schema::createTables(*server);
            for (const QString& table : {QStringLiteral("dwb"), QStringLiteral("main")}) {
                copyTable(*file, *server, table);
            }
            grow(*server, people);
            QFile link(folder + QStringLiteral("/dorn.udl"));
            if (!link.open(QIODevice::WriteOnly)) {
                throw std::runtime_error("cannot write dorn.udl");
            }
            // The connection options carry the search path, because the setting made above ends
            // with this connection. Appending them this way needs a conninfo in keyword=value
            // form.
            link.write(
                (conninfo + QStringLiteral(" options='-c search_path=%1'\n").arg(schema)).toUtf8());
            environment.insert(QStringLiteral("TESSALY_DB_KIND"), QStringLiteral("SQL"));
        } else {
            grow(*file, people);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the folder: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "%s: demo folder with %d people\n", qPrintable(kind), people);

    const QString self = QCoreApplication::applicationFilePath();
    const QString floorProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/floor_window");
    const QStringList programArguments{QStringLiteral("--child"), QStringLiteral("--home"), folder};
    std::vector<double> startup, floorStartup, idle, floorIdle, listed;
    bool failed = false;
    try {
        // One round first, not counted: the files come into the page cache.
        start(self, programArguments, environment);
        start(floorProgram, {}, environment);
        for (int i = 0; i < runs; ++i) {
            // Alternately first, so neither always meets the other's leftovers.
            const bool programFirst = i % 2 == 0;
            Run floor;
            if (!programFirst) {
                floor = start(floorProgram, {}, environment);
            }
            const Run program = start(self, programArguments, environment);
            if (programFirst) {
                floor = start(floorProgram, {}, environment);
            }
            startup.push_back(program.startup);
            // Kilobytes to megabytes: 153600 becomes 150.
            idle.push_back(double(program.idleKb) / 1024);
            listed.push_back(double(program.listedKb) / 1024);
            floorStartup.push_back(floor.startup);
            floorIdle.push_back(double(floor.idleKb) / 1024);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // Only noted here, not returned, so that the schema on the server is still dropped below.
        failed = true;
    }
    if (kind == QLatin1String("SQL")) {
        // A new connection, as the one that prepared the schema closed with its block; cascade
        // takes the tables along.
        PgConnection::open(conninfo)->exec(QStringLiteral("drop schema %1 cascade").arg(schema));
    }
    if (failed) {
        return 1;
    }

    const Figure s = figureOf(startup), fs = figureOf(floorStartup);
    const Figure m = figureOf(idle), fm = figureOf(floorIdle), l = figureOf(listed);
    std::printf("%-4s %8d  start-up to the painted main window %s, minimal QMainWindow %s\n",
                qPrintable(kind), people, qPrintable(shown(s, "ms")), qPrintable(shown(fs, "ms")));
    std::printf("%-4s %8d  resident memory idle %s, everyone listed %s, minimal window %s\n",
                qPrintable(kind), people, qPrintable(shown(m, "MB")), qPrintable(shown(l, "MB")),
                qPrintable(shown(fm, "MB")));
    // The ratio is the program's median over the floor's: 300 ms against 100 ms gives 3.
    tableRow(QStringLiteral("start-up, exec to the painted main window"), kind, people,
             shown(s, "ms"), QStringLiteral("minimal QMainWindow ") + shown(fs, "ms"),
             s.median / fs.median, QStringLiteral("no slower than before (326 ms)"));
    tableRow(QStringLiteral("whole program RSS, idle"), kind, people, shown(m, "MB"),
             QStringLiteral("minimal Qt window ") + shown(fm, "MB"), m.median / fm.median,
             QStringLiteral("close to a build without Qt WebEngine (76 MB)"));
    // The floor lists nobody, so its idle memory serves as the comparison here too.
    tableRow(QStringLiteral("whole program RSS, everyone listed"), kind, people, shown(l, "MB"),
             QStringLiteral("minimal Qt window ") + shown(fm, "MB"), l.median / fm.median,
             QStringLiteral("≤ 150 MB"));
    return 0;
}
