/*
 * Runs the program with --change-password, feeds it the old password and the new one twice on
 * standard input, and checks which password the database opens with afterwards. The test and the
 * program share the app folder and the configuration folder of test::UserConfig, so AppSettings in
 * the test reads what the program has stored. Refused changes must leave database, settings and
 * backup folder as they were. The last test kills the program in the middle of re-encrypting and
 * checks that the file can be recovered and that the next start finds the right password.
 */
#include "TestSupport.h"

#include "core/AppSettings.h"
#include "data/DataModule.h"
#include "data/SqlCipherConnection.h"

#include <signal.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QProcess>

using namespace tessaly;

namespace {

// Comma, semicolon and equals sign all have a meaning in ini files, so this password shows whether
// it is stored and read back whole.
const QString kNew = QStringLiteral("Neu,es;Pass=2026");

struct Run {
    int exitCode = -1;
    QString output;
};

QProcessEnvironment programEnvironment(const QString& configHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Leaves the folder given by --home and the settings under configHome to decide, whatever the
    // shell of the test run has set.
    env.remove("TESSALY_DB_PASSWORD");
    env.remove("TESSALY_HOME");
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// tessaly --home AppPath --change-password with the lines on its standard input (a pipe).
Run changePassword(const QString& configHome, const QStringList& lines) {
    QProcess p;
    p.setProcessEnvironment(programEnvironment(configHome));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TESSALY_EXECUTABLE),
            {QStringLiteral("--home"), AppPath, QStringLiteral("--change-password")});
    // The last line gets its line end too. With fewer than three lines the program meets the end
    // of input, which the row "input ends early" relies on.
    p.write((lines.join(u'\n') + u'\n').toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    Run run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.output = QString::fromLocal8Bit(p.readAll());
    return run;
}

void addPeople(Connection& cn, int count, int remarkLength) {
    // One transaction for the whole batch: committing 20000 inserts one by one would be far
    // slower.
    Transaction tx(cn);
    for (int i = 0; i < count; ++i) {
        // The first column repeats after 30 values while the others stay distinct: i = 31 gives
        // 1栋, 01-31 and 居民31. remarkLength sets the size of a row and so of the file.
        cn.exec(QStringLiteral("insert into main(dwhzlh1, fh1, xm1, bzb1) values(?, ?, ?, ?)"),
                {QStringLiteral("%1栋").arg(i % 30), QStringLiteral("01-%1").arg(i),
                 QStringLiteral("居民%1").arg(i), QString(remarkLength, u'备')});
    }
    tx.commit();
}

// A wrong password makes open throw, so it cannot be mistaken for a database with 0 people.
int peopleIn(const QString& path, const QString& password) {
    return SqlCipherConnection::open(path, password)
        ->query(QStringLiteral("select count(*) from main"))
        .value(0, 0)
        .toInt();
}

// Reads the time in nanoseconds, since QFileInfo stops at milliseconds and could miss a write that
// follows closely on another. The seconds are widened to 64 bits before the multiplication, which
// would overflow 32 bits. Gives -1 when the file cannot be read.
qint64 modifiedNs(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Copies the database with its journal, as the killed process left them.
void copyLeftovers(const QString& db, const QString& to) {
    // SQLite looks for the journal under the database's name plus "-journal", so the copy needs
    // the same suffix to be rolled back. A missing journal is skipped.
    for (const QString& suffix : {QString(), QStringLiteral("-journal")}) {
        if (QFileInfo::exists(db + suffix)) {
            QVERIFY(QFile::copy(db + suffix, to + suffix));
        }
    }
}

}  // namespace

class tst_PasswordCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changesThePasswordFromPlainLines();
    void refusesWhatIsTypedWrong_data();
    void refusesWhatIsTypedWrong();
    void serverKindOnlySaysWhere();
    void killedWhileReKeying_data();
    void killedWhileReKeying();
};

