/*
 * Checks how settings are read and stored: values taken as raw text, the order in which password
 * sources are asked, the refusal of an empty database key, and the switch for masked output. Most
 * tests put a tessaly.ini into a temporary application folder and then ask AppSettings, which
 * looks in the current folder at each call. UserConfig gives the user's own configuration a
 * separate place, where the own password is kept. File modes and a full disk are tested on real
 * files.
 */
#include "TestSupport.h"

#include "core/AppSettings.h"
#include "core/Errors.h"
#include "data/DbError.h"
#include "data/OpenConnection.h"
#include "data/SqlCipherConnection.h"

#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tessaly;
using test::UserConfig;

namespace {

// Holds the password in the environment for one scope. The destructor removes the variable even
// when a failed check returns early, so the next data row starts without it.
class EnvPassword {
public:
    explicit EnvPassword(const QByteArray& value) { qputenv("TESSALY_DB_PASSWORD", value); }
    ~EnvPassword() { qunsetenv("TESSALY_DB_PASSWORD"); }
};

// A missing file gives -1, which matches no expected mode.
int mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// What an engine call threw, or an empty text.
template <typename Fn>
QString failureOf(Fn fn) {
    // Only AppError is turned into text; another exception goes on and fails the test. An empty
    // result means nothing was thrown, which callers catch by looking for a phrase in the text.
    try {
        fn();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

}  // namespace

class tst_AppSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A password set in the shell that runs the tests would win over each other source.
    void init() { qunsetenv("TESSALY_DB_PASSWORD"); }

    void valuesAreTheRawTextOfTheirLine_data();
    void valuesAreTheRawTextOfTheirLine();
    void passwordSources_data();
    void passwordSources();
    void ownPasswordIsPrivateAndOutsideTheFolder();
    void emptyKeyIsRefused_data();
    void emptyKeyIsRefused();
    void maskOutput_data();
    void maskOutput();
    void maskOutputOnAFullDisk();
};

void tst_AppSettings::valuesAreTheRawTextOfTheirLine_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The values use characters that common INI readers treat specially: QSettings, for one,
    // splits at commas and takes a semicolon as the start of a comment. Here they must come back
    // unchanged.
    QTest::newRow("comma in password") << "password"
                                       << "Secret,Pass1";
    QTest::newRow("semicolon in password") << "password"
                                           << "Se;cret";
    QTest::newRow("equals and comma") << "password"
                                      << "a=b,c;d";
    QTest::newRow("Chinese and full-width comma") << "password"
                                                  << "密码，2026,x";
    QTest::newRow("hash sign") << "password"
                               << "#start";
    QTest::newRow("maker name") << "name"
                                << "Orvelo, 软件; 分部";
    QTest::newRow("maker contacts") << "contacts"
                                    << "服务电话：400-000-0000, 0000-00000000; 周一至周五";
}

void tst_AppSettings::valuesAreTheRawTextOfTheirLine() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    UserConfig user;
    test::TempAppFolder folder;
    // The text already stands in [database], so a password needs no section of its own, while the
    // maker's keys open [maker]. For "a=b,c;d" the line reads password=a=b,c;d, and only its first
    // equals sign separates key and value.
    const QString section = key == QLatin1String("password") ? "" : "[maker]\n";
    folder.writeFile("tessaly.ini", QStringLiteral("[database]\nkind=MDB\n%1%2=%3\n[other]\nx=1\n")
                                        .arg(section, key, value)
                                        .toUtf8());
    const QString read = key == QLatin1String("password") ? AppSettings::dbPassword()
                         : key == QLatin1String("name")   ? AppSettings::makerName()
                                                          : AppSettings::makerContacts();
    QCOMPARE(read, value);
}

