// Times the register search at a district's scale on both kinds: the statement of the keystroke
// "王"→"王建" (through the gram index, and the plain scan it replaces), and a building of 34,000
// people's statistics and grid residents, each cold (the first statement on a new connection,
// whose page cache is empty) and warm. It also times building the gram index over an existing
// register and prints what it adds to the file. The server kind runs when TESSALY_BENCH_PG (or
// TESSALY_TEST_PG) holds a libpq connection string; a schema of its own is dropped at the end.
// Usage: bench_indexes [people] [runs]
#include "BenchTiming.h"
#include "core/AppSettings.h"
#include "core/Errors.h"
#include "data/Grams.h"
#include "data/PeopleSearch.h"
#include "data/PgConnection.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "data/Statements.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaly;
using bench::ms;

namespace {

// Must equal the name fill() builds for building 0, "%1号楼" with 0 + 1; otherwise the statistics
// and residents statements would look up a different building from the one filled with the large
// group.
const QString kBigBuilding = QStringLiteral("1号楼");
constexpr int kBigBuildingPeople = 34000;

struct Figures {
    double median = 0;
    double low = 0;
    double high = 0;
};

// fn returns the milliseconds of one run.
Figures measure(int runs, const std::function<double()>& fn) {
    // runs must be at least 1, because the median, front and back are read from this vector.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(fn());
    }
    std::sort(times.begin(), times.end());
    // With 5 sorted runs the median is index 2, the middle one; with 4 it is also index 2, the
    // upper of the two middle values, not their mean.
    return {times[times.size() / 2], times.front(), times.back()};
}

void print(const char* kind, const char* what, const Figures& f, const QString& extra = {}) {
    std::printf("%-4s %-44s %9.2f ms  [%.2f – %.2f] %s\n", kind, what, f.median, f.low, f.high,
                qPrintable(extra));
}

// A register of plausible names: 王 is one surname in ten, 建 one given name's first character
// in fourteen, so "王建" finds about one person in 140.
void fill(Connection& cn, int people) {
    // The three list indexes turn at different speeds: the surname changes with each person, the
    // first character every 10 people, the second every 140. Person 0 is 王建 and person 140 is 王建林,
    // so the names repeat only after 1,540 people. Changing a list's length means changing its
    // modulus too.
    const QStringList surnames{"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    const QStringList first{"建", "伟", "芳", "秀", "英", "敏", "静",
                            "强", "磊", "军", "洋", "国", "华", "明"};
    const QStringList second{"", "国", "华", "平", "", "林", "红", "东", "", "兰", "波"};
    auto insert = cn.prepare(
        QStringLiteral("insert into main(dwhzlh1, fh1, fz1, xm1, xb1, sfzh1, lxdh1, hkszd1) "
                       "values(?, ?, ?, ?, ?, ?, ?, ?)"));
    // One transaction spans all the rows, so the fill pays for one commit instead of one per
    // insert.
    Transaction tx(cn);
    for (int i = 0; i < people; ++i) {
        // The first 34,000 people share building 0 and later ones get 1,000 each: person 34,000
        // starts building 1 ("2号楼") and person 35,000 building 2.
        const int building = i < kBigBuildingPeople ? 0 : 1 + (i - kBigBuildingPeople) / 1000;
        // Three neighbours share a room: person 34 gets room 11, whose key is "02-02". Rooms run
        // from 0 to 333 and start again every 1,000 people, so in the big building the same key
        // recurs for each thousand.
        const int room = (i % 1000) / 3;
        const QByteArray name =
            (surnames[(i * 7) % 10] + first[(i / 10 * 3) % 14] + second[(i / 140 * 5) % 11])
                .toUtf8();
        const QByteArray buildingName = QStringLiteral("%1号楼").arg(building + 1).toUtf8();
        const QByteArray key = QStringLiteral("%1-%2")
                                   .arg(room / 10 + 1, 2, 10, QChar('0'))
                                   .arg(room % 10 + 1, 2, 10, QChar('0'))
                                   .toUtf8();
        insert->bindText(0, buildingName);
        insert->bindText(1, key);
        insert->bindText(2, name);
        insert->bindText(3, name);
        insert->bindText(4, i % 2 ? "男" : "女");
        insert->bindText(5, "110105" + QByteArray::number(100000000000LL + i));
        // Six digits plus a twelve-digit number give 18 characters, different for each person.
        insert->bindText(6, "139" + QByteArray::number(10000000 + (i * 7919LL) % 90000000));
        // The LL keeps the product in 64 bits: at a million people it is near 7.9 billion, too
        // large for an int. The sum stays within 10000000 to 99999999, so the text has 11 digits.
        insert->bindText(7, "北京市朝阳区团结湖街道");
        insert->exec();
    }
    tx.commit();
}