void tst_PasswordCommand::changesThePasswordFromPlainLines() {
    test::UserConfig user;
    test::TempAppFolder folder;
    // Must be read before the run, because dbPassword() gives the new password afterwards.
    const QString old = AppSettings::dbPassword();
    {
        // The inner scope closes the connection before the program opens the same file.
        auto cn = test::makeSqlCipherDatabase();
        addPeople(*cn, 12, 10);
    }
    const Run run = changePassword(user.path(), {old, kNew, kNew});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("数据库密码已修改")), qPrintable(run.output));
    // Neither password may show up in the output, which can end in a terminal or a log.
    QVERIFY(!run.output.contains(kNew));
    QVERIFY(!run.output.contains(old));

    const QString db = folder.file(QStringLiteral("vemra.udl"));
    QCOMPARE(peopleIn(db, kNew), 12);
    QCOMPARE(AppSettings::dbPassword(), kNew);
    const QStringList backups = QDir(folder.file(QStringLiteral("back"))).entryList(QDir::Files);
    QCOMPARE(backups.size(), 1);
    // The backup is taken before the change, so it still opens with the old password and holds the
    // same 12 people.
    QCOMPARE(peopleIn(folder.file(QStringLiteral("back/") + backups[0]), old), 12);
}

void tst_PasswordCommand::refusesWhatIsTypedWrong_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("reason");
    const QString cur = AppSettings::shippedPassword();
    // cur is right in the rows that test the new password, so the old one cannot be the reason for
    // the refusal there.
    QTest::newRow("repeat differs")
        << QStringList{cur, kNew, kNew + "!"} << "两次输入的新密码不一致";
    QTest::newRow("empty new") << QStringList{cur, "", ""} << "新密码不能为空";
    QTest::newRow("wrong old") << QStringList{"falsch", kNew, kNew} << "原密码不正确";
    // The missing third line counts as a repeat that differs, hence the same message as in the
    // first row.
    QTest::newRow("input ends early") << QStringList{cur, kNew} << "两次输入的新密码不一致";
}

void tst_PasswordCommand::refusesWhatIsTypedWrong() {
    QFETCH(QStringList, lines);
    QFETCH(QString, reason);
    test::UserConfig user;
    test::TempAppFolder folder;
    const QString old = AppSettings::dbPassword();
    test::makeSqlCipherDatabase();
    const Run run = changePassword(user.path(), lines);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(reason), qPrintable(run.output));
    // After a refusal the old password still fits, no backup was made and no password was stored.
    QVERIFY(SqlCipherConnection::opensWith(folder.file(QStringLiteral("vemra.udl")), old));
    QVERIFY(QDir(folder.file(QStringLiteral("back"))).entryList(QDir::Files).isEmpty());
    QVERIFY(!QFileInfo::exists(AppSettings::ownPasswordFile()));
}