void tst_AppSettings::passwordSources_data() {
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("folderIni");
    QTest::addColumn<QString>("expected");
    // The rows add one source at a time, from weakest to strongest: shipped, folder file, own
    // password, environment. Each added source must win over those already there.
    const QString shipped = AppSettings::shippedPassword();
    QTest::newRow("nothing set: shipped") << ""
                                          << ""
                                          << "" << shipped;
    QTest::newRow("older folder's tessaly.ini") << ""
                                                << ""
                                                << "alt,1"
                                                << "alt,1";
    QTest::newRow("own password wins over the folder") << ""
                                                       << "eigen;2"
                                                       << "alt,1"
                                                       << "eigen;2";
    QTest::newRow("environment wins") << "env=3"
                                      << "eigen;2"
                                      << "alt,1"
                                      << "env=3";
}

void tst_AppSettings::passwordSources() {
    QFETCH(QString, environment);
    QFETCH(QString, own);
    QFETCH(QString, folderIni);
    QFETCH(QString, expected);
    UserConfig user;
    test::TempAppFolder folder;
    if (!folderIni.isEmpty()) {
        folder.writeFile("tessaly.ini", "[database]\npassword=" + folderIni.toUtf8() + "\n");
    }
    if (!own.isEmpty()) {
        AppSettings::storeOwnPassword(own);
    }
    // Optional, because even an empty variable would be set; rows without an environment value
    // must leave it unset.
    std::optional<EnvPassword> env;
    if (!environment.isEmpty()) {
        env.emplace(environment.toUtf8());
    }
    QCOMPARE(AppSettings::dbPassword(), expected);
    QCOMPARE(AppSettings::passwordFromEnvironment(), !environment.isEmpty());
}

void tst_AppSettings::ownPasswordIsPrivateAndOutsideTheFolder() {
    UserConfig user;
    test::TempAppFolder folder;
    // With the umask cleared, 0600 and 0700 below can only come from the code that stores the
    // password. No check stands before the mask is put back, so it cannot be left open.
    const mode_t saved = ::umask(0);
    AppSettings::storeOwnPassword("ganz,geheim;1");
    ::umask(saved);

    const QString file = AppSettings::ownPasswordFile();
    // The slash keeps a neighbouring folder whose name merely starts the same from passing.
    QVERIFY2(file.startsWith(user.path() + '/'), qPrintable(file));
    QCOMPARE(mode(file), 0600);
    QCOMPARE(mode(QFileInfo(file).path()), 0700);
    QCOMPARE(AppSettings::dbPassword(), QStringLiteral("ganz,geheim;1"));
    const QStringList inFolder =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Just the three working folders: storing the password left no file in the application folder,
    // which may be copied or shared.
    QCOMPARE(inFolder, QStringList({"back", "report", "temp"}));
    // Another application folder of the same user keeps its own: the shipped one here.
    test::TempAppFolder other;
    // The newer folder is now the current one, and the password stored for the first does not
    // apply to it.
    QCOMPARE(AppSettings::dbPassword(), AppSettings::shippedPassword());
}

void tst_AppSettings::emptyKeyIsRefused_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("create") << "create";
    QTest::newRow("open a plain file") << "open";
    QTest::newRow("connect at start-up") << "connect";
    QTest::newRow("re-key") << "rekey";
}