int rows(Connection& cn, const QString& sql, const Params& params) {
    return cn.query(sql, params).rowCount();
}

// open returns a new connection at each call, which is what makes a cold run possible. The first
// call in run() must lead to an empty database or schema, since the tables are created there.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<Connection>()> open;
};

void run(const Kind& kind, int people, int runs) {
    std::printf("%s: %d people\n", kind.name, people);
    {
        auto cn = kind.open();
        Schema::createTables(*cn);
        // A register from before the gram index, which the schema step then indexes.
        if (cn->dialect() == Dialect::SQLite) {
            // The triggers go as well as the table, so the fill is timed without index upkeep on
            // each insert.
            for (const char* t : {"insert", "update", "delete"}) {
                cn->exec(QStringLiteral("drop trigger main_grams_") + QLatin1String(t));
            }
            cn->exec(QStringLiteral("drop table main_grams"));
        } else {
            for (const char* c : grams::kColumns) {
                cn->exec(QStringLiteral("drop index ix_main_grams_") + QLatin1String(c));
            }
        }
        QElapsedTimer t;
        t.start();
        fill(*cn, people);
        // This is a single run: the three figures are successive readings of one timer, not a
        // spread between runs.
        print(kind.name, "fill (prepared insert, no gram index)", {ms(t), ms(t), ms(t)});
    }
    // SQLite reports the whole database file, PostgreSQL only the table main with its indexes and
    // TOAST data, so the sizes of the two kinds are not like for like.
    const auto size = [&kind]() -> double {
        auto cn = kind.open();
        if (cn->dialect() == Dialect::SQLite) {
            return double(QFileInfo(static_cast<SqlCipherConnection&>(*cn).path()).size());
        }
        return cn->query(QStringLiteral("select pg_total_relation_size('main')"))
            .value(0, 0)
            .toDouble();
    };
    // Has to be read after the fill has committed and before ensureIndexes() runs, as it is the
    // base of the growth percentage.
    const double before = size();
    {
        auto cn = kind.open();
        QElapsedTimer t;
        t.start();
        Transaction tx(*cn);
        Schema::ensureIndexes(*cn);
        tx.commit();
        // Read after the commit, so the build time includes it, and before the vacuum, which is
        // not counted.
        const double built = ms(t);
        if (cn->dialect() == Dialect::PostgreSQL) {
            // PostgreSQL refuses vacuum inside a transaction block, so this has to follow the
            // commit. It also refreshes the planner's statistics before the searches are timed.
            cn->exec(QStringLiteral("vacuum analyze main"));
        }
        const double after = size();
        print(kind.name, "gram index built over the register", {built, built, built},
              QStringLiteral("%1 MB → %2 MB (+%3%)")
                  .arg(before / 1e6, 0, 'f', 0)
                  .arg(after / 1e6, 0, 'f', 0)
                  .arg((after - before) * 100 / before, 0, 'f', 0));
    }

    const QString name = QStringLiteral("xm1");
    const auto search = [&](Connection& cn, const QString& typed) {
        const PeopleSearch s = PeopleSearch::like(cn, name, '%' + typed + '%');
        return rows(cn, sql::searchPeople + s.condition, s.params);
    };
    // Uses the same column and pattern as search, "%王建%" for "王建", so the row counts of the two
    // can be compared.
    const auto scan = [&](Connection& cn, const QString& typed) {
        return rows(cn, sql::searchPeople + name + sql::like(cn.dialect()), {'%' + typed + '%'});
    };
    const auto stats = [](Connection& cn) {
        return rows(cn, sql::buildingStatistics, {kBigBuilding, kBigBuilding, kBigBuilding});
    };
    const auto residents = [](Connection& cn) {
        return rows(cn, sql::selectBuildingResidents, {kBigBuilding});
    };
    struct Step {
        const char* what;
        std::function<int(Connection&)> fn;
    };
    const std::vector<Step> steps{
        {"keystroke \"王\" (gram index)", [&](Connection& cn) { return search(cn, "王"); }},
        {"keystroke \"王建\" (gram index)", [&](Connection& cn) { return search(cn, "王建"); }},
        {"keystroke \"王建\" (plain scan)", [&](Connection& cn) { return scan(cn, "王建"); }},
        {"statistics of a 34,000-person building", stats},
        {"grid residents of a 34,000-person building", residents},
    };
    for (const Step& step : steps) {
        int found = 0;
        // The timer starts once the connection exists, so opening it is never part of a figure.
        const auto timed = [&](Connection& cn) {
            QElapsedTimer t;
            t.start();
            found = step.fn(cn);
            return ms(t);
        };
        // Cold covers the connection's own cache only; the operating system's file cache and the
        // server's shared buffers are not emptied between runs.
        const Figures cold = measure(runs, [&] {
            auto cn = kind.open();
            return timed(*cn);
        });
        auto cn = kind.open();
        // An untimed run fills the connection's cache, so even the first warm figure is warm.
        step.fn(*cn);
        const Figures warm = measure(runs, [&] { return timed(*cn); });
        // found is overwritten by each run, so the count printed here comes from the last warm
        // one.
        print(kind.name, (QByteArray(step.what) + ", cold").constData(), cold,
              QStringLiteral("%1 rows").arg(found));
        print(kind.name, (QByteArray(step.what) + ", warm").constData(), warm);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Line buffering makes each figure appear as soon as it is printed, even when the output goes
    // to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int people = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir temp;
    const QString file = temp.filePath(QStringLiteral("vemra.udl"));
    try {
        // Captured by reference, so the first open creates the database file and later ones open
        // that same file.
        bool created = false;
        run({"MDB",
             [&]() -> std::unique_ptr<Connection> {
                 if (!created) {
                     created = true;
                     return SqlCipherConnection::create(file, AppSettings::dbPassword());
                 }
                 return SqlCipherConnection::open(file, AppSettings::dbPassword());
             }},
            people, runs);
        QString conninfo = qEnvironmentVariable("TESSALY_BENCH_PG");
        if (conninfo.isEmpty()) {
            conninfo = qEnvironmentVariable("TESSALY_TEST_PG");
        }
        if (conninfo.isEmpty()) {
            std::printf("SQL  skipped: TESSALY_BENCH_PG names no server\n");
            // A missing server is a skip, not a failure, so the exit code stays 0.
            return 0;
        }
        // The process id keeps two benchmarks running at once on one server out of each other's
        // schema.
        const QString schema = QStringLiteral("bench_indexes_%1").arg(app.applicationPid());
        PgConnection::open(conninfo)->exec(QStringLiteral("create schema ") + schema);
        run({"SQL",
             [&]() -> std::unique_ptr<Connection> {
                 auto cn = PgConnection::open(conninfo);
                 // The search path belongs to the session, so each new connection sets it again;
                 // without it the unqualified table names would not resolve to this schema.
                 cn->exec(QStringLiteral("set search_path to ") + schema);
                 return cn;
             }},
            people, runs);
        // The schema still holds the filled tables, and PostgreSQL drops a non-empty schema only
        // with cascade.
        PgConnection::open(conninfo)->exec(QStringLiteral("drop schema ") + schema +
                                           QStringLiteral(" cascade"));
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
