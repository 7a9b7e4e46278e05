// Times the copy of a server's register into a new encrypted file, as `tessaly --copy-from-server`
// makes it (OfficeCopy::fromServer: one transaction, counts checked, a part file renamed at the
// end), several runs. The floor is measured in the same run: the same people read from the
// server in pages of 2,000 and inserted through one prepared statement into a new file of the
// same schema, their gram index written in one statement after them. The server is the one
// TESSALY_BENCH_PG names, in a schema of its own dropped at the end.
// Usage: bench_copy [people] [runs]
#include "BenchDatabase.h"
#include "BenchRegister.h"
#include "BenchTable.h"
#include "ScratchFolder.h"
#include "core/AppSettings.h"
#include "core/AppState.h"
#include "core/Errors.h"
#include "data/GramBatch.h"
#include "data/OfficeCopy.h"
#include "data/PeopleColumns.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <vector>

using namespace tessaly;

namespace {

QStringList peopleColumns() {
    QStringList names;
    for (const PeopleColumn& c : kPeopleColumns) {
        names << QString::fromLatin1(c.field);
    }
    return names;
}

QString insertStatement(const QStringList& columns) {
    return QStringLiteral("insert into main(%1) values(%2)")
        .arg(columns.join(','), QStringList(columns.size(), QStringLiteral("?")).join(','));
}

void fill(Connection& cn, int people) {
    const QStringList columns = peopleColumns();
    auto insert = cn.prepare(insertStatement(columns));
    Transaction tx(cn);
    for (const QStringList& row : bench::makeRows(people)) {
        for (int c = 0; c < int(row.size()); ++c) {
            insert->bindText(c, row[c].toUtf8());
        }
        insert->exec();
    }
    tx.commit();
}

// The floor: the people alone, page by page, into a new file.
double floorCopy(Connection& server, const QString& path) {
    QFile::remove(path);
    QElapsedTimer timer;
    timer.start();
    auto file = SqlCipherConnection::create(path, AppSettings::dbPassword());
    Schema::createTables(*file);
    const QStringList columns = QStringList{QStringLiteral("id")} + peopleColumns();
    auto insert = file->prepare(insertStatement(columns));
    const QString page = QStringLiteral("select %1 from main where id > ? order by id limit 2000")
                             .arg(columns.join(','));
    Transaction tx(*file);
    GramBatch grams(*file);
    qint64 after = -1;
    for (;;) {
        const ResultSet rs = server.query(page, {after});
        for (int r = 0; r < rs.rowCount(); ++r) {
            for (int c = 0; c < int(columns.size()); ++c) {
                if (rs.isNull(r, c)) {
                    insert->bindNull(c);
                } else {
                    insert->bindText(c, rs.text(r, c).toUtf8());
                }
            }
            insert->exec();
        }
        if (rs.rowCount() == 0) {
            break;
        }
        after = rs.value(rs.rowCount() - 1, 0).toLongLong();
        grams.added(rs.value(0, 0).toLongLong());
        grams.added(after);
    }
    grams.finish();
    tx.commit();
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int people = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const bench::ScratchFolder folder;
    const bench::BenchDatabase server(QStringLiteral("SQL"));
    if (!server.usable()) {
        std::fprintf(stderr, "bench_copy: TESSALY_BENCH_PG names no server, nothing measured\n");
        return 0;
    }
    int code = 0;
    try {
        auto cn = server.connect();
        Schema::createTables(*cn);
        fill(*cn, people);
        QFile link(AppPath + QStringLiteral("dorn.udl"));
        if (!link.open(QIODevice::WriteOnly) || link.write(server.linkLine().toUtf8()) < 0) {
            throw AppError(QStringLiteral("cannot write dorn.udl"));
        }
        link.close();
        std::vector<double> copies;
        std::vector<double> floors;
        for (int i = 0; i < runs; ++i) {
            QFile::remove(AppPath + QStringLiteral("vemra.udl"));
            QElapsedTimer timer;
            timer.start();
            OfficeCopy::fromServer(AppPath);
            copies.push_back(double(timer.nsecsElapsed()) / 1e6);
            floors.push_back(floorCopy(*cn, AppPath + QStringLiteral("floor.udl")));
            std::printf("run %d: copy %.0f ms, floor %.0f ms\n", i + 1, copies.back(),
                        floors.back());
        }
        const bench::Figure copy = bench::figureOf(copies);
        const bench::Figure floor = bench::figureOf(floors);
        std::printf("SQL  %d people copied into a new file: %s, floor %s\n", people,
                    qPrintable(bench::shown(copy, "ms")), qPrintable(bench::shown(floor, "ms")));
        bench::tableRow(QStringLiteral("--copy-from-server into a new file"), QStringLiteral("SQL"),
                        people, bench::shown(copy, "ms"), bench::shown(floor, "ms"),
                        copy.median / floor.median, QStringLiteral("≤ 2×"));
    } catch (const AppError& e) {
        std::fprintf(stderr, "bench_copy: %s\n", qPrintable(e.message()));
        code = 1;
    }
    server.drop();
    return code;
}
