/*
 * Checks that an office database can be copied between the encrypted file and the server without
 * losing rows, keys or nulls, and that a copy which cannot finish changes nothing. The tests start
 * from one deliberately awkward file database, hand it to DatabaseCopy and compare both sides as
 * lists of row texts. The later tests go one level up: they link the startup to the filled server
 * and let OfficeCopy write vemra.udl into the program folder. A TempAppFolder has to exist first
 * in each test, because the file databases are made inside it.
 */
#include "TestSupport.h"

#include "core/Errors.h"
#include "data/DatabaseCopy.h"
#include "data/OfficeCopy.h"
#include "data/PersonLog.h"
#include "data/SqlCipherConnection.h"

#include <QDir>
#include <QFile>
#include <algorithm>

using namespace tessaly;

namespace {

// Tables compared row by row after a copy. later_notes is among them although a fresh database
// does not have it, so the copy has to find it in the source.
const QStringList kCompared{"dwb", "main", "labels1", "ver", "main_log", "later_notes"};

// An office on the file database with what makes a copy go wrong: gaps in the keys, nulls,
// quotes, a leading U+FEFF, a column and a table a later version added, history rows.
std::unique_ptr<Connection> richFileDatabase() {
    auto cn = test::makeSqlCipherDatabase();
    cn->exec("alter table main add column later1 varchar(30)");
    cn->exec(
        "create table later_notes(id integer primary key autoincrement, person_id integer, "
        "note varchar(50), weight real, seen text)");
    Transaction tx(*cn);
    cn->exec("insert into dwb(lb, acaption, aleft, atop) values(0, '春晖苑', 120, 80)");
    cn->exec(
        "insert into dwb(lb, acaption, aleft, atop, bmpfile, aheight, awidth, aHint) "
        "values(1, '1号楼', 10, 20, '春晖苑', 6, 4, '1号楼')");
    cn->exec("insert into labels1(aHint, BmpFile) values('老楼', '春晖苑')");
    PersonLog log(*cn);
    // In the fresh table the keys run from 1 to 130, one above i. Even i leave xb1 null and later1
    // has text only where i divides by 3, so i = 4 stores two nulls and i = 3 none.
    for (int i = 0; i < 130; ++i) {
        const qint64 id = cn->insert(
            "insert into main(dwhzlh1, fh1, xm1, xb1, bzb1, later1) values(?, ?, ?, ?, ?, ?)",
            {"1号楼", QStringLiteral("%1-01").arg(i % 6 + 1, 2, 10, QChar('0')),
             QStringLiteral("居民%1").arg(i), i % 2 ? QVariant("男") : QVariant(),
             i == 7 ? QStringLiteral("\uFEFF带标记") : QStringLiteral("它's \"引号\" %_\\"),
             i % 3 ? QVariant() : QVariant("后加")});
        log.imported(id);
    }
    // Gaps: the copy must keep the numbers, not renumber.
    cn->exec("delete from main where id in (3, 50, 51, 129)");
    cn->exec("update main set zt1='迁出', ztrq1='2024-05-01' where id=10");
    cn->exec("insert into later_notes(person_id, note, weight, seen) values(10, '搬走', 1.5, 'x')");
    // The explicit key 900 comes right after key 1, so the next note must become 901; numbering by
    // row count would give 3.
    cn->exec("insert into later_notes(id, person_id, note) values(900, 11, null)");
    tx.commit();
    return cn;
}

// Returns the first name that contains the text in either case, or an empty string when there is
// none, so a failed comparison prints the table that was found.
QString firstTableWith(const QString& text, const QStringList& tables) {
    for (const QString& t : tables) {
        if (t.contains(text, Qt::CaseInsensitive)) {
            return t;
        }
    }
    return {};
}

}  // namespace

// Qt Test runs the private slots in this order and calls the slot with the same name plus _data
// first to get the rows for a test.
class tst_DatabaseCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsEveryRowAndKey_data();
    void roundTripKeepsEveryRowAndKey();
    void refusesTargetWithOfficeData_data();
    void refusesTargetWithOfficeData();
    void failureLeavesTargetAsItWas_data();
    void failureLeavesTargetAsItWas();
    void searchSideTablesAreNotCopied();
    void fileFromServerNeverOverwritesPeople_data();
    void fileFromServerNeverOverwritesPeople();
    void fileFromServerRemovesKilledCopies_data();
    void fileFromServerRemovesKilledCopies();
};

