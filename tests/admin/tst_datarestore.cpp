/*
 * Exercises the replacement of the live database by a backup, for an encrypted SQLCipher file and
 * for PostgreSQL. Many cases start from a backup of 10 people and a live file of 15, so a row
 * count tells which content a connection or a new start of the program sees. The afterStep hook
 * lets a test throw or kill the process after a chosen step of a restore. Kills and rival copies
 * of the program run in forked children, which open their own connection after the fork and report
 * by signal, exit code or pipe.
 */
#include "Office.h"
#include "TestSupport.h"

#include "admin/DataBackup.h"
#include "admin/DataRestore.h"
#include "admin/Tfsz_restore.h"
#include "admin/Tfsz_sys.h"
#include "core/Errors.h"
#include "data/PgConnection.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"

#include <signal.h>
#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>

using namespace tessaly;

// Lets a Qt Test data column and QFETCH carry the enum inside a QVariant. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(tessaly::DataRestore::Step)

namespace {

// One hour later is 10:05:41, so a backup made then is named 2011.11.28_1005.
const QDateTime kMorning(QDate(2011, 11, 28), QTime(9, 5, 41));

// Every call starts again at number 0, so names repeat between calls; the tests rely on the number
// of rows, not on the names.
void addPeople(Connection& cn, int count) {
    Transaction tx(cn);
    for (int i = 0; i < count; ++i) {
        cn.exec("insert into main(dwhzlh1, fh1, xm1) values('1栋', '01-01', ?)",
                {QStringLiteral("居民%1").arg(i)});
    }
    tx.commit();
}

qint64 peopleIn(Connection& cn) {
    return cn.query("select count(*) from main").value(0, 0).toLongLong();
}

// Opens vemra.udl as the next start of the program would, whole or not at all.
qint64 peopleAtNextStart() {
    // Goes through the file's path and not an open connection, so it counts only what has been
    // committed to the file.
    return DataRestore::peopleIn(AppPath + "vemra.udl", test::testPassword());
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Matches only names with a dot after vemra.udl, so neither the database itself nor its -journal
// is listed. Hidden files are included.
QStringList leftBeside() {
    return QDir(AppPath).entryList({"vemra.udl.*"}, QDir::Files | QDir::Hidden);
}

// A database of 10 people backed up at 9:05, then 5 more people: the office as it is now.
struct BackedUpOffice {
    // Must stay the first member: it is built before cn creates a database in it, and it is
    // destroyed last, after the connection has closed.
    test::TempAppFolder folder;
    std::unique_ptr<Connection> cn = test::makeSqlCipherDatabase();
    QString backup;

    BackedUpOffice() {
        addPeople(*cn, 10);
        Dialogs::setNow(kMorning);
        backup = DataBackup(*cn).make();
        addPeople(*cn, 5);
        // An hour on, so that the backup made during a restore gets a name of its own and does not
        // replace the one from 9:05.
        Dialogs::setNow(kMorning.addSecs(3600));
    }
};

// An older backup, encrypted with the password the database had before it was changed.
QString backupWithPassword(const QString& password, int people) {
    // Dated a year earlier, so it sorts after the 2011 backup in a list that shows the newest
    // first.
    const QString path = AppPath + "back/2010.06.01_1200";
    auto cn = SqlCipherConnection::create(path, password);
    // The tables are the real ones, so the password is all that sets this file apart from an
    // ordinary backup.
    Schema::createTables(*cn);
    addPeople(*cn, people);
    return path;
}

// One end of a pipe between this test and a process it forks.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { QVERIFY(::pipe(fd) == 0); }
    ~Pipe() {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    // Only the arrival of the byte counts, not its value. The pipe keeps it until it is read, so
    // say may come before the other process calls hear.
    void say() const { QCOMPARE(::write(fd[1], "!", 1), 1); }
    // Blocks until the other side says something; false when it ended first.
    bool hear() const {
        char c = 0;
        return ::read(fd[0], &c, 1) == 1;
    }
};

qint64 peopleNamed(Connection& cn, const QString& name) {
    return cn.query("select count(*) from main where xm1=?", {name}).value(0, 0).toLongLong();
}

// Returns -1 if the wait failed or a signal ended the child, which no real exit code can equal, as
// those run from 0 to 255. The wait also removes the finished child, so this can be called only
// once for each.
int exitCodeOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A file system that kills this process at the n-th write to the file whose name ends with
// `suffix`, as a kill or a power cut in the middle of the engine writing it would.
namespace killing {

// SQLite allocates the memory for a file and knows it only as sqlite3_file*, so base has to be the
// first member for the casts to hold. The real file system's own structure lies directly behind
// this one, in the same allocation.
struct File {
    sqlite3_file base;
    // Points into that same allocation and so needs no freeing of its own.
    sqlite3_file* real;
    // Decided once, when the file is opened; writes to other files do not use up the count.
    bool counted;
};

sqlite3_vfs* g_real = nullptr;
// SQLite keeps pointers to this and to g_methods, not copies, so both must outlive every
// connection that uses them.
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
// Compared with the end of the name: "vemra.udl" does not match "vemra.udl-journal", so the
// database and its journal can be counted apart.
QByteArray g_suffix;
// Shared by all counted files. Starting at 40, it reaches zero at the 40th write.
int g_writesLeft = 0;

// Valid only for files that went through open below, which fills in the pointer.
sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

// Closes the real file alone; the memory of both structures belongs to SQLite.
int close(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
// Like the other wrappers apart from write, this only passes the call on. It hands over the real
// file because those methods expect their own structure, not File.
int read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xRead(real(f), b, n, o);
}
// The kill comes before the data is passed on, so with n = 40 the file has received 39 writes and
// never the 40th. SIGKILL cannot be caught, so no destructor or rollback gets to run. The && keeps
// the counter still for files that are not counted.
int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (reinterpret_cast<File*>(f)->counted && --g_writesLeft == 0) {
        ::kill(::getpid(), SIGKILL);
    }
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int truncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int sync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int lock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int unlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int checkReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int sectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int deviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // The first address after File, for which install reserves the room.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // SQLite passes a null name for some temporary files, so that is tested before the comparison.
    file->counted = name && QByteArray(name).endsWith(g_suffix);
    // The real file system gets its own object as the first argument, not the copy that SQLite
    // called with.
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    // SQLite calls xClose after a failed open if pMethods is set. Keeping it null when the real
    // open left it null prevents a close on a file that never existed.
    f->pMethods = file->real->pMethods ? &g_methods : nullptr;
    return rc;
}

// Becomes the default file system of this process.
void install(const QByteArray& suffix, int nthWrite) {
    // Must come before the registration at the end; afterwards the default would be this very file
    // system, and open would call itself without end.
    g_real = sqlite3_vfs_find(nullptr);
    // Copying everything leaves deleting, path handling and the other functions as they were, so
    // only the name, the size and open need replacing.
    g_vfs = *g_real;
    g_vfs.zName = "killing";
    // SQLite allocates this many bytes for each file: the wrapper and the real structure behind
    // it.
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.xOpen = open;
    // Version 1: no shared memory, which the journal the database uses does not need.
    g_methods = {1,
                 close,
                 read,
                 write,
                 truncate,
                 sync,
                 fileSize,
                 lock,
                 unlock,
                 checkReservedLock,
                 fileControl,
                 sectorSize,
                 deviceCharacteristics,
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr};
    g_suffix = suffix;
    g_writesLeft = nthWrite;
    // The 1 makes it the default for connections opened from now on, so install has to run before
    // the database is opened. The tests call it only in a forked child, and the test process keeps
    // its normal file system.
    sqlite3_vfs_register(&g_vfs, 1);
}

}  // namespace killing

}  // namespace

