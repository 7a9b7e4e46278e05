/*
 * Starts the built program as a child process with command-line options and checks its exit code,
 * its output and what it leaves in the folder or on the server. Runs go through runProgram and
 * share one configuration folder, m_config, so they stay apart from the user's own settings. The
 * two server tests first link their folders to a fresh PostgreSQL schema through linkedServer and
 * skip when there is none. The resulting files and tables are then read directly in the test
 * process, and the round trip ends by opening the main window on the copied file.
 */
#include "TestSupport.h"

#include "Office.h"
#include "core/AppSettings.h"
#include "data/DatabaseCopy.h"
#include "data/SqlCipherConnection.h"
#include "people/RegisterPage.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tessaly;

namespace {

struct Run {
    // Stays -1 when the program crashed, so such a run cannot pass for success (0) or a plain
    // refusal (1).
    int exitCode = -1;
    QString output;
};

// Runs the program as a script would, with a user configuration of its own.
Run runProgram(const QStringList& arguments, const QString& configHome,
               const QByteArray& input = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A password or home folder set in the shell that runs the tests would otherwise reach the
    // program and could override what the test has put in its folder.
    env.remove("TESSALY_DB_PASSWORD");
    env.remove("TESSALY_HOME");
    env.insert("XDG_CONFIG_HOME", configHome);
    // The offscreen platform lets Qt start on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    // Messages on standard output and standard error land in one text, so a test need not know
    // which of the two carries the message it looks for.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TESSALY_EXECUTABLE), arguments);
    p.write(input);
    // Closing the channel gives the program end of input after the given bytes. Without it a
    // program that asks for input would wait, and the wait below has no time limit.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    Run run;
    // QProcess::exitCode() has a meaning only after a normal exit.
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.output = QString::fromLocal8Bit(p.readAll());
    return run;
}

// Creates missing parent folders and replaces an existing file. A failed QVERIFY marks the test as
// failed but returns from this helper, not from its caller.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Compares the 16-byte header of an unencrypted SQLite file: 15 characters and a closing zero
// byte, hence the explicit length. A file that cannot be opened also gives false, so callers must
// check by other means that it exists.
bool isPlainSqlite(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// The server of a fresh test schema named by the folder's dorn.udl, or null (skip).
std::unique_ptr<Connection> linkedServer(const QStringList& folders, QString* skip) {
    auto server = test::makePostgresDatabase(skip);
    if (server) {
        for (const QString& folder : folders) {
            // linkStartupTo takes no folder, so the app path has to be moved to the folder first.
            setupAppPath(folder);
            test::linkStartupTo("SQL", *server);
        }
    }
    return server;
}

// For folders in which no password was configured: the demo made there is encrypted with the
// shipped password.
std::unique_ptr<Connection> openDemoFile(const QString& folder) {
    return SqlCipherConnection::open(folder + "/vemra.udl", AppSettings::shippedPassword());
}

}  // namespace

class tst_CommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newDatabaseAndDemoUseTheWholePassword_data();
    void newDatabaseAndDemoUseTheWholePassword();
    void stalePartsGoAtStartUp();
    void demoTravelsToTheServerAndBack();
    void demoOfKindSqlFillsTheServer();

private:
    QTemporaryDir m_config;
};

void tst_CommandLine::newDatabaseAndDemoUseTheWholePassword_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("password");
    // Gives six rows, two options by three passwords. In ini files a comma can split a value into
    // a list and a semicolon can start a comment, so these are the places where a password might
    // get cut.
    for (const char* how : {"--new-database", "--make-demo"}) {
        QTest::addRow("%s comma", how) << how << "Secret,Pass1";
        QTest::addRow("%s semicolon", how) << how << "Se;cret";
        QTest::addRow("%s empty", how) << how << "";
    }
}