void tst_PasswordCommand::serverKindOnlySaysWhere() {
    test::UserConfig user;
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, QStringLiteral("SQL"));
    test::linkStartupTo(QStringLiteral("SQL"), *cn);
    folder.writeFile(QStringLiteral("tessaly.ini"), "[database]\nkind=SQL\n");
    // Keeps the link's bytes from before the run to compare them at the end. The lambda gives an
    // empty array if the file cannot be read.
    const QByteArray link = [&] {
        QFile f(folder.file(QStringLiteral("dorn.udl")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The old password is arbitrary here: with kind SQL the refusal does not depend on it.
    const Run run = changePassword(user.path(), {"a", kNew, kNew});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(QStringLiteral("请在服务器上修改")), qPrintable(run.output));
    QVERIFY(QDir(folder.file(QStringLiteral("back"))).entryList(QDir::Files).isEmpty());
    QVERIFY(!QFileInfo::exists(AppSettings::ownPasswordFile()));
    QFile f(folder.file(QStringLiteral("dorn.udl")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), link);
}

void tst_PasswordCommand::killedWhileReKeying_data() {
    QTest::addColumn<bool>("whileWritingTheFile");
    // Pages go to the journal first; at the commit the database file itself is rewritten.
    QTest::newRow("while journalling") << false;
    QTest::newRow("while rewriting the file") << true;
}

void tst_PasswordCommand::killedWhileReKeying() {
    QFETCH(bool, whileWritingTheFile);
    test::UserConfig user;
    test::TempAppFolder folder;
    const QString old = AppSettings::dbPassword();
    const QString db = folder.file(QStringLiteral("vemra.udl"));
    // At 300 characters of 3 bytes in UTF-8 the remarks alone take about 18 MB, which keeps the
    // re-key busy long enough to be caught in the act.
    constexpr int kPeople = 20000;
    {
        auto cn = test::makeSqlCipherDatabase();
        addPeople(*cn, kPeople, 300);
    }
    // Taken after the connection is closed, so a later change of the time comes from the program.
    const qint64 before = modifiedNs(db);

    QProcess p;
    p.setProcessEnvironment(programEnvironment(user.path()));
    p.start(QStringLiteral(TESSALY_EXECUTABLE),
            {QStringLiteral("--home"), folder.path(), QStringLiteral("--change-password")});
    QVERIFY(p.waitForStarted());
    p.write((old + u'\n' + kNew + u'\n' + kNew + u'\n').toUtf8());
    p.closeWriteChannel();
    // The backup's journal lives in back/; this one belongs to the re-key.
    bool killed = false;
    // Returns false after 1 ms while the program still runs, so the loop looks at the files about
    // once per millisecond.
    while (!p.waitForFinished(1)) {
        const bool journal = QFileInfo::exists(db + QStringLiteral("-journal"));
        // The first row kills as soon as the journal exists. The second also waits until the
        // database file itself has changed; the journal must still be there then, because it is
        // what undoes a half-written file. SIGKILL cannot be caught, so the program gets no chance
        // to tidy up.
        if (journal && (!whileWritingTheFile || modifiedNs(db) != before)) {
            ::kill(pid_t(p.processId()), SIGKILL);
            killed = true;
            break;
        }
    }
    p.waitForFinished(-1);
    // Without this a machine too fast for the loop would pass the test with a finished change.
    QVERIFY2(killed, "the re-key ended before the moment to kill it was seen");
    // The new password has to be on disk before the file is touched. Otherwise a file already
    // re-encrypted would have a password nobody has stored.
    QVERIFY(QFileInfo::exists(AppSettings::pendingPasswordFile()));

    // Whichever password is tried first, the file opens with exactly one of the two, whole.
    for (const QString& first : {old, kNew}) {
        // Gives copy-1 when the old password goes first and copy-0 otherwise. Opening can roll
        // back the journal and so change the files, so each order gets a fresh copy and the
        // leftovers stay as they were for the restart.
        const QString copy = folder.file(QStringLiteral("copy-") + QString::number(first == old));
        copyLeftovers(db, copy);
        const QString second = first == old ? kNew : old;
        const bool withFirst = SqlCipherConnection::opensWith(copy, first);
        const bool withSecond = SqlCipherConnection::opensWith(copy, second);
        // Neither fitting would mean a lost file, and both would mean that the password is not
        // checked. It also shows that a failed first try does not spoil the rollback for the
        // second.
        QVERIFY2(withFirst != withSecond, qPrintable(QStringLiteral("first %1: %2, second: %3")
                                                         .arg(first == old ? "old" : "new")
                                                         .arg(withFirst)
                                                         .arg(withSecond)));
        const QString key = withFirst ? first : second;
        QCOMPARE(peopleIn(copy, key), kPeople);
        QCOMPARE(SqlCipherConnection::open(copy, key)->integrityCheck(),
                 QStringList{QStringLiteral("ok")});
    }

    // The program starts on what was left, with the password the file has.
    TFdm restarted;
    QVERIFY2(DbConnected, qPrintable(restarted.connectMessage()));
    QCOMPARE(restarted.cn->query(QStringLiteral("select count(*) from main")).value(0, 0).toInt(),
             kPeople);
    // Which password fits depends on the moment of the kill, so the test asks the file instead of
    // expecting one of them.
    QVERIFY(restarted.cn->encryptedFile()->hasKey(AppSettings::dbPassword()));
    // Once the start has settled which password is right, the pending one must be gone.
    QVERIFY(!AppSettings::hasPendingPassword());
}

TESSALY_TEST_MAIN(tst_PasswordCommand)
#include "tst_passwordcommand.moc"