// Because a class with Q_OBJECT is defined here in a .cpp file, the generated .moc file has to be
// included after it, at the end.
class tst_DataRestore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    void restoreKeepsTheDatabaseAsItWas();
    void unusableBackupChangesNothing_data();
    void unusableBackupChangesNothing();
    void backupUnderAnEarlierPasswordIsRekeyed();
    void backupOfThisMinuteIsNotLost();
    void killedAtAnyStep_data();
    void killedAtAnyStep();
    void failingAtAnyStep_data();
    void failingAtAnyStep();
    void killedWhileWritingTheDatabase_data();
    void killedWhileWritingTheDatabase();
    void otherCopiesWriteIntoTheRestoredDatabase_data();
    void otherCopiesWriteIntoTheRestoredDatabase();
    void restoreWaitsForAnotherCopysWrite();
    void busyDatabaseIsLeftAsItWas_data();
    void busyDatabaseIsLeftAsItWas();
    void contentUnderAnotherKeyIsRefused();
    void damagedDatabaseIsKeptAsAPlainCopy();
    void windowListsAndRestores();
    void windowAsksForTheBackupsOwnPassword();
    void mainWindowShowsTheRestoredDatabase();
    void serverRestoresAnArchive();
};

void tst_DataRestore::restoreKeepsTheDatabaseAsItWas() {
    BackedUpOffice office;

    // The returned path is that of the backup made from the 15 people who were there before the
    // restore.
    const QString kept = DataRestore(*office.cn).restore(office.backup);

    // The same connection reads the restored database; the earlier one is kept whole.
    QCOMPARE(peopleIn(*office.cn), 10);
    QCOMPARE(peopleAtNextStart(), 10);
    QCOMPARE(kept, AppPath + "back/2011.11.28_1005");
    QCOMPARE(DataRestore::peopleIn(kept, test::testPassword()), 15);
    // The restore's working files next to the database are gone as well.
    QCOMPARE(leftBeside(), QStringList());
    // The restored database is written to as usual.
    addPeople(*office.cn, 1);
    QCOMPARE(peopleAtNextStart(), 11);
}

