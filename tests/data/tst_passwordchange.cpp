/*
 * Changes the password of an encrypted database and checks, after success, refusal, a simulated
 * crash or an error at a chosen step, which key opens the file. The fixture supplies the database,
 * its old password and a backup callback that counts its calls. The tests then look separately at
 * the file, the stored password and the running connection, because the three have to agree. An
 * interrupted run ends by dropping the connection and constructing a TFdm, which must settle on
 * the key the file really has.
 */
#include "TestSupport.h"

#include "core/AppSettings.h"
#include "core/AppState.h"
#include "core/Errors.h"
#include "data/DataModule.h"
#include "data/PasswordChange.h"
#include "data/SqlCipherConnection.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>

using namespace tessaly;
using Step = PasswordChange::Step;

namespace {

// Commas, semicolons, an equals sign and Chinese: the whole text is the password.
const QString kNew = QStringLiteral("新的,密码;2026=x");

// Stands for the process dying just before a step: nothing in the procedure may handle it.
struct Crash {};

// The mask keeps the permission bits together with setuid, setgid and sticky, so -rw------- gives
// exactly 0600. A path that cannot be examined gives -1, which no masked value can equal, so a
// missing file fails the comparison.
int mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Opens a connection of its own, so the count shows what is in the file under that password,
// independent of what the running connection holds.
int peopleIn(const QString& path, const QString& password) {
    return SqlCipherConnection::open(path, password)
        ->query(QStringLiteral("select count(*) from main"))
        .value(0, 0)
        .toInt();
}

// Buildings repeat every seven people while the room number keeps rising: i = 8 gives 1栋 and 01-8.
void addPeople(Connection& cn, int count) {
    Transaction tx(cn);
    for (int i = 0; i < count; ++i) {
        cn.exec(QStringLiteral("insert into main(dwhzlh1, fh1, xm1) values(?, ?, ?)"),
                {QStringLiteral("%1栋").arg(i % 7), QStringLiteral("01-%1").arg(i),
                 QStringLiteral("居民%1").arg(i)});
    }
    // Without the commit the transaction would be undone on leaving the function and the register
    // would stay empty.
    tx.commit();
}

// An office's database under the shipped password, with a few people, and the user's own
// configuration.
struct Fixture {
    // Members are built in this order and destroyed in reverse, so the folder is there before the
    // database is made and the connection is gone before the folder is.
    test::UserConfig user;
    test::TempAppFolder folder;
    std::unique_ptr<Connection> cn = test::makeSqlCipherDatabase();
    // Read once, before any change is stored, so it goes on naming the old key after dbPassword()
    // has begun to return the new one.
    QString old = AppSettings::dbPassword();
    QString db = folder.file(QStringLiteral("vemra.udl"));
    // Counts the callback's calls and also names the files: the first backup is back/1.
    int backups = 0;

    Fixture() { addPeople(*cn, 30); }

    // The callback reaches the folder, the counter and the connection through this, so the fixture
    // must outlive the change it returns. The path it returns is what run() hands back to the
    // caller on success.
    PasswordChange change() {
        return PasswordChange(*cn, [this] {
            const QString path = folder.file(QStringLiteral("back/%1").arg(++backups));
            cn->backupTo(path);
            return path;
        });
    }
    // A folder that was never created lists as empty, so this also holds when no backup was even
    // begun.
    QStringList backupFiles() const {
        return QDir(folder.file(QStringLiteral("back"))).entryList(QDir::Files);
    }
};

}  // namespace

class tst_PasswordChange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. A value inherited from the shell would make every
    // change refuse, as the last row of refusals_data expects.
    void init() { qunsetenv("TESSALY_DB_PASSWORD"); }

    void changesTheKeyAndTheRunningConnectionGoesOn();
    void refusals_data();
    void refusals();
    void interruptedOrFailingAtEachStep_data();
    void interruptedOrFailingAtEachStep();
    void serverHasNothingToChange();
};

void tst_PasswordChange::changesTheKeyAndTheRunningConnectionGoesOn() {
    Fixture f;
    const QString backup = f.change().run(f.old, kNew, kNew);

    // Both directions are checked: a file that had lost its encryption or kept its old key would
    // fail one of the two.
    QVERIFY(SqlCipherConnection::opensWith(f.db, kNew));
    QVERIFY(!SqlCipherConnection::opensWith(f.db, f.old));
    QCOMPARE(AppSettings::dbPassword(), kNew);
    QVERIFY(!AppSettings::usesShippedPassword());
    // The backup was made first, under the old password, with every person.
    QCOMPARE(f.backups, 1);
    // The returned path is opened with the old password, since the backup has to stay usable if
    // the change goes wrong later.
    QCOMPARE(peopleIn(backup, f.old), 30);
    QVERIFY(!SqlCipherConnection::opensWith(backup, kNew));
    // Stored in the user's configuration, owner-only; nothing in the application folder.
    QCOMPARE(mode(AppSettings::ownPasswordFile()), 0600);
    QVERIFY(!QFileInfo::exists(AppSettings::pendingPasswordFile()));
    QVERIFY(!QFileInfo::exists(f.folder.file(QStringLiteral("tessaly.ini"))));

    // The running connection reads and writes with the new key; so do its later backups.
    f.cn->exec(
        QStringLiteral("insert into main(dwhzlh1, fh1, xm1) values('1栋', '01-01', '李四')"));
    // The 30 people of the fixture and the one just inserted, counted through a fresh connection
    // with the new key.
    QCOMPARE(peopleIn(f.db, kNew), 31);
    const QString later = f.folder.file(QStringLiteral("back/later"));
    f.cn->backupTo(later);
    QCOMPARE(peopleIn(later, kNew), 31);
}