void tst_DatabaseCopy::roundTripKeepsEveryRowAndKey_data() {
    QTest::addColumn<bool>("emptyServer");
    QTest::newRow("server without tables") << true;
    QTest::newRow("server with the program's empty tables") << false;
}

void tst_DatabaseCopy::roundTripKeepsEveryRowAndKey() {
    QFETCH(bool, emptyServer);
    test::TempAppFolder folder;
    auto file = richFileDatabase();
    TESSALY_OPEN_BACKEND(server, "SQL");
    if (emptyServer) {
        // Without these tables the copy has to create them itself; in the other row it finds them
        // and has to fill them.
        for (const char* t : {"dwb", "main", "ver", "labels1", "main_log"}) {
            server->exec(QStringLiteral("drop table %1").arg(QLatin1String(t)));
        }
    }

    // Starting at -1 accepts a first report of 0 as steady, and makes the comparison with the
    // total fail if the callback is never called.
    qint64 lastDone = -1;
    qint64 lastTotal = -1;
    bool steady = true;
    const auto tables = DatabaseCopy(*file, *server).run([&](qint64 done, qint64 total) {
        steady = steady && done >= lastDone && done <= total;
        lastDone = done;
        lastTotal = total;
    });
    qint64 total = 0;
    for (const auto& t : tables) {
        total += t.rows;
    }
    QVERIFY(steady);
    QCOMPARE(lastDone, total);
    QCOMPARE(lastTotal, total);
    for (const QString& t : kCompared) {
        QCOMPARE(test::tableRows(*server, t), test::tableRows(*file, t));
    }

    // Back into a new file for a laptop: the same rows again.
    QDir().mkpath(folder.file("laptop"));
    // The program folder already holds the vemra.udl of the source, so the second file needs a
    // folder of its own.
    auto laptop =
        SqlCipherConnection::create(folder.file("laptop/vemra.udl"), test::testPassword());
    DatabaseCopy(*server, *laptop).run();
    for (const QString& t : kCompared) {
        QCOMPARE(test::tableRows(*laptop, t), test::tableRows(*file, t));
    }

    // New rows are numbered after the copied ones on both sides.
    for (Connection* cn : {server.get(), static_cast<Connection*>(laptop.get())}) {
        const qint64 person =
            cn->insert("insert into main(dwhzlh1, xm1) values('1号楼', '新人')", {});
        // The copied keys were written explicitly and end at 130. A counter that did not move
        // along with them would hand out a number already in use.
        QCOMPARE(person, 131);
        const qint64 note = cn->insert("insert into later_notes(note) values('新')", {});
        QCOMPARE(note, 901);
    }
}

void tst_DatabaseCopy::refusesTargetWithOfficeData_data() {
    QTest::addColumn<QString>("held");
    QTest::newRow("people") << "insert into main(dwhzlh1, xm1) values('2号楼', '李四')";
    QTest::newRow("links") << "insert into dwb(lb, acaption) values(0, '别的小区')";
}

void tst_DatabaseCopy::refusesTargetWithOfficeData() {
    QFETCH(QString, held);
    test::TempAppFolder folder;
    auto file = richFileDatabase();
    TESSALY_OPEN_BACKEND(server, "SQL");
    server->exec(held);
    const QStringList before = test::tableRows(*server, "main") + test::tableRows(*server, "dwb");

    QVERIFY_THROWS_EXCEPTION(AppError, DatabaseCopy(*file, *server).run());

    QCOMPARE(test::tableRows(*server, "main") + test::tableRows(*server, "dwb"), before);
    // A fresh server has no later_notes, so its absence shows that the refused copy left no new
    // table behind.
    QVERIFY(!server->tableExists("later_notes"));
}