void tst_DataRestore::unusableBackupChangesNothing_data() {
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("reason");
    // An empty reason matches any message, so this row checks only the common opening and that
    // nothing changed.
    QTest::newRow("damaged page") << "damaged"
                                  << "";
    QTest::newRow("not a database") << "text"
                                    << "密码不对";
    QTest::newRow("another program's database") << "foreign"
                                                << "main 和 dwb";
    QTest::newRow("another password, none given") << "password"
                                                  << "密码不对";
    QTest::newRow("missing") << "missing"
                             << "无法读取文件";
}

void tst_DataRestore::unusableBackupChangesNothing() {
    QFETCH(QString, problem);
    QFETCH(QString, reason);
    BackedUpOffice office;
    QString path = office.backup;
    if (problem == "damaged") {
        addPeople(*office.cn, 2000);  // pages enough to damage one in the middle
        // This backup contains the extra rows and is the one damaged. The live database then holds
        // 15 + 2000 = 2015 people, the number expected at the end.
        path = DataBackup(*office.cn).make();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        f.write(QByteArray(4096, '\x5a'));
        f.close();
    } else if (problem == "text") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("kein Datenbank, только текст");
    } else if (problem == "foreign") {
        // The old file is removed first so that create starts from nothing and the readable
        // database has neither of the expected tables.
        QFile::remove(path);
        auto other = SqlCipherConnection::create(path, test::testPassword());
        other->exec("create table notes(x text)");
    } else if (problem == "password") {
        path = backupWithPassword("an earlier password", 3);
    } else {
        // Names a file that does not exist; the real backup stays untouched.
        path += ".gone";
    }
    // Taken after the preparations above, so any difference found later comes from the restore.
    const QByteArray before = bytesOf(AppPath + "vemra.udl");
    const QStringList backFolder = QDir(AppPath + "back").entryList(QDir::Files);

    try {
        DataRestore(*office.cn).restore(path);
        QFAIL("restored from an unusable backup");
    } catch (const AppError& e) {
        QVERIFY2(e.message().startsWith("数据恢复失败，当前数据库没有改动。"),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }

    QCOMPARE(bytesOf(AppPath + "vemra.udl"), before);
    QCOMPARE(peopleIn(*office.cn), problem == "damaged" ? 2015 : 15);
    // An unusable backup must be noticed before the current database is backed up, or a new file
    // would appear here.
    QCOMPARE(QDir(AppPath + "back").entryList(QDir::Files), backFolder);
    QCOMPARE(leftBeside(), QStringList());
}

// After the restore, the content must open with the program's present password and no longer with
// the one the backup was made under.
void tst_DataRestore::backupUnderAnEarlierPasswordIsRekeyed() {
    BackedUpOffice office;
    const QString old = backupWithPassword("the password before", 3);

    DataRestore(*office.cn).restore(old, "the password before");

    QCOMPARE(peopleIn(*office.cn), 3);
    QCOMPARE(peopleAtNextStart(), 3);
    QVERIFY_THROWS_EXCEPTION(
        AppError, SqlCipherConnection::open(AppPath + "vemra.udl", "the password before"));
    // The backup itself stays as it was made.
    QCOMPARE(DataRestore::peopleIn(old, "the password before"), 3);
}

