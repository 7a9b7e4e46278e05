#include "TestSupport.h"

#include "data/SqlCipherConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tessaly;

namespace {

struct Run {
    int exitCode = -1;
    QString output;
};

// Runs the program as a script would, with a user configuration of its own.
Run runProgram(const QStringList& arguments, const QString& configHome,
               const QByteArray& input = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TESSALY_DB_PASSWORD");
    env.remove("TESSALY_HOME");
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TESSALY_EXECUTABLE), arguments);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    Run run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.output = QString::fromLocal8Bit(p.readAll());
    return run;
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

bool isPlainSqlite(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

}  // namespace

class tst_CommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newDatabaseAndDemoUseTheWholePassword_data();
    void newDatabaseAndDemoUseTheWholePassword();
    void stalePartsGoAtStartUp();

private:
    QTemporaryDir m_config;
};

void tst_CommandLine::newDatabaseAndDemoUseTheWholePassword_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("password");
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
    const QStringList args = how == QLatin1String("--make-demo") ? QStringList{how, home}
                                                                 : QStringList{"--home", home, how};

    const Run run = runProgram(args, m_config.path());

    const QString db = home + "/vemra.udl";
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
        SqlCipherConnection::open(db, password.section(QRegularExpression("[,;]"), 0, 0));
    } catch (const std::exception&) {
        cut = true;
    }
    QVERIFY2(cut, "the file must not open with the password cut at its comma or semicolon");
}

void tst_CommandLine::stalePartsGoAtStartUp() {
    QTemporaryDir dir;
    const QString part = dir.filePath("back/2026.01.01_0101.Ab12Cd.part");
    writeFile(part, QByteArray(2048, 'x'));
    writeFile(part + "-journal", QByteArray(512, 'j'));
    for (const QString& f : {part, part + "-journal"}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                 QFileDevice::FileModificationTime));
    }
    writeFile(dir.filePath("back/2026.01.01_0101"), "a finished backup");

    const Run run = runProgram({"--home", dir.path(), "--new-database"}, m_config.path());

    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QCOMPARE(QDir(dir.filePath("back")).entryList(QDir::Files), QStringList{"2026.01.01_0101"});
}

TESSALY_TEST_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