void tst_DatabaseCopy::failureLeavesTargetAsItWas_data() {
    QTest::addColumn<QString>("kind");
    // 1: the first write; -1: the last; -2: one in the middle of the rows (the first of the
    // history's, after the people's; a write of the schema step's optional indexes may fail
    // without failing the copy)
    QTest::addColumn<int>("failing");
    for (const char* kind : {"MDB", "SQL"}) {
        QTest::addRow("%s first write", kind) << QString::fromLatin1(kind) << 1;
        QTest::addRow("%s a write in the middle", kind) << QString::fromLatin1(kind) << -2;
        QTest::addRow("%s last write", kind) << QString::fromLatin1(kind) << -1;
    }
}

void tst_DatabaseCopy::failureLeavesTargetAsItWas() {
    QFETCH(QString, kind);
    QFETCH(int, failing);
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(server, "SQL");
    // The file database as the target of a copy from the server, the server as the target of a
    // copy from the file.
    std::unique_ptr<Connection> source;
    int laptops = 0;
    // The dry run and the real run each need an untouched target, since a copy refuses one that
    // holds office data. For MDB the first call makes laptop1 and the second laptop2.
    const auto makeTarget = [&]() -> std::unique_ptr<Connection> {
        if (kind == QLatin1String("SQL")) {
            QString skip;
            return test::makePostgresDatabase(&skip);
        }
        const QString dir = folder.file(QStringLiteral("laptop%1").arg(++laptops));
        QDir().mkpath(dir);
        return SqlCipherConnection::create(dir + "/vemra.udl", test::testPassword());
    };
    if (kind == QLatin1String("SQL")) {
        source = richFileDatabase();
    } else {
        auto file = richFileDatabase();
        // The server is filled through an ordinary copy and then moved into source, which keeps
        // its connection alive for the copies that read from it.
        DatabaseCopy(*file, *server).run();
        source = std::move(server);
    }
    // The number of the write to break depends on the copy, so a full run into a scratch database
    // records the statements first. If the first history insert stands at index 40 of that list,
    // write 41 has to fail, as writes are counted from 1.
    if (failing < 0) {
        auto scratch = makeTarget();
        test::SpyConnection dry(*scratch);
        DatabaseCopy(*source, dry).run();
        const auto history = std::find_if(
            dry.executed.cbegin(), dry.executed.cend(),
            [](const QString& sql) { return sql.startsWith(R"(insert into "main_log")"); });
        failing = failing == -1 ? dry.writes : int(history - dry.executed.cbegin()) + 1;
        // A result of 1 would only repeat the case of the first write.
        QVERIFY(failing > 1);
    }
    auto target = makeTarget();
    const QStringList tablesBefore = DatabaseCopy::dataTables(*target);
    test::SpyConnection spy(*target);
    spy.failingWrite = failing;

    QVERIFY_THROWS_EXCEPTION(AppError, DatabaseCopy(*source, spy).run());

    QCOMPARE(DatabaseCopy::dataTables(*target), tablesBefore);
    // A new target may bring its own empty tables, so main may exist here, but it must hold no
    // people.
    if (target->tableExists("main")) {
        QCOMPARE(test::tableRows(*target, "main"), QStringList());
    }
}

void tst_DatabaseCopy::searchSideTablesAreNotCopied() {
    test::TempAppFolder folder;
    // The 130 people less the four deleted leave 126 index entries, which also shows that deleting
    // a person clears the entry.
    auto file = richFileDatabase();
    // The schema's own gram index, written with every person.
    QCOMPARE(test::column(*file, "select count(*) from main_grams"), QStringList{"126"});
    const QStringList tables = DatabaseCopy::dataTables(*file);
    QCOMPARE(firstTableWith("grams", tables), QString());
    // The program's own four tables come first and in this order; for the others only their
    // presence is checked.
    QCOMPARE(tables.mid(0, 4), (QStringList{"dwb", "main", "labels1", "ver"}));
    QVERIFY(tables.contains("later_notes"));
    QVERIFY(tables.contains("main_log"));

    TESSALY_OPEN_BACKEND(server, "SQL");
    DatabaseCopy(*file, *server).run();
    QCOMPARE(firstTableWith("grams", DatabaseCopy::dataTables(*server)), QString());
}