void tst_DataRestore::backupOfThisMinuteIsNotLost() {
    BackedUpOffice office;
    // The backup of the current database takes the chosen backup's own name.
    Dialogs::setNow(kMorning);

    // The backup of the 15 people is also called 2011.11.28_0905 and overwrites the file being
    // restored. The 10 people can come back only if that file's content was copied beforehand.
    const QString kept = DataRestore(*office.cn).restore(office.backup);

    QCOMPARE(kept, office.backup);
    QCOMPARE(peopleIn(*office.cn), 10);
    QCOMPARE(DataRestore::peopleIn(kept, test::testPassword()), 15);
}

// The second column is what the next start must find: the 15 current people after every step up to
// the backup, and the 3 from the older backup once the content has been replaced.
void tst_DataRestore::killedAtAnyStep_data() {
    QTest::addColumn<DataRestore::Step>("step");
    QTest::addColumn<int>("people");
    QTest::newRow("copied") << DataRestore::Step::Copied << 15;
    QTest::newRow("checked") << DataRestore::Step::Checked << 15;
    QTest::newRow("re-keyed") << DataRestore::Step::Rekeyed << 15;
    QTest::newRow("current backed up") << DataRestore::Step::BackedUp << 15;
    QTest::newRow("replaced") << DataRestore::Step::Replaced << 3;
}

void tst_DataRestore::killedAtAnyStep() {
    QFETCH(DataRestore::Step, step);
    QFETCH(int, people);
    BackedUpOffice office;
    const QString old = backupWithPassword("the password before", 3);
    // Closed before the fork, because an SQLite connection must not be carried into a child
    // process.
    office.cn.reset();

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The restore of a program that is killed at this step.
        auto cn = SqlCipherConnection::open(AppPath + "vemra.udl", test::testPassword());
        DataRestore restore(*cn);
        // The hook is called after each step with that step's name, and the chosen one kills the
        // child on the spot.
        restore.afterStep = [step](DataRestore::Step s) {
            if (s == step) {
                ::kill(::getpid(), SIGKILL);
            }
        };
        // If the kill did not happen, the child leaves with code 3 and the signal check in the
        // parent fails. _exit skips destructors, so the child does not delete the temporary folder
        // that the parent still uses.
        try {
            restore.restore(old, "the password before");
        } catch (...) {
        }
        ::_exit(3);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGKILL);

    QCOMPARE(peopleAtNextStart(), people);
    // The next restore clears what the killed one left, once it is old enough.
    for (const QString& part : leftBeside()) {
        QFile f(AppPath + part);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // A recent part could belong to a restore still running in another copy of the program, so
        // parts are dated back by two minutes to count as abandoned.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-120),
                      QFileDevice::FileModificationTime);
    }
    auto cn = SqlCipherConnection::open(AppPath + "vemra.udl", test::testPassword());
    DataRestore(*cn).restore(office.backup);
    QCOMPARE(peopleIn(*cn), 10);
    QCOMPARE(leftBeside(), QStringList());
}

// A failure must leave the same content as a kill at the same step, so the rows are shared.
void tst_DataRestore::failingAtAnyStep_data() {
    killedAtAnyStep_data();
}

void tst_DataRestore::failingAtAnyStep() {
    QFETCH(DataRestore::Step, step);
    QFETCH(int, people);
    BackedUpOffice office;
    const QString old = backupWithPassword("the password before", 3);
    DataRestore restore(*office.cn);
    restore.afterStep = [step](DataRestore::Step s) {
        if (s == step) {
            // Thrown from the hook, this passes through restore just as an error of the step
            // itself would.
            throw AppError("磁盘出错");
        }
    };

    QVERIFY_THROWS_EXCEPTION(AppError, restore.restore(old, "the password before"));

    QCOMPARE(peopleAtNextStart(), people);
    // Tells the caller whether the content has already changed despite the exception, which is so
    // only in the row with 3 people.
    QCOMPARE(restore.replaced(), people == 3);
    if (people == 15) {
        QCOMPARE(peopleIn(*office.cn), 15);
    }
    // Unlike a kill, an exception leaves the restore able to tidy up, so nothing may wait for a
    // later run.
    QCOMPARE(leftBeside(), QStringList());
}

