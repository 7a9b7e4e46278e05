/*
 * Exercises the making of dated backups, from an encrypted SQLCipher file and, where a server is
 * set up, from PostgreSQL. A backup case creates a temporary application folder, opens a database
 * inside it, fixes the clock through Dialogs and then runs the backup: btn_backupClick leaves its
 * outcome in the recorded dialogs, while make returns the path or throws. The result is judged
 * from the back folder's listing and from the rows read after reopening the copy. The folder has
 * to come before the database, which is created in it. The pg_dump cases swap PATH to decide which
 * tool is found.
 */
#include "TestSupport.h"

#include "admin/DataBackup.h"
#include "core/Errors.h"
#include "data/PgConnection.h"
#include "data/SqlCipherConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace tessaly;

namespace {

// The 41 seconds matter: 15 more give 9:05:56 and the same file name, while 60 more give 9:06:41
// and the next one.
const QDateTime kMorning(QDate(2011, 11, 28), QTime(9, 5, 41));

// Folders are listed as well as files, so a directory standing in a backup's place shows up too. A
// missing back folder gives an empty list, the same as an empty one.
QStringList backFolder() {
    return QDir(AppPath + "back").entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Adds the rows numbered first to first + count - 1 in one transaction, so another connection sees
// all of them or none. The 180 characters in bzb1 make each row bulky, which lets a few thousand
// rows fill many database pages.
void addPeople(Connection& cn, int first, int count) {
    Transaction tx(cn);
    for (int i = first; i < first + count; ++i) {
        cn.exec("insert into main(dwhzlh1, fh1, xm1, bzb1) values(?, ?, ?, ?)",
                {QStringLiteral("%1栋").arg(i % 40), QStringLiteral("%1").arg(i),
                 QStringLiteral("居民%1").arg(i), QString(180, QChar(u'备'))});
    }
    tx.commit();
}

int peopleIn(Connection& cn) {
    return cn.query("select count(*) from main").value(0, 0).toInt();
}

// Opens a backup the way the program opens its database and checks it is whole.
int checkedPeopleIn(const QString& path) {
    auto copy = SqlCipherConnection::open(path, test::testPassword());
    // A sound file answers with the single row "ok"; a damaged one gives a row for each problem
    // found, so a second row already means failure.
    const ResultSet check = copy->query("PRAGMA integrity_check");
    if (check.rowCount() != 1 || check.text(0, 0) != QLatin1String("ok")) {
        qWarning("integrity_check: %s", qPrintable(check.text(0, 0)));
        // No count is negative, so the caller's comparison fails whatever number it expected.
        return -1;
    }
    return peopleIn(*copy);
}

// PATH while it lives: a folder of stand-in tools first, or only an empty folder (no pg_dump).
class ToolPath {
public:
    explicit ToolPath(const QString& first = QString()) : m_saved(qgetenv("PATH")) {
        qputenv("PATH", first.isEmpty() ? m_empty.path().toLocal8Bit()
                                        : first.toLocal8Bit() + ':' + m_saved);
    }
    // Runs however the scope is left, so an early return from a failed check cannot leave later
    // tests without their tools.
    ~ToolPath() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
    // Created in both cases, but put on PATH only when no folder was given.
    QTemporaryDir m_empty;
};

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is called first and fills the
// rows for the slot of the same name, which then runs once per row.
class tst_DataBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Called before every row. Several tests compare the complete list of messages, so records
    // from an earlier one would make them fail.
    void init() { Dialogs::reset(); }

    void fileName_data();
    void fileName();
    void backupIsAnEncryptedWholeCopy();
    void sameMinuteReplacesOtherMinutesAccumulate();
    void backupWhileAnotherConnectionWrites();
    void failureIsReported_data();
    void failureIsReported();
    void foreignDatabaseIsNoBackup_data();
    void foreignDatabaseIsNoBackup();
    void staleParts_data();
    void staleParts();
    void damagedDatabaseIsNamed();
    void serverDumpKeepsTheConnectionOffItsCommandLine();
    void serverDumpFailureHidesThePassword_data();
    void serverDumpFailureHidesThePassword();
    void serverDump();
};

void tst_DataBackup::fileName_data() {
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("name");
    QTest::newRow("morning") << kMorning << "2011.11.28_0905";
    // One second before midnight: the name must use the 24-hour clock and drop the seconds, since
    // rounding them up would move the backup into the next day.
    QTest::newRow("afternoon, 24 h")
        << QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59)) << "2024.03.07_2359";
    // Hour zero has to appear as 0000, padded to four digits, so that sorting by name is also
    // sorting by time.
    QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0)) << "2025.01.01_0000";
}