// Each row breaks one rule and leaves the other input acceptable, so the expected reason can only
// come from that rule. The reason is a piece of the message, not the whole of it.
void tst_PasswordChange::refusals_data() {
    QTest::addColumn<QString>("typedOld");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("reason");
    // No fixture exists while the rows are made, so the old password comes from the shipped one,
    // under which each fixture's database is created.
    const QString cur = AppSettings::shippedPassword();
    QTest::newRow("wrong old") << "falsch" << kNew << kNew << "原密码不正确";
    QTest::newRow("old empty") << "" << kNew << kNew << "原密码不正确";
    QTest::newRow("new empty") << cur << ""
                               << ""
                               << "新密码不能为空";
    QTest::newRow("repeat differs") << cur << kNew << kNew + "x"
                                    << "两次输入的新密码不一致";
    QTest::newRow("repeat empty") << cur << kNew << ""
                                  << "两次输入的新密码不一致";
    QTest::newRow("same as old") << cur << cur << cur << "与原密码相同";
    QTest::newRow("leading blank") << cur << " abc1"
                                   << " abc1"
                                   << "首尾不能是空格";
    QTest::newRow("trailing blank") << cur << "abc1 "
                                    << "abc1 "
                                    << "首尾不能是空格";
    QTest::newRow("quoted") << cur << "'abc1'"
                            << "'abc1'"
                            << "引号";
    QTest::newRow("line break") << cur << "ab\ncd"
                                << "ab\ncd"
                                << "控制字符";
    // One character more than the 200 the message names, repeated correctly so that only the
    // length is at issue.
    QTest::newRow("too long") << cur << QString(201, u'密') << QString(201, u'密') << "最多 200";
    // The three inputs are acceptable here; refusals() recognises the reason and sets the variable
    // itself.
    QTest::newRow("from the environment") << cur << kNew << kNew << "TESSALY_DB_PASSWORD";
}

void tst_PasswordChange::refusals() {
    QFETCH(QString, typedOld);
    QFETCH(QString, fresh);
    QFETCH(QString, repeated);
    QFETCH(QString, reason);
    Fixture f;
    if (reason == QLatin1String("TESSALY_DB_PASSWORD")) {
        // The value is the correct password, so the refusal is due to where the password comes
        // from and not to a mismatch.
        qputenv("TESSALY_DB_PASSWORD", f.old.toUtf8());
    }
    QString failure;
    try {
        f.change().run(typedOld, fresh, repeated);
    } catch (const AppError& e) {
        failure = e.message();
    }
    qunsetenv("TESSALY_DB_PASSWORD");
    // No reason is empty, so a run that went through without an exception fails here too.
    QVERIFY2(failure.contains(reason), qPrintable(failure));
    // Nothing was done: no backup, no note, the old key.
    QCOMPARE(f.backups, 0);
    QVERIFY(f.backupFiles().isEmpty());
    QVERIFY(!QFileInfo::exists(AppSettings::pendingPasswordFile()));
    QVERIFY(!QFileInfo::exists(AppSettings::ownPasswordFile()));
    QVERIFY(SqlCipherConnection::opensWith(f.db, f.old));
}

// The re-key divides the crash rows: stopped before it, the file has the old key; stopped after
// it, the new one. An error, unlike a crash, is handled by the procedure, which goes back to the
// old key even when the re-key was already done.
void tst_PasswordChange::interruptedOrFailingAtEachStep_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("fault");  // crash, error, or a file in the way
    QTest::addColumn<bool>("newKey");    // the key the next start finds
    QTest::newRow("crash before backup") << int(Step::Backup) << "crash" << false;
    QTest::newRow("crash before noting") << int(Step::NotePending) << "crash" << false;
    QTest::newRow("crash before re-key") << int(Step::Rekey) << "crash" << false;
    QTest::newRow("crash before reopening") << int(Step::Reopen) << "crash" << true;
    // The file already has the new key while the stored password is still the old one, so the next
    // start depends on the note to open it.
    QTest::newRow("crash before storing") << int(Step::Store) << "crash" << true;
    QTest::newRow("crash before dropping the note") << int(Step::DropNote) << "crash" << true;
    QTest::newRow("backup fails") << int(Step::Backup) << "error" << false;
    QTest::newRow("noting fails") << int(Step::NotePending) << "error" << false;
    QTest::newRow("re-key fails") << int(Step::Rekey) << "error" << false;
    QTest::newRow("reopening fails") << int(Step::Reopen) << "error" << false;
    QTest::newRow("storing fails") << int(Step::Store) << "error" << false;
    // Real faults: a folder where the file should be written.
    QTest::newRow("note cannot be written") << int(Step::NotePending) << "blocked" << false;
    QTest::newRow("password cannot be stored") << int(Step::Store) << "blocked" << false;
}