void tst_DataRestore::killedWhileWritingTheDatabase_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("nthWrite");
    // SQLite writes old pages to the journal before it changes the database, so a kill here finds
    // the database still untouched.
    QTest::newRow("first write to the journal") << QByteArray("vemra.udl-journal") << 1;
    QTest::newRow("first page into the database") << QByteArray("vemra.udl") << 1;
    // Here 39 writes have reached the database, which is then a mixture of old and new pages that
    // only the journal can undo.
    QTest::newRow("pages into the database") << QByteArray("vemra.udl") << 40;
}

void tst_DataRestore::killedWhileWritingTheDatabase() {
    QFETCH(QByteArray, file);
    QFETCH(int, nthWrite);
    // Backup and database of some pages, so that the restore is many writes.
    test::TempAppFolder folder;
    QString backup;
    {
        // Closed at the end of the block, so no connection is open at the fork.
        auto cn = test::makeSqlCipherDatabase();
        addPeople(*cn, 3000);
        Dialogs::setNow(kMorning);
        backup = DataBackup(*cn).make();
        addPeople(*cn, 5);
        Dialogs::setNow(kMorning.addSecs(3600));
    }

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Has to precede the open, since a connection keeps the file system it was opened with.
        killing::install(file, nthWrite);
        auto cn = SqlCipherConnection::open(AppPath + "vemra.udl", test::testPassword());
        try {
            DataRestore(*cn).restore(backup);
        } catch (...) {
        }
        ::_exit(3);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status), "the restore ended before the write it was to be killed at");

    // The journal puts the database back as it was, and the program writes to it as before.
    QCOMPARE(peopleAtNextStart(), 3005);
    auto cn = SqlCipherConnection::open(AppPath + "vemra.udl", test::testPassword());
    addPeople(*cn, 1);
    QCOMPARE(peopleAtNextStart(), 3006);
}

void tst_DataRestore::otherCopiesWriteIntoTheRestoredDatabase_data() {
    QTest::addColumn<bool>("otherProcess");
    QTest::newRow("another connection of this program") << false;
    QTest::newRow("another running copy of the program") << true;
}