void tst_DataBackup::fileName() {
    QFETCH(QDateTime, at);
    QFETCH(QString, name);
    QCOMPARE(DataBackup::fileName(at), name);
}

void tst_DataBackup::backupIsAnEncryptedWholeCopy() {
    test::TempAppFolder folder;
    auto cn = test::makeSqlCipherDatabase();
    addPeople(*cn, 0, 50);
    Dialogs::setNow(kMorning);

    DataBackup(*cn).btn_backupClick();

    const QString path = folder.file("back/2011.11.28_0905");
    // Comparing the whole list proves that there was exactly one message and that it names the
    // full path.
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Info),
             QStringList{"文件备份成功" + QDir::toNativeSeparators(path)});
    // The finished file stands alone, so no temporary part stayed behind.
    QCOMPARE(backFolder(), QStringList{"2011.11.28_0905"});
    QCOMPARE(checkedPeopleIn(path), 50);
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // A plain SQLite file begins with this text, so finding it here would mean that the copy was
    // written without encryption.
    QVERIFY(!raw.read(16).startsWith("SQLite format 3"));
    QVERIFY_THROWS_EXCEPTION(AppError, SqlCipherConnection::open(path, "another password"));
}

// A second backup in the same minute takes the first one's name and must replace it. The count of
// 15, from 10 and 5 people, shows that the newer content won.
void tst_DataBackup::sameMinuteReplacesOtherMinutesAccumulate() {
    test::TempAppFolder folder;
    auto cn = test::makeSqlCipherDatabase();
    addPeople(*cn, 0, 10);
    Dialogs::setNow(kMorning);
    DataBackup(*cn).make();
    addPeople(*cn, 10, 5);
    Dialogs::setNow(kMorning.addSecs(15));  // 9:05:56, the same minute

    DataBackup(*cn).make();

    QCOMPARE(backFolder(), QStringList{"2011.11.28_0905"});
    QCOMPARE(checkedPeopleIn(folder.file("back/2011.11.28_0905")), 15);

    // Counted from kMorning and not from the previous setting, so this is 9:06:41.
    Dialogs::setNow(kMorning.addSecs(60));
    DataBackup(*cn).make();
    QCOMPARE(backFolder(), (QStringList{"2011.11.28_0905", "2011.11.28_0906"}));
}