void tst_DatabaseCopy::fileFromServerNeverOverwritesPeople_data() {
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("copies");
    QTest::newRow("no file") << "none" << true;
    QTest::newRow("file without people or links") << "empty" << true;
    QTest::newRow("file with people") << "people" << false;
    QTest::newRow("file that does not open") << "foreign" << false;
}

void tst_DatabaseCopy::fileFromServerNeverOverwritesPeople() {
    QFETCH(QString, existing);
    QFETCH(bool, copies);
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(server, "SQL");
    {
        // The inner block drops the file connection at its end, so the bytes read next are those
        // of a closed database.
        auto file = richFileDatabase();
        DatabaseCopy(*file, *server).run();
    }
    const QByteArray office = [&] {
        QFile f(folder.file("vemra.udl"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QFile::remove(folder.file("vemra.udl"));
    if (existing == QLatin1String("empty")) {
        // The returned connection is dropped at the end of the statement, which leaves a closed
        // file without people.
        test::makeSqlCipherDatabase();
    } else if (existing == QLatin1String("people")) {
        folder.writeFile("vemra.udl", office);
    } else if (existing == QLatin1String("foreign")) {
        folder.writeFile("vemra.udl", "not a database of anyone");
    }
    // Bytes are compared instead of rows because the foreign content cannot be opened as a
    // database.
    const QByteArray before = [&] {
        QFile f(folder.file("vemra.udl"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    test::linkStartupTo("SQL", *server);

    if (copies) {
        OfficeCopy::fromServer(AppPath);
        auto copy = SqlCipherConnection::open(folder.file("vemra.udl"), test::testPassword());
        QCOMPARE(test::tableRows(*copy, "main"), test::tableRows(*server, "main"));
    } else {
        QVERIFY_THROWS_EXCEPTION(AppError, OfficeCopy::fromServer(AppPath));
        QFile f(folder.file("vemra.udl"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
    // Holds after a finished copy and after a refused one: no partly written file stays in the
    // folder.
    QCOMPARE(QDir(AppPath).entryList({"*.part*"}, QDir::Files), QStringList());
}

void tst_DatabaseCopy::fileFromServerRemovesKilledCopies_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("removed");
    // Name and age decide together. The part file and its journal go when an hour old, a part file
    // written just now stays, and the .bak file stays although it is as old as the killed copy.
    QTest::newRow("killed copy") << "vemra.udl.0a1b2c3d.part" << 3600 << true;
    QTest::newRow("its journal") << "vemra.udl.0a1b2c3d.part-journal" << 3600 << true;
    QTest::newRow("being written by another copy") << "vemra.udl.4e5f6a7b.part" << 0 << false;
    QTest::newRow("the clerk's own file") << "vemra.udl.bak" << 3600 << false;
}

void tst_DatabaseCopy::fileFromServerRemovesKilledCopies() {
    QFETCH(QString, name);
    QFETCH(int, ageSeconds);
    QFETCH(bool, removed);
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(server, "SQL");
    {
        auto file = richFileDatabase();
        DatabaseCopy(*file, *server).run();
    }
    QFile::remove(folder.file("vemra.udl"));
    folder.writeFile(name, QByteArray(4096, 'p'));
    // setFileTime works only on an open file, so the part file is opened just to set its time
    // back; its content stays as written.
    QFile part(folder.file(name));
    QVERIFY(part.open(QIODevice::ReadWrite));
    QVERIFY(part.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                             QFileDevice::FileModificationTime));
    // Closed before the copy runs, since Windows normally refuses to delete a file that is still
    // open.
    part.close();
    test::linkStartupTo("SQL", *server);

    OfficeCopy::fromServer(AppPath);

    QCOMPARE(QFile::exists(part.fileName()), !removed);
    auto copy = SqlCipherConnection::open(folder.file("vemra.udl"), test::testPassword());
    QCOMPARE(test::tableRows(*copy, "main"), test::tableRows(*server, "main"));
}

TESSALY_TEST_MAIN(tst_DatabaseCopy)
#include "tst_databasecopy.moc"