void tst_DataRestore::otherCopiesWriteIntoTheRestoredDatabase() {
    QFETCH(bool, otherProcess);
    BackedUpOffice office;
    const QString name = QStringLiteral("第二工作站录入");
    if (!otherProcess) {
        // Opened, and read from, before the restore, so it may hold old pages in its cache. It has
        // to notice the change and read the new content without being reopened.
        auto other = SqlCipherConnection::open(AppPath + "vemra.udl", test::testPassword());
        QCOMPARE(peopleIn(*other), 15);

        DataRestore(*office.cn).restore(office.backup);

        QCOMPARE(peopleIn(*other), 10);
        other->exec("insert into main(dwhzlh1, fh1, xm1) values('1栋', '01-01', ?)", {name});
    } else {
        // One pipe for each direction; with a single one, a process could read back the byte it
        // had just written.
        Pipe ready;
        Pipe go;
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // 0: saw the restored database and wrote into it; 1: a write failed; 2: saw
            // something else.
            try {
                auto other = SqlCipherConnection::open(AppPath + "vemra.udl", test::testPassword());
                // The first read happens before the restore, so the second one below shows whether
                // a connection already in use follows the change.
                const qint64 before = peopleIn(*other);
                ready.say();
                go.hear();
                if (before != 15 || peopleIn(*other) != 10) {
                    ::_exit(2);
                }
                other->exec("insert into main(dwhzlh1, fh1, xm1) values('1栋', '01-01', ?)",
                            {name});
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        // Waits until the child has seen the old content; otherwise the restore could finish
        // before the child's first read.
        QVERIFY(ready.hear());

        DataRestore(*office.cn).restore(office.backup);

        go.say();
        QCOMPARE(exitCodeOf(child), 0);
    }

    // The other copy's write is in the database the program and its next start read.
    QCOMPARE(peopleIn(*office.cn), 11);
    QCOMPARE(peopleNamed(*office.cn, name), 1);
    QCOMPARE(peopleAtNextStart(), 11);
    auto fresh = SqlCipherConnection::open(AppPath + "vemra.udl", test::testPassword());
    QCOMPARE(peopleNamed(*fresh, name), 1);
}

void tst_DataRestore::restoreWaitsForAnotherCopysWrite() {
    BackedUpOffice office;
    Pipe ready;
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // A write that takes a while, already under way when the restore starts.
        try {
            auto other = SqlCipherConnection::open(AppPath + "vemra.udl", test::testPassword());
            other->begin();
            // The insert takes the write lock, and ready is signalled only afterwards, so the
            // restore starts while the database is certainly locked. The second of sleep is
            // shorter than the restore's patience.
            other->exec("insert into main(dwhzlh1, fh1, xm1) values('1栋', '01-01', '慢的写入')");
            ready.say();
            ::usleep(1000 * 1000);
            other->commit();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    QVERIFY(ready.hear());

    DataRestore(*office.cn).restore(office.backup);

    QCOMPARE(exitCodeOf(child), 0);
    // The write finished first and is kept in the backup of the database as it was.
    QCOMPARE(peopleAtNextStart(), 10);
    // The 15 people and the one committed while the restore waited.
    QCOMPARE(DataRestore::peopleIn(AppPath + "back/2011.11.28_1005", test::testPassword()), 16);
}

void tst_DataRestore::busyDatabaseIsLeftAsItWas_data() {
    QTest::addColumn<bool>("writing");
    QTest::newRow("another copy writing") << true;
    QTest::newRow("another copy reading") << false;
}

void tst_DataRestore::busyDatabaseIsLeftAsItWas() {
    QFETCH(bool, writing);
    BackedUpOffice office;
    // Another copy of the program holds its transaction open for longer than the restore waits.
    auto other = SqlCipherConnection::open(AppPath + "vemra.udl", test::testPassword());
    // A plain begin takes no lock yet; the first statement after it does, and which statement runs
    // decides the kind of lock.
    other->exec("begin");
    if (writing) {
        other->exec("insert into main(dwhzlh1, fh1, xm1) values('1栋', '01-01', '未提交')");
    } else {
        // More than a check: this read takes the shared lock, which stays until the commit below
        // and blocks the restore.
        QCOMPARE(peopleIn(*other), 15);
    }

    DataRestore restore(*office.cn);
    try {
        restore.restore(office.backup);
        QFAIL("restored while another copy held the database");
    } catch (const AppError& e) {
        QVERIFY2(e.message().startsWith("数据恢复失败，当前数据库没有改动。\n"
                                        "数据库正被其他工作站使用"),
                 qPrintable(e.message()));
    }
    QVERIFY(!restore.replaced());
    QCOMPARE(leftBeside(), QStringList());

    // The other copy's work is kept, on the database it began with.
    QCOMPARE(peopleIn(*other), writing ? 16 : 15);
    other->exec("commit");
    // After the commit the program's own connection agrees, so the refused restore has neither
    // lost the row nor kept a lock.
    QCOMPARE(peopleIn(*office.cn), writing ? 16 : 15);
    QCOMPARE(peopleAtNextStart(), writing ? 16 : 15);
}

void tst_DataRestore::contentUnderAnotherKeyIsRefused() {
    BackedUpOffice office;
    const QString old = backupWithPassword("the password before", 3);
    auto* live = office.cn->encryptedFile();

    // Calls the replacement directly, without the re-keying that restore does first. Pages
    // encrypted under another key would be unreadable to the live connection, so they must be
    // refused before any is written.
    QVERIFY_THROWS_EXCEPTION(AppError, live->replaceContentFrom(old));

    QCOMPARE(peopleIn(*office.cn), 15);
    QCOMPARE(peopleAtNextStart(), 15);
}

void tst_DataRestore::damagedDatabaseIsKeptAsAPlainCopy() {
    BackedUpOffice office;
    office.cn->exec("drop table dwb");  // no longer a database the backup takes
    // Read after the table is dropped, so it is the exact state that the plain copy has to
    // preserve.
    const QByteArray before = bytesOf(AppPath + "vemra.udl");

    // By default a current database that cannot be backed up stops the restore. The separate
    // exception type lets a caller tell this case from an unusable backup.
    QVERIFY_THROWS_EXCEPTION(DataRestore::BackupFailed,
                             DataRestore(*office.cn).restore(office.backup));
    QCOMPARE(bytesOf(AppPath + "vemra.udl"), before);

    // The true allows the restore to go on with a byte-for-byte copy in place of a checked backup;
    // the empty braces give no separate password.
    const QString kept = DataRestore(*office.cn).restore(office.backup, {}, true);
    QVERIFY2(QFileInfo(kept).fileName().startsWith("2011.11.28_1005_恢复前"), qPrintable(kept));
    QCOMPARE(bytesOf(kept), before);
    // The mask 0x0077 selects the rights of the group and of others in Qt's flags. None may be
    // set, so the copy is open to its owner alone.
    QCOMPARE(QFile::permissions(kept) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(peopleIn(*office.cn), 10);
}

void tst_DataRestore::windowListsAndRestores() {
    BackedUpOffice office;
    backupWithPassword("the password before", 3);
    // An unfinished part must not be offered for restoring, so the list below has two entries
    // although the folder holds three files.
    QFile::copy(office.backup, AppPath + "back/notes.txt.part");

    Tfsz_restore window(*office.cn);
    QCOMPARE(window.lst_back->topLevelItemCount(), 2);
    const QTreeWidgetItem* newest = window.lst_back->topLevelItem(0);
    QCOMPARE(newest->text(0), "2011.11.28_0905");
    QCOMPARE(newest->text(1), "2011-11-28 09:05");
    QCOMPARE(newest->text(2), "10");
    // The older backup does not open with the present password, so the list cannot show how many
    // people it has.
    QCOMPARE(window.lst_back->topLevelItem(1)->text(2), "需要密码");

    // Cancel first: nothing happens.
    Dialogs::setNextAnswer(false);
    // The test selects no row itself, so the window must have chosen one; the question checked
    // below shows that it was the newest.
    window.btnRestore->click();
    QCOMPARE(peopleIn(*office.cn), 15);
    QVERIFY(!window.restored());

    Dialogs::setNextAnswer(true);
    window.btnRestore->click();
    QCOMPARE(peopleIn(*office.cn), 10);
    QVERIFY(window.restored());
    const QStringList asked = Dialogs::texts(Dialogs::Kind::Confirm);
    // Both clicks asked, the cancelled one included, so index 1 is the question that was accepted.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1],
             "确认要用备份“2011.11.28_0905”（2011-11-28 09:05，10 人）恢复数据库吗？\n"
             "恢复以前，现在的数据库会先备份到 back 文件夹。");
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Info),
             QStringList{"数据恢复完成。恢复以前的数据库保存在" +
                         QDir::toNativeSeparators(AppPath + "back/2011.11.28_1005")});
    // The list shows the new backup of the replaced database.
    QCOMPARE(window.lst_back->topLevelItem(0)->text(0), "2011.11.28_1005");
    QCOMPARE(window.lst_back->topLevelItem(0)->text(2), "15");
}