void tst_CommandLine::newDatabaseAndDemoUseTheWholePassword() {
    QFETCH(QString, how);
    QFETCH(QString, password);
    QTemporaryDir dir;
    const QString home = dir.filePath("office");
    writeFile(home + "/tessaly.ini", "[database]\nkind=MDB\npassword=" + password.toUtf8() + "\n");
    // --make-demo takes the target folder as its own argument, while --new-database works on the
    // folder given by --home.
    const QStringList args = how == QLatin1String("--make-demo") ? QStringList{how, home}
                                                                 : QStringList{"--home", home, how};

    const Run run = runProgram(args, m_config.path());

    const QString db = home + "/vemra.udl";
    // The refusal has to come before anything is written. That includes the picture and
    // inittree.ini, which the demo writes ahead of the database.
    if (password.isEmpty()) {
        QVERIFY2(run.exitCode != 0, qPrintable(run.output));
        QVERIFY2(run.output.contains("数据库密码为空"), qPrintable(run.output));
        QVERIFY(!QFile::exists(db));
        QVERIFY(!QFile::exists(db + ".part"));
        QVERIFY(!QFile::exists(home + "/inittree.ini"));
        QVERIFY(!QFile::exists(home + "/image/main.jpg"));
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY(!isPlainSqlite(db));
    QVERIFY(SqlCipherConnection::open(db, password)->tableExists("main"));
    bool cut = false;
    try {
        // Takes the text before the first separator: "Secret,Pass1" gives "Secret" and "Se;cret"
        // gives "Se". Opening with that part must throw, which sets cut.
        SqlCipherConnection::open(db, password.section(QRegularExpression("[,;]"), 0, 0));
    } catch (const std::exception&) {
        cut = true;
    }
    QVERIFY2(cut, "the file must not open with the password cut at its comma or semicolon");
}

void tst_CommandLine::stalePartsGoAtStartUp() {
    QTemporaryDir dir;
    const QString part = dir.filePath("back/2026.01.01_0101.Ab12Cd.part");
    // What a killed restore or copy from the server left beside the database.
    const QString copy = dir.filePath("vemra.udl.0a1b2c3d.part");
    writeFile(part, QByteArray(2048, 'x'));
    writeFile(part + "-journal", QByteArray(512, 'j'));
    writeFile(copy, QByteArray(2048, 'x'));
    writeFile(copy + "-journal", QByteArray(512, 'j'));
    for (const QString& f : {part, part + "-journal", copy, copy + "-journal"}) {
        QFile file(f);
        // setFileTime needs an open file. ReadWrite keeps the content, where WriteOnly would
        // truncate it. The time of yesterday makes the files leftovers of an earlier run.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                 QFileDevice::FileModificationTime));
    }
    writeFile(dir.filePath("back/2026.01.01_0101"), "a finished backup");

    const Run run = runProgram({"--home", dir.path(), "--new-database"}, m_config.path());

    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // Comparing the whole listing checks two things at once: the partial files and their journals
    // are gone, and the finished backup is still there.
    QCOMPARE(QDir(dir.filePath("back")).entryList(QDir::Files), QStringList{"2026.01.01_0101"});
    QCOMPARE(QDir(dir.path()).entryList({"vemra.udl*"}, QDir::Files), QStringList{"vemra.udl"});
}

void tst_CommandLine::demoTravelsToTheServerAndBack() {
    QTemporaryDir dir;
    const QString office = dir.filePath("office");
    const QString laptop = dir.filePath("laptop");
    // The demo run creates the office folder, but nothing creates the laptop's, and linkStartupTo
    // needs both.
    QVERIFY(QDir().mkpath(laptop));
    const Run demo = runProgram({"--make-demo", office}, m_config.path());
    QVERIFY2(demo.exitCode == 0, qPrintable(demo.output));
    QString skip;
    auto server = linkedServer({office, laptop}, &skip);
    if (!server) {
        QSKIP(qPrintable(skip));
    }

    const Run up = runProgram({"--home", office, "--copy-to-server"}, m_config.path());
    QVERIFY2(up.exitCode == 0, qPrintable(up.output));
    QVERIFY2(up.output.contains("kind=SQL"), qPrintable(up.output));
    // Once there, a second copy is refused and changes nothing.
    const Run again = runProgram({"--home", office, "--copy-to-server"}, m_config.path());
    // Exactly 1, not just any failure: a crash would give -1.
    QVERIFY2(again.exitCode == 1, qPrintable(again.output));
    QVERIFY2(again.output.contains("已经有人员"), qPrintable(again.output));
    const Run down = runProgram({"--home", laptop, "--copy-from-server"}, m_config.path());
    QVERIFY2(down.exitCode == 0, qPrintable(down.output));

    auto original = openDemoFile(office);
    auto copy = openDemoFile(laptop);
    const QStringList tables = DatabaseCopy::dataTables(*original);
    QCOMPARE(DatabaseCopy::dataTables(*copy), tables);
    // The loop below compares just the tables in this list, so a list without main_log would let
    // its loss go unnoticed.
    QVERIFY(tables.contains("main_log"));
    for (const QString& table : tables) {
        const QStringList rows = test::tableRows(*original, table);
        // The server is compared as well as the laptop's file, which tells a loss on the way up
        // from one on the way down.
        QCOMPARE(test::tableRows(*server, table), rows);
        QCOMPARE(test::tableRows(*copy, table), rows);
    }
    // Guards against an empty demo, for which the comparisons above would hold without proving
    // anything.
    QVERIFY(test::tableRows(*original, "main").size() > 1000);

    // The program started on the laptop's copy lists the office's register.
    copy.reset();
    setupAppPath(laptop);
    // TFdm connects in its constructor, so the variable is needed just for that moment. It is
    // unset at once so that it does not stay in the environment of later tests.
    qputenv("TESSALY_DB_PASSWORD", AppSettings::shippedPassword().toUtf8());
    TFdm dm;
    qunsetenv("TESSALY_DB_PASSWORD");
    QVERIFY2(DbConnected, qPrintable(dm.connectMessage()));
    TFMain window(dm);
    window.show();
    RegisterPage& people = *window.people;
    // The combo box picks the name column before the text is applied. The expected number comes
    // from SQL on the office's file, so the register is checked against the source and not against
    // its own copy.
    people.MainCombo->setCurrentText("姓名");
    people.Edit4->setText("张");
    people.Edit4Change();
    const qint64 named = original
                             ->query(
                                 "select count(*) from main where xm1 like '%张%' "
                                 "and zt1 is null")
                             .value(0, 0)
                             .toLongLong();
    QVERIFY(named > 0);
    // Fetches the remaining rows first, so that the count covers the whole result.
    people.ADOQPeople->fetchAll();
    QCOMPARE(people.ADOQPeople->recordCount(), named);
}

void tst_CommandLine::demoOfKindSqlFillsTheServer() {
    QTemporaryDir dir;
    const QString file = dir.filePath("file");
    const QString served = dir.filePath("served");
    QVERIFY(QDir().mkpath(served));
    // This folder has a kind and no database file; the second folder, without any settings, gets
    // the same demo as a file to compare with.
    writeFile(served + "/tessaly.ini", "[database]\nkind=SQL\n");
    QString skip;
    auto server = linkedServer({served}, &skip);
    if (!server) {
        QSKIP(qPrintable(skip));
    }

    const Run onServer = runProgram({"--make-demo", served}, m_config.path());
    QVERIFY2(onServer.exitCode == 0, qPrintable(onServer.output));
    const Run onFile = runProgram({"--make-demo", file}, m_config.path());
    QVERIFY2(onFile.exitCode == 0, qPrintable(onFile.output));

    // With kind SQL the people go to the server, yet the pictures still belong in the folder.
    QVERIFY(!QFile::exists(served + "/vemra.udl"));
    QVERIFY(QFile::exists(served + "/image/main.jpg"));
    auto demo = openDemoFile(file);
    for (const char* table : {"dwb", "main", "labels1", "ver"}) {
        QCOMPARE(test::tableRows(*server, table), test::tableRows(*demo, table));
    }
    // main_log is held to the same number of rows, not to the same content.
    QCOMPARE(test::tableRows(*server, "main_log").size(),
             test::tableRows(*demo, "main_log").size());

    // The first demo has put people on the server, so a second one must be refused instead of
    // adding to them.
    const Run twice = runProgram({"--make-demo", served}, m_config.path());
    QVERIFY2(twice.exitCode != 0, qPrintable(twice.output));
    QVERIFY2(twice.output.contains("已经有人员"), qPrintable(twice.output));
}

TESSALY_TEST_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