void tst_DataBackup::backupWhileAnotherConnectionWrites() {
    test::TempAppFolder folder;
    auto cn = test::makeSqlCipherDatabase();
    // Large enough that copying it takes many steps, between which the other copy writes.
    addPeople(*cn, 0, 6000);
    const int before = peopleIn(*cn);
    Dialogs::setNow(kMorning);

    // The other copy of the program writes two people per transaction until the backup is
    // done; a backup that starts over at each of its commits would never end.
    std::atomic<int> written{0};
    std::atomic<bool> stop{false};
    // Written by the other thread without a lock. It is read only after join, which puts the two
    // accesses in order.
    QString otherFailure;
    std::thread other([&] {
        try {
            // The thread opens its own connection to the same file, as a second running program
            // would, and shares none with the test.
            auto second = SqlCipherConnection::open(folder.file("vemra.udl"), test::testPassword());
            for (int i = 0; !stop.load(); ++i) {
                // The numbers start far above the 6000 rows already there: i = 0 adds 100000 and
                // 100001, i = 1 adds 100002 and 100003.
                addPeople(*second, 100000 + i * 2, 2);
                // Raised only after addPeople has committed, so the counter never promises a row
                // that is not yet in the database.
                written.fetch_add(1);
                // A clerk's writes come with pauses; without one a loaded machine can starve
                // the backup's reads past the busy timeout.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } catch (const AppError& e) {
            otherFailure = e.message();
            // Ends the wait below, which would otherwise spin for ever if this thread failed
            // before its fifth transaction.
            written.store(1 << 30);
        }
    });
    // Five commits before the backup starts mean ten people that it must contain.
    while (written.load() < 5) {
        std::this_thread::yield();
    }
    QString path;
    QString failure;
    // The exception is held back until the thread is joined: destroying a std::thread that is
    // still joinable ends the whole program. The checks come after join for the same reason, since
    // a failing one returns at once.
    try {
        path = DataBackup(*cn).make();
    } catch (const AppError& e) {
        failure = e.message();
    }
    stop = true;
    other.join();

    QVERIFY2(otherFailure.isEmpty(), qPrintable(otherFailure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const int inBackup = checkedPeopleIn(path);
    // With 6000 people before, the copy holds at least 6010. The upper bound reads the counter
    // after join, when each commit has been counted.
    QVERIFY(inBackup >= before + 10);
    QVERIFY(inBackup <= before + 2 * written.load());
    // The starting count is even and each commit adds two, so an odd number would mean half a
    // transaction was copied.
    QCOMPARE(inBackup % 2, 0);  // whole transactions only
    QCOMPARE(backFolder(), QStringList{"2011.11.28_0905"});
}

void tst_DataBackup::failureIsReported_data() {
    // A trailing slash stands for a folder to create at that path; without one a plain file is
    // written there.
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("back is a file") << "back";
    QTest::newRow("name taken by a folder") << "back/2011.11.28_0905/";
}

void tst_DataBackup::failureIsReported() {
    QFETCH(QString, obstacle);
    test::TempAppFolder folder;
    auto cn = test::makeSqlCipherDatabase();
    // Whatever already stands at back has to go first, or a plain file could not take that name.
    QDir(folder.file("back")).removeRecursively();
    if (obstacle.endsWith('/')) {
        QVERIFY(QDir().mkpath(folder.file(obstacle)));
        // Its survival shows later that the folder was not emptied to make room for the backup.
        folder.writeFile(obstacle + "keep.txt", "kept");
    } else {
        folder.writeFile(obstacle, "in the way");
    }
    Dialogs::setNow(kMorning);

    DataBackup(*cn).btn_backupClick();

    QVERIFY(Dialogs::texts(Dialogs::Kind::Info).isEmpty());
    const QStringList errors = Dialogs::texts(Dialogs::Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith("数据备份失败"), qPrintable(errors[0]));
    QVERIFY2(errors[0].contains(QDir::toNativeSeparators(folder.file("back"))),
             qPrintable(errors[0]));
    // Nothing half-made is left behind.
    if (obstacle.endsWith('/')) {
        // Listed only in this row; in the other one back is itself a file and has no entries.
        QCOMPARE(backFolder(), QStringList{"2011.11.28_0905"});
        QVERIFY(QFile::exists(folder.file(obstacle + "keep.txt")));
    }
}

void tst_DataBackup::foreignDatabaseIsNoBackup_data() {
    TESSALY_BOTH_BACKENDS_DATA();
}

// A database without the tables main and dwb must be refused on either backend, with a reason that
// names both and nothing written to the back folder.
void tst_DataBackup::foreignDatabaseIsNoBackup() {
    QFETCH(QString, kind);
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, kind);
    cn->exec("drop table main");
    cn->exec("drop table dwb");
    Dialogs::setNow(kMorning);

    DataBackup(*cn).btn_backupClick();

    QVERIFY(Dialogs::texts(Dialogs::Kind::Info).isEmpty());
    const QStringList errors = Dialogs::texts(Dialogs::Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith("数据备份失败"), qPrintable(errors[0]));
    QVERIFY2(errors[0].contains("main 和 dwb"), qPrintable(errors[0]));
    QCOMPARE(backFolder(), QStringList());
}

// A file may be removed only when its name marks it as an unfinished part or a part's journal and
// it is also old enough. Each of the last three rows breaks one of these conditions.
void tst_DataBackup::staleParts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("removed");
    QTest::newRow("killed backup") << "2011.11.27_1700.aB3xYz.part" << 3600 << true;
    QTest::newRow("its journal") << "2011.11.27_1700.aB3xYz.part-journal" << 3600 << true;
    QTest::newRow("being written by another copy") << "2011.11.28_0905.Qw12Er.part" << 0 << false;
    QTest::newRow("a dated backup") << "2011.11.27_1700" << 3600 << false;
    QTest::newRow("the clerk's own file") << "notes.txt" << 3600 << false;
}

void tst_DataBackup::staleParts() {
    QFETCH(QString, name);
    QFETCH(int, ageSeconds);
    QFETCH(bool, removed);
    // Both a backup and start-up clear old parts, so each row goes through both. Every pass gets a
    // new folder because the previous one may have deleted the file.
    for (const bool atBackup : {true, false}) {
        test::TempAppFolder folder;
        auto cn = test::makeSqlCipherDatabase();
        folder.writeFile("back/" + name, QByteArray(4096, 'p'));
        QFile part(folder.file("back/" + name));
        QVERIFY(part.open(QIODevice::ReadWrite));
        // The age is set by the real clock although the program's clock says 2011, because the
        // limit is measured in real time. QFile can set the time only while the file is open.
        QVERIFY(part.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
        part.close();
        Dialogs::reset();
        Dialogs::setNow(kMorning);
        if (atBackup) {
            DataBackup(*cn).btn_backupClick();
            // A backup that failed might never have reached the clean-up, so its success is
            // checked first.
            QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
        } else {
            DataBackup::removeStaleParts();  // what start-up runs
        }
        QCOMPARE(QFile::exists(part.fileName()), !removed);
    }
}

void tst_DataBackup::damagedDatabaseIsNamed() {
    test::TempAppFolder folder;
    {
        // The connection closes at the end of this block, before the file is changed underneath
        // it.
        auto cn = test::makeSqlCipherDatabase();
        addPeople(*cn, 0, 3000);
    }
    // Garbage inside one page in the middle of the file: that page no longer decrypts.
    constexpr int kPageSize = 1024;  // SQLCipher's default
    int page = 0;
    {
        QFile db(folder.file("vemra.udl"));
        QVERIFY(db.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so page p starts at (p - 1) * 1024. For a file of 2,048,000
        // bytes this picks page 1000 and writes from offset 1,023,076. Bytes 100 to 399 of the
        // page are overwritten, so its neighbours stay intact.
        page = int(db.size() / kPageSize / 2);
        QVERIFY(db.seek(qint64(page - 1) * kPageSize + 100));
        QVERIFY(db.write(QByteArray(300, '\x5a')) == 300);
    }
    // Opening still works, as the damage lies in a page that is not read yet; it is the backup
    // that has to find it.
    auto cn = SqlCipherConnection::open(folder.file("vemra.udl"), test::testPassword());
    Dialogs::setNow(kMorning);

    DataBackup(*cn).btn_backupClick();

    const QString error = Dialogs::texts(Dialogs::Kind::Error).value(0);
    QVERIFY2(error.contains("数据库文件本身已损坏"), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("第 %1 页").arg(page)), qPrintable(error));
    QVERIFY2(error.contains("最近一次完好的备份"), qPrintable(error));
    // The engine's own wording would tell a clerk nothing, so it must not show through.
    QVERIFY(!error.contains("SQL logic error"));
    QCOMPARE(backFolder(), QStringList());
    QVERIFY(Dialogs::texts(Dialogs::Kind::Info).isEmpty());
}

void tst_DataBackup::serverDumpKeepsTheConnectionOffItsCommandLine() {
    // A pg_dump stand-in that records what another local user could read in the process list
    // (its arguments) and what only its owner can (its environment).
    QTemporaryDir tools;
    const QString log = tools.filePath("seen");
    {
        QFile fake(tools.filePath("pg_dump"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        // The script writes its arguments to the first line of the log and four environment
        // variables to the second. It then looks for the --file= argument and writes PGDMP, the
        // opening bytes of a pg_dump archive, to the path given there.
        fake.write(
            "#!/bin/sh\n"
            "printf 'ARGS %s\\n' \"$*\" > \"" +
            log.toUtf8() +
            "\"\n"
            "printf 'ENV %s|%s|%s|%s\\n' \"$PGPASSWORD\" \"$PGHOST\" \"$PGDATABASE\" "
            "\"$PGSSLMODE\" >> \"" +
            log.toUtf8() +
            "\"\n"
            "for a; do case \"$a\" in --file=*) printf PGDMP > \"${a#--file=}\";; esac; done\n");
        // Linux refuses to run a file that is still open for writing.
        fake.close();
        QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    }
    test::TempAppFolder folder;
    // The space in the password makes the quotes necessary, so this also tests that they are
    // parsed away. libpq has an environment variable for the host, database, password and sslmode,
    // but none for keepalives, which therefore has to stay an argument.
    folder.writeFile("dorn.udl",
                     "host=db.office.example dbname=register user=clerk "
                     "password='geh eim42' sslmode=require keepalives=1\n");
    QString error;
    {
        const ToolPath standIns(tools.path());
        try {
            PgConnection::dump(PgConnection::conninfoFromLinkFile(folder.file("dorn.udl")),
                               folder.file("back/x"));
        } catch (const AppError& e) {
            error = e.message();
        }
    }
    // Comparing with an empty string prints the message if the dump failed.
    QCOMPARE(error, QString());
    QFile seen(log);
    QVERIFY(seen.open(QIODevice::ReadOnly));
    const QString args = QString::fromUtf8(seen.readLine()).trimmed();
    const QString env = QString::fromUtf8(seen.readLine()).trimmed();
    QVERIFY2(!args.contains("geh eim42") && !args.contains("password="), qPrintable(args));
    QVERIFY2(!args.contains("db.office.example"), qPrintable(args));
    QVERIFY2(args.contains("keepalives='1'"), qPrintable(args));
    QCOMPARE(env, QStringLiteral("ENV geh eim42|db.office.example|register|require"));
}

void tst_DataBackup::serverDumpFailureHidesThePassword_data() {
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<bool>("withPgDump");
    // The text with which the message has to begin.
    QTest::addColumn<QString>("said");
    QTest::newRow("no pg_dump") << QByteArray(
                                       "host=127.0.0.1 dbname=tessaly user=clerk "
                                       "password=geheim42\n")
                                << false << "没有找到 PostgreSQL 的备份程序 pg_dump";
    // A connection string pg_dump rejects while quoting part of it back.
    QTest::newRow("rejected link") << QByteArray("host=127.0.0.1 port=geheim42 password=geheim42\n")
                                   << true << "pg_dump 没有完成";
}

void tst_DataBackup::serverDumpFailureHidesThePassword() {
    QFETCH(QByteArray, link);
    QFETCH(bool, withPgDump);
    QFETCH(QString, said);
    if (withPgDump && QStandardPaths::findExecutable("pg_dump").isEmpty()) {
        QSKIP("pg_dump is not installed");
    }
    test::TempAppFolder folder;
    folder.writeFile("dorn.udl", link);
    QString message;
    {
        // Holds a ToolPath only in the row that needs an empty PATH. The end of the block destroys
        // it and brings the old value back before the checks.
        std::optional<ToolPath> noTools;
        if (!withPgDump) {
            noTools.emplace();
        }
        try {
            PgConnection::dump(PgConnection::conninfoFromLinkFile(folder.file("dorn.udl")),
                               folder.file("back/x"));
        } catch (const AppError& e) {
            message = e.message();
        }
    }
    QVERIFY2(message.startsWith(said), qPrintable(message));
    QVERIFY2(!message.contains("geheim42"), qPrintable(message));
}

void tst_DataBackup::serverDump() {
    if (QStandardPaths::findExecutable("pg_dump").isEmpty()) {
        QSKIP("pg_dump is not installed");
    }
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, "SQL");
    cn->exec("insert into main(dwhzlh1, fh1, xm1) values('1栋', '01-01', '张三')");
    // pg_dump is a separate program and cannot use cn, so it needs a link file that leads to the
    // same server.
    folder.writeFile("dorn.udl", qgetenv("TESSALY_TEST_PG") + "\n");
    Dialogs::setNow(kMorning);

    DataBackup(*cn).btn_backupClick();

    const QString path = folder.file("back/2011.11.28_0905");
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Info),
             QStringList{"文件备份成功" + QDir::toNativeSeparators(path)});
    QCOMPARE(backFolder(), QStringList{"2011.11.28_0905"});
    QFile archive(path);
    QVERIFY(archive.open(QIODevice::ReadOnly));
    // The bytes that open an archive in pg_dump's custom format; a plain SQL script would start
    // differently.
    QCOMPARE(archive.read(5), QByteArray("PGDMP"));
    const QString restore = QStandardPaths::findExecutable("pg_restore");
    if (!restore.isEmpty()) {
        QProcess list;
        // Listing reads the archive's table of contents without a server, and a truncated or
        // broken one makes the tool exit with an error.
        list.start(restore, {"--list", path});
        QVERIFY(list.waitForFinished(-1));
        QCOMPARE(list.exitCode(), 0);
        QVERIFY(list.readAllStandardOutput().contains("TABLE DATA"));
    }
}

TESSALY_TEST_MAIN(tst_DataBackup)
#include "tst_databackup.moc"