void tst_AppSettings::emptyKeyIsRefused() {
    QFETCH(QString, where);
    UserConfig user;
    test::TempAppFolder folder;
    const QString db = folder.file("vemra.udl");
    if (where == QLatin1String("open") || where == QLatin1String("connect")) {
        // What an empty key made before: a plain SQLite file with the program's tables.
        sqlite3* plain = nullptr;
        // Opened without a key, SQLCipher writes an ordinary unencrypted file.
        QCOMPARE(sqlite3_open(QFile::encodeName(db).constData(), &plain), SQLITE_OK);
        QCOMPARE(sqlite3_exec(plain, "create table main(id integer primary key, xm1 text)", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(plain);
    }
    // A password line with nothing after it is not the same as no line: it yields an empty
    // password and does not fall back to the shipped one.
    folder.writeFile("tessaly.ini", "[database]\npassword=\n");
    QCOMPARE(AppSettings::dbPassword(), QString());
    QString failure;
    if (where == QLatin1String("create")) {
        failure = failureOf([&] { SqlCipherConnection::create(db, AppSettings::dbPassword()); });
        // The refusal has to come before the file is made, or an unencrypted database would be
        // left behind.
        QVERIFY(!QFile::exists(db));
    } else if (where == QLatin1String("open")) {
        failure = failureOf([&] { SqlCipherConnection::open(db, AppSettings::dbPassword()); });
    } else if (where == QLatin1String("connect")) {
        // No key is passed here, so the failure must come from the empty password in the settings.
        failure = failureOf([&] { openConnection("MDB", AppPath, false); });
    } else {
        // Open and create refuse it, so a re-key to nothing is the one way a connection (and
        // then its backups) could end up without a key.
        SqlCipherConnection::create(db, "x")->exec("create table t(a)");
        auto cn = SqlCipherConnection::open(db, "x");
        failure = failureOf([&] { cn->rekey(QString()); });
        // Closed first, so the check below reads the file afresh. That it opens with "x" and still
        // has its table shows that the refused re-key changed nothing.
        cn.reset();
        QVERIFY(SqlCipherConnection::open(db, "x")->tableExists("t"));
    }
    QVERIFY2(failure.contains("数据库密码为空"), qPrintable(failure));
}

void tst_AppSettings::maskOutput_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("on");
    QTest::newRow("no file: off") << QByteArray() << false;
    QTest::newRow("no key: off") << QByteArray("[database]\nkind=MDB\n") << false;
    QTest::newRow("1") << QByteArray("[output]\nmask=1\n") << true;
    // Blanks around key and value are dropped; after that only "1" switches masking on.
    QTest::newRow("1 with blanks") << QByteArray("[output]\nmask = 1 \n") << true;
    QTest::newRow("0") << QByteArray("[output]\nmask=0\n") << false;
    QTest::newRow("anything else: off") << QByteArray("[output]\nmask=yes\n") << false;
}

// Off unless set; setting it keeps every other line of the file.
void tst_AppSettings::maskOutput() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, on);
    test::TempAppFolder folder;
    // Null, not empty, marks the row that has no file at all; setMaskOutput then has to create it.
    if (!ini.isNull()) {
        folder.writeFile("tessaly.ini", ini);
    }
    QCOMPARE(AppSettings::maskOutput(), on);
    // Goes to the opposite value and back, so both writes are real changes whichever value the row
    // starts with.
    AppSettings::setMaskOutput(!on);
    QCOMPARE(AppSettings::maskOutput(), !on);
    AppSettings::setMaskOutput(on);
    QCOMPARE(AppSettings::maskOutput(), on);
    QFile file(AppSettings::settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    if (ini.contains("kind=MDB")) {
        QVERIFY2(after.contains("[database]\nkind=MDB\n"), after.constData());
    }
}

// A write that fails throws with the file's name and leaves the setting as it was.
void tst_AppSettings::maskOutputOnAFullDisk() {
    TESSALY_SMALL_DISK(disk, 64);
    test::TempAppFolder folder;
    // Set after the temporary folder, which would otherwise stay the current one; the settings
    // file now lies on the small disk.
    AppPath = disk.path();
    // Written while there is still room, so an old value exists that the failed write could
    // damage. The last check reads it back.
    AppSettings::setMaskOutput(false);
    disk.fill();
    const QString failure = failureOf([] { AppSettings::setMaskOutput(true); });
    QVERIFY2(failure.contains("磁盘空间不足") && failure.contains(AppSettings::settingsFile()),
             qPrintable(failure));
    QCOMPARE(AppSettings::maskOutput(), false);
}

TESSALY_TEST_MAIN(tst_AppSettings)
#include "tst_appsettings.moc"