void tst_PasswordChange::interruptedOrFailingAtEachStep() {
    QFETCH(int, step);
    QFETCH(QString, fault);
    QFETCH(bool, newKey);
    Fixture f;
    PasswordChange change = f.change();
    if (fault == QLatin1String("blocked")) {
        const QString file = step == int(Step::Store) ? AppSettings::ownPasswordFile()
                                                      : AppSettings::pendingPasswordFile();
        // mkpath creates missing parent folders as well. No hook is set for these rows, so the
        // failure comes from the file system in the middle of the real step.
        QVERIFY(QDir().mkpath(file));
    } else {
        // Called ahead of each step and throws only at the chosen one. The lambda refers to locals
        // of this test, which outlive the run below.
        change.setBeforeStep([&](Step s) {
            if (int(s) != step) {
                return;
            }
            if (fault == QLatin1String("crash")) {
                throw Crash{};
            }
            throw AppError(QStringLiteral("注入的故障"));
        });
    }
    bool crashed = false;
    QString failure;
    try {
        change.run(f.old, kNew, kNew);
    } catch (const Crash&) {
        crashed = true;
    } catch (const AppError& e) {
        failure = e.message();
    }
    QCOMPARE(crashed, fault == QLatin1String("crash"));
    if (!crashed) {
        // A failure is reported, the old key is back and the running program goes on with it.
        QVERIFY(!failure.isEmpty());
        // A failed backup comes before anything was altered, so its message need not say that the
        // old password still applies.
        if (step != int(Step::Backup)) {
            QVERIFY2(failure.contains(QStringLiteral("数据库仍使用原密码")), qPrintable(failure));
        }
        QVERIFY(f.cn->encryptedFile()->hasKey(f.old));
        f.cn->exec(
            QStringLiteral("insert into main(dwhzlh1, fh1, xm1) values('2栋', '02-01', '王五')"));
        // 30 people plus the one just inserted, read from the file with the old key.
        QCOMPARE(peopleIn(f.db, f.old), 31);
        // Taken out again so that the count of 30 below holds for failures and crashes alike.
        f.cn->exec(QStringLiteral("delete from main where xm1='王五'"));
    }
    f.cn.reset();  // the process is gone

    // Exactly one of the two passwords opens the file, with every person.
    const QString expected = newKey ? kNew : f.old;
    // The two checks are opposites of each other, so a file that both passwords open, or neither,
    // fails whichever outcome is expected.
    QCOMPARE(SqlCipherConnection::opensWith(f.db, kNew), newKey);
    QCOMPARE(SqlCipherConnection::opensWith(f.db, f.old), !newKey);
    QCOMPARE(peopleIn(f.db, expected), 30);

    // The next start finds out which, keeps it and drops the note.
    TFdm restarted;
    // Constructing the TFdm already makes the connection; DbConnected is the global flag that
    // tells whether it worked.
    QVERIFY2(DbConnected, qPrintable(restarted.connectMessage()));
    QVERIFY(restarted.cn->encryptedFile()->hasKey(expected));
    QCOMPARE(AppSettings::dbPassword(), expected);
    QVERIFY(!AppSettings::hasPendingPassword());
}

// The password in force and a matching repeat are given, so the kind of database is the ground for
// refusing. The refusal has to come before the callback, hence the count of zero.
void tst_PasswordChange::serverHasNothingToChange() {
    test::UserConfig user;
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, QStringLiteral("SQL"));
    int backups = 0;
    PasswordChange change(*cn, [&backups] {
        ++backups;
        return QString();
    });
    QString failure;
    try {
        change.run(AppSettings::dbPassword(), kNew, kNew);
    } catch (const AppError& e) {
        failure = e.message();
    }
    QVERIFY2(failure.contains(QStringLiteral("请在服务器上修改")), qPrintable(failure));
    QCOMPARE(backups, 0);
    QVERIFY(!QFileInfo::exists(AppSettings::ownPasswordFile()));
    QVERIFY(!QFileInfo::exists(AppSettings::pendingPasswordFile()));
}

TESSALY_TEST_MAIN(tst_PasswordChange)
#include "tst_passwordchange.moc"