void tst_DataRestore::windowAsksForTheBackupsOwnPassword() {
    BackedUpOffice office;
    backupWithPassword("the password before", 3);
    Tfsz_restore window(*office.cn);
    // Row 1 is the older backup, the one that needs its own password.
    window.lst_back->setCurrentItem(window.lst_back->topLevelItem(1));

    // A wrong password first: said so, nothing changes.
    Dialogs::setNextModal([](QDialog* prompt) {
        auto* edit = prompt->findChild<QLineEdit*>("edt_password");
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        edit->setText("a wrong one");
        prompt->findChild<QPushButton*>("btnOk")->click();
    });
    window.btnRestore->click();
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Error).size(), 1);
    QVERIFY(!Dialogs::texts(Dialogs::Kind::Error)[0].contains("a wrong one"));
    // A wrong password ends the attempt before the question whether to restore is put.
    QVERIFY(Dialogs::texts(Dialogs::Kind::Confirm).isEmpty());
    QCOMPARE(peopleIn(*office.cn), 15);

    Dialogs::setNextModal([](QDialog* prompt) {
        prompt->findChild<QLineEdit*>("edt_password")->setText("the password before");
        prompt->findChild<QPushButton*>("btnOk")->click();
    });
    Dialogs::setNextAnswer(true);
    window.btnRestore->click();
    QCOMPARE(peopleIn(*office.cn), 3);
    QCOMPARE(peopleAtNextStart(), 3);
    // Goes through all recorded dialogs, not just errors, so the password may not appear in a
    // question or a success message either.
    for (const Dialogs::Record& r : Dialogs::records()) {
        QVERIFY2(!r.text.contains("the password before"), qPrintable(r.text));
    }
}

void tst_DataRestore::mainWindowShowsTheRestoredDatabase() {
    test::Office office;
    office.picture("image/main.jpg", QSize(800, 600));
    office.area("春晖苑", 100, 100);
    Dialogs::setNow(kMorning);
    // Made between the two areas, so the backup knows only the first one.
    DataBackup(*office.dm->cn).make();
    office.area("后来的小区", 300, 200);
    office.show();
    QCOMPARE(office.markers(office.mapCanvas()).size(), 2);
    Dialogs::setNow(kMorning.addSecs(3600));

    // Two windows open one inside the other, so the handler for the inner one is set from within
    // the outer one, just before the click that opens it. Each handler closes its window, or the
    // click that opened it would never return.
    Dialogs::setNextModal([](QDialog* settings) {
        Dialogs::setNextModal([](QDialog* restore) {
            Dialogs::setNextAnswer(true);
            QTest::mouseClick(restore->findChild<QPushButton*>("btnRestore"), Qt::LeftButton);
            restore->close();
        });
        QTest::mouseClick(settings->findChild<QPushButton*>("btn_restore"), Qt::LeftButton);
        settings->close();
    });
    // Despite its name, this button opens the settings window, and the whole restore happens
    // before the click returns.
    office.window().btn_clear->click();

    QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Modal), (QStringList{"系统设置", "数据恢复"}));
    // Fetched again from the map: the marker of the area added after the backup has to be gone
    // without a restart.
    const QList<Marker*> markers = office.markers(office.mapCanvas());
    QCOMPARE(markers.size(), 1);
    QCOMPARE(markers[0]->hint(), "春晖苑");
    QCOMPARE(office.column("select acaption from dwb"), QStringList{"春晖苑"});
}

// pg_dump and pg_restore work on a whole database: this test has one of its own.
void tst_DataRestore::serverRestoresAnArchive() {
    // Making the archive takes pg_dump and putting it back takes pg_restore, so the test is
    // skipped unless both are found.
    for (const char* tool : {"pg_dump", "pg_restore"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            QSKIP("the PostgreSQL client programs are not installed");
        }
    }
    const QString base = qEnvironmentVariable("TESSALY_TEST_PG");
    if (base.isEmpty()) {
        QSKIP("PostgreSQL tests skipped: TESSALY_TEST_PG is not set");
    }
    test::TempAppFolder folder;
    auto admin = PgConnection::open(base);
    // The process number and a random number keep simultaneous runs on one server apart. Letters,
    // digits and underscores need no quoting in the statements below.
    const QString name = QStringLiteral("tessaly_restore_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate());
    admin->exec("create database " + name);
    // If base already names a database, libpq takes the later dbname.
    const QString conninfo = base + " dbname=" + name;
    // The client programs make their own connection and need a link file that leads to the new
    // database, not the one in base.
    folder.writeFile("dorn.udl", conninfo.toUtf8() + "\n");
    {
        auto cn = PgConnection::open(conninfo);
        Schema::createTables(*cn);
        addPeople(*cn, 10);
        Dialogs::setNow(kMorning);
        const QString archive = DataBackup(*cn).make();
        addPeople(*cn, 5);
        Dialogs::setNow(kMorning.addSecs(3600));
        folder.writeFile("back/notes.txt", "not an archive");

        const QList<DataRestore::Backup> listed = DataRestore(*cn).list();
        QCOMPARE(listed.size(), 2);
        for (const DataRestore::Backup& b : listed) {
            // A file that is no archive is still listed, with -1 in place of a number of people.
            QCOMPARE(b.people, b.name == "notes.txt" ? -1 : 10);
        }

        try {
            DataRestore(*cn).restore(AppPath + "back/notes.txt");
            QFAIL("restored from a text file");
        } catch (const AppError& e) {
            QVERIFY2(e.message().startsWith("数据恢复失败，当前数据库没有改动。"),
                     qPrintable(e.message()));
        }
        // The text file was refused before anything was dropped or replaced on the server.
        QCOMPARE(peopleIn(*cn), 15);

        const QString kept = DataRestore(*cn).restore(archive);

        QCOMPARE(peopleIn(*cn), 10);
        QCOMPARE(PgConnection::archivePeople(kept), 15);
        // The key sequence came back with the rows.
        QCOMPARE(cn->insert("insert into main(dwhzlh1, xm1) values('1栋', '新人')", {}), 11);
        for (const Dialogs::Record& r : Dialogs::records()) {
            // The connection string may contain a password, so no dialog may show it.
            QVERIFY(!r.text.contains(conninfo));
        }
    }
    // Runs on the admin connection, because PostgreSQL cannot drop the database a session is
    // connected to; force ends sessions that are still open there.
    admin->exec("drop database " + name + " with (force)");
}

TESSALY_TEST_MAIN(tst_DataRestore)
#include "tst_datarestore.moc"
