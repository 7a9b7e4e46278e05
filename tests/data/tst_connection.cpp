/*
 * Checks the database layer on its two kinds, "MDB" for the SQLCipher file and "SQL" for the
 * PostgreSQL server. Most tests open a fresh backend in a temporary folder and run statements
 * through Connection, with the kind as a data column, so that both must behave alike. The start-up
 * tests instead prepare vemra.udl or dorn.udl, let TFdm connect by itself, and look at the global
 * DbConnected, the message and what is left on disk. The last tests cover what belongs to the
 * server alone: link files, long statements and numbered placeholders.
 */
#include "TestSupport.h"

#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PeopleSearch.h"
#include "data/PgConnection.h"
#include "data/SqlCipherConnection.h"
#include "data/Statements.h"

#include <QDir>
#include <QFile>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tessaly;

namespace {

// The file is closed when the helper returns, so start-up finds the whole content.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Connects the way start-up does; a failure leaves DbConnected false and the message that
// start-up shows in *message.
bool connectsAs(const QString& kind, QString* message = nullptr) {
    // The variable has to be set while TFdm is constructed, since that is when it connects. It is
    // unset right afterwards, so that a later test does not inherit the kind.
    qputenv("TESSALY_DB_KIND", kind.toUtf8());
    TFdm dm;
    qunsetenv("TESSALY_DB_KIND");
    if (message) {
        *message = dm.connectMessage();
    }
    // DbConnected is global and outlives dm, but the connection itself ends with dm. Callers learn
    // only whether it worked and can't go on using it.
    return DbConnected && dm.cn;
}

// A TCP port that takes connections (the kernel completes them) and never says a word.
class SilentListener {
public:
    ~SilentListener() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // The port stays 0 in the zeroed address, which makes the kernel choose a free one;
    // getsockname then reads back which it was. The steps depend on each other, so the chain stops
    // at the first that fails, and m_port is set only if all before it worked.
    bool listen() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Bound to the loopback address, so the port can't be reached from other machines.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        return m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
               ::listen(m_fd, 4) == 0 &&
               ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
               (m_port = ntohs(address.sin_port)) > 0;
    }
    // 0 until listen() has succeeded.
    int port() const { return m_port; }

private:
    // -1 means that no socket is open, and the destructor then has nothing to close.
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace

class TestConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statementsBindValues_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void statementsBindValues() {
        QFETCH(QString, kind);
        // Declared before the connection, so it is destroyed after it: the database is closed
        // before its folder goes.
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        // A quote, a question mark and a whole drop statement: put into the SQL as text this would
        // break it, while as a bound value it is only data.
        const QString tricky = QStringLiteral("O'Neil \"楼\" ?; drop table main; --");
        const qint64 id =
            cn->insert(QStringLiteral("insert into dwb(lb, acaption, aleft) values(?, ?, ?)"),
                       {1, tricky, 101});
        QVERIFY(id > 0);
        // insert returns the id of the new row, and later rows get higher ones; other tests use
        // "order by id" as the order of insertion.
        const qint64 id2 = cn->insert(QStringLiteral("insert into dwb(lb, acaption) values(?, ?)"),
                                      {0, QStringLiteral("第二")});
        QVERIFY(id2 > id);
        const ResultSet rs = cn->query(
            QStringLiteral("select id, acaption, aleft, atop from dwb where acaption=? and lb=?"),
            {tricky, 1});
        QCOMPARE(rs.rowCount(), 1);
        // Columns are found in any case: the query names "id" and the lookup asks for "ID".
        QCOMPARE(rs.value(0, rs.columnIndex(QStringLiteral("ID"))).toLongLong(), id);
        QCOMPARE(rs.text(0, 1), tricky);
        QCOMPARE(rs.value(0, 2).toInt(), 101);
        // atop was not in the insert, so it must read as NULL and not as 0.
        QVERIFY(rs.isNull(0, 3));
        // exec returns the number of rows changed. Only the first row has lb = 1, so it is 1
        // although the table holds two.
        QCOMPARE(cn->exec(QStringLiteral("update dwb set atop=? where lb=?"), {7, 1}), 1);
        // main is still there, so the drop statement inside the value was stored and not run.
        QVERIFY(cn->tableExists(QStringLiteral("main")));
        QVERIFY(!cn->tableExists(QStringLiteral("labels2")));
    }

    // An insert or update that fails reads as a failed write, never as a failed read; a text
    // longer than its column says so in Chinese.
    void failedWritesSayTheyAreWrites_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("cause");
        for (const char* kind : {"MDB", "SQL"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::newRow(qPrintable(k + " insert, key taken"))
                << k << "insert into dwb(id, lb, acaption) values(1, 0, ?)"
                << "";
            // The test first inserts the rows 1 and 2; giving row 2 the id 1 then collides with
            // the first.
            QTest::newRow(qPrintable(k + " update, key taken"))
                << k << "update dwb set id=1, acaption=? where id=2"
                << "";
        }
        // The two rows on length are for the server only. An empty cause in the other rows means
        // that the second line of the message is not compared.
        QTest::newRow("SQL insert, name too long") << "SQL"
                                                   << "insert into dwb(lb, acaption) values(0, ?)"
                                                   << "内容超过了字段允许的长度";
        QTest::newRow("SQL update, name too long") << "SQL"
                                                   << "update dwb set acaption=? where id=2"
                                                   << "内容超过了字段允许的长度";
    }
    void failedWritesSayTheyAreWrites() {
        QFETCH(QString, kind);
        QFETCH(QString, statement);
        QFETCH(QString, cause);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        cn->exec(QStringLiteral("insert into dwb(id, lb, acaption) values(1, 0, 'a')"));
        cn->exec(QStringLiteral("insert into dwb(id, lb, acaption) values(2, 0, 'b')"));
        // 101 characters are more than acaption takes on the server. Where the key is the expected
        // problem the name is short, so that the length can't be the reason.
        const QString name = cause.isEmpty() ? QStringLiteral("c") : QString(101, QChar(0x697c));
        try {
            if (statement.startsWith(QLatin1String("insert"))) {
                cn->insert(statement, {name});
            } else {
                cn->exec(statement, {name});
            }
            QFAIL("the write should fail");
        } catch (const DbError& e) {
            // The first line says what failed and the second why, so they are compared one by one.
            const QStringList lines = e.message().split('\n');
            QCOMPARE(lines.constFirst(), QStringLiteral("保存数据失败"));
            if (!cause.isEmpty()) {
                QCOMPARE(lines.value(1), cause);
            }
        }
        // The failed statement has neither added a row nor removed one.
        QCOMPARE(cn->query(QStringLiteral("select acaption from dwb order by id")).rowCount(), 2);
    }

    void failedTransactionChangesNothing_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void failedTransactionChangesNothing() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        try {
            // The transaction lives inside the try block. When the second insert throws, tx is
            // destroyed without commit before the handler runs, and that rolls back the first
            // insert.
            Transaction tx(*cn);
            cn->exec(QStringLiteral("insert into main(xm1) values(?)"), {QStringLiteral("张三")});
            cn->exec(QStringLiteral("insert into no_such_table values(1)"));
            tx.commit();
            QFAIL("the second statement should fail");
        } catch (const DbError& e) {
            QVERIFY(!e.engineMessage().isEmpty());
        }
        // The first insert was valid by itself, so a count of 0 shows that it was undone with the
        // other.
        QCOMPARE(cn->query(QStringLiteral("select count(*) from main")).value(0, 0).toInt(), 0);
    }

    // A value read back is the value stored, a leading U+FEFF included: the row must still be
    // found and matched by what the clerk sees.
    void storedTextKeepsALeadingFeff_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void storedTextKeepsALeadingFeff() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        // One mark in front, two in front and one at the end: a reader that strips a byte order
        // mark would lose the first kind, and one that strips it only once would still change the
        // second.
        const QStringList values{QStringLiteral("\uFEFF张三"), QStringLiteral("\uFEFF\uFEFF李"),
                                 QStringLiteral("王\uFEFF")};
        for (const QString& v : values) {
            cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1栋', ?)"), {v});
        }
        const ResultSet rs = cn->query(QStringLiteral("select xm1 from main order by id"));
        QStringList read;
        for (int r = 0; r < rs.rowCount(); ++r) {
            // The two ways of reading a cell must agree, otherwise a text could be shown in one
            // form and searched for in another.
            QCOMPARE(rs.value(r, 0).toString(), rs.text(r, 0));
            read << rs.text(r, 0);
        }
        QCOMPARE(read, values);
        // What was read finds its row again.
        QCOMPARE(cn->query(QStringLiteral("select count(*) from main where xm1=?"), {read[0]})
                     .value(0, 0)
                     .toInt(),
                 1);
    }

    // The server would cut a value at U+0000 and the file would keep what its text functions
    // cut: both refuse it, and nothing is written.
    void valuesWithNulAreRefused_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void valuesWithNulAreRefused() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        const QString withNul = QStringLiteral("张") + QChar(0) + QStringLiteral("三");
        try {
            cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1栋', ?)"), {withNul});
            QFAIL("stored");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("空字符")), qPrintable(e.message()));
        }
        // The refusal covers bound values in queries too: a value cut at the NUL would search for
        // "张" and could find the wrong person.
        QVERIFY_THROWS_EXCEPTION(
            DbError, cn->query(QStringLiteral("select * from main where xm1=?"), {withNul}));
        QCOMPARE(cn->query(QStringLiteral("select count(*) from main")).value(0, 0).toInt(), 0);
    }

    // The register's search finds the same rows on both kinds: a backslash is a character,
    // "%" and "_" are wildcards, a quote is a character.
    void searchMatchesAlikeOnBothKinds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("found");
        const QStringList all{"a\\b", "a%b", "a_b", "axb", "it's"};
        for (const char* kind : {"MDB", "SQL"}) {
            // Starts a row with the kind already filled in, so the lines below add only the value
            // and the expected names. The kind is part of the row's name to keep the names apart.
            auto row = [kind](const QString& name) -> QTestData& {
                return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, name)))
                       << QString::fromLatin1(kind);
            };
            row("a\\b") << "a\\b" << QStringList{"a\\b"};
            row("backslash") << "\\" << QStringList{"a\\b"};
            // The pattern becomes %\%%. If the backslash were an escape, as it is by default in
            // PostgreSQL's LIKE, this would look for a percent sign and find "a%b".
            row("backslash percent") << "\\%" << QStringList{"a\\b"};
            row("percent") << "%" << all;
            // "_" stands for exactly one character, so all names of the form a, something, b
            // match, and "it's" does not.
            row("underscore") << "a_b" << QStringList{"a\\b", "a%b", "a_b", "axb"};
            row("quote") << "'" << QStringList{"it's"};
        }
    }
    void searchMatchesAlikeOnBothKinds() {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QStringList, found);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        for (const char* name : {"a\\b", "a%b", "a_b", "axb", "it's"}) {
            cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1栋', ?)"),
                     {QString::fromLatin1(name)});
        }
        // The condition is joined to the SQL text, but the values travel separately in params. The
        // two belong together and have to come from the same search.
        const PeopleSearch search = PeopleSearch::like(*cn, QStringLiteral("xm1"),
                                                       QLatin1Char('%') + value + QLatin1Char('%'));
        // Ordering by id returns the names as they were inserted; the lists are compared in order.
        const ResultSet rs = cn->query(
            sql::searchPeople + search.condition + QStringLiteral(" order by id"), search.params);
        QStringList names;
        for (int r = 0; r < rs.rowCount(); ++r) {
            names << rs.text(r, rs.columnIndex(QStringLiteral("xm1")));
        }
        QCOMPARE(names, found);
    }

    void openFailures_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("cause");
        // A wrong password, a damaged start and a file that was not a database all look the same
        // once decryption fails, so they share one message that names both causes.
        const QString passwordOrDamage =
            QStringLiteral("数据库密码不对，或数据库文件 vemra.udl 已损坏。");
        const QString server =
            QStringLiteral("无法连接数据库服务器（服务器没有应答，或拒绝了连接）。");
        QTest::newRow("missing file") << "missing"
                                      << "找不到数据库文件 vemra.udl。";
        QTest::newRow("wrong password") << "password" << passwordOrDamage;
        QTest::newRow("damaged file") << "damaged" << passwordOrDamage;
        QTest::newRow("plain file") << "text" << passwordOrDamage;
        QTest::newRow("missing link file") << "nolink"
                                           << "数据连接文件 dorn.udl 不存在或无法读取。";
        QTest::newRow("empty link file") << "emptylink"
                                         << "数据连接文件 dorn.udl 是空的。";
        QTest::newRow("garbled link file") << "garbled"
                                           << "数据连接文件 dorn.udl 的内容无法识别。";
        QTest::newRow("unreachable server") << "unreachable" << server;
        QTest::newRow("server never answers") << "silent" << server;
        // Without a timeout of its own the wait ends after the default ten seconds.
        QTest::newRow("server never answers, default timeout") << "silent default" << server;
        QTest::newRow("unknown kind") << "kind"
                                      << "未知的数据库类型：ACCESS";
    }
    void openFailures() {
        QFETCH(QString, setup);
        QFETCH(QString, cause);
        test::TempAppFolder folder;
        const QString db = folder.file(QStringLiteral("vemra.udl"));
        const QString link = folder.file(QStringLiteral("dorn.udl"));
        QString kind = QStringLiteral("MDB");
        // Declared at the top of the function so that the port stays open until the connection
        // attempt is over.
        SilentListener listener;
        if (setup == QLatin1String("password")) {
            // Creating a table puts pages under the other password into the file. The temporary
            // connection ends with the statement, so the file is closed before start-up tries it.
            SqlCipherConnection::create(db, QStringLiteral("another password"))
                ->exec(QStringLiteral("create table t(a)"));
        } else if (setup == QLatin1String("damaged")) {
            { test::makeSqlCipherDatabase(); }
            QFile f(db);
            // ReadWrite keeps the rest of the file; WriteOnly alone would cut it to zero length.
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(0);
            // SQLCipher keeps its salt in the first 16 bytes. Overwriting 64 spoils that and the
            // beginning of the encrypted page, so even the right password no longer opens the
            // file.
            f.write(QByteArray(64, 'x'));
        } else if (setup == QLatin1String("text")) {
            writeFile(db, "this is not a database");
        } else if (setup == QLatin1String("nolink")) {
            kind = QStringLiteral("SQL");
        } else if (setup == QLatin1String("emptylink")) {
            kind = QStringLiteral("SQL");
            // The file exists but holds only line ends, which counts as empty and not as garbled.
            writeFile(link, "\n\n");
        } else if (setup == QLatin1String("garbled")) {
            kind = QStringLiteral("SQL");
            // The quote is never closed, so the text can't be parsed. The password in it serves
            // the check on the log further down.
            writeFile(link, "host=127.0.0.1 password='secret-word");
        } else if (setup == QLatin1String("unreachable")) {
            kind = QStringLiteral("SQL");
            // Nothing is expected to listen on port 1, so the attempt is refused; the timeout
            // limits the wait should there be no answer at all.
            writeFile(link,
                      "host=127.0.0.1 port=1 dbname=x user=nobody password=secret-word "
                      "connect_timeout=2");
        } else if (setup.startsWith(QLatin1String("silent"))) {
            kind = QStringLiteral("SQL");
            QVERIFY(listener.listen());
            // Both silent rows come here. Only the plain one sets a timeout of two seconds; the
            // other leaves it out and so tests the default.
            const char* timeout = setup == QLatin1String("silent") ? " connect_timeout=2" : "";
            writeFile(link, QStringLiteral("host=127.0.0.1 port=%1 dbname=x user=nobody "
                                           "password=secret-word%2")
                                .arg(listener.port())
                                .arg(QLatin1String(timeout))
                                .toUtf8());
        } else if (setup == QLatin1String("kind")) {
            kind = QStringLiteral("ACCESS");
        }
        QString shown;
        QVERIFY(!connectsAs(kind, &shown));
        QVERIFY(!DbConnected);
        QCOMPARE(shown, QStringLiteral("数据库连接失败！\n") + cause);
        // For the server no local file may appear at all, and for "missing" the file must stay
        // missing. In the password, damaged and text rows the test made the file itself.
        if (setup == QLatin1String("missing") || kind == QLatin1String("SQL")) {
            QVERIFY2(!QFile::exists(db), "a failed connection must never create a database file");
        }
        // The detail is in the log, the passwords are not.
        QFile log(folder.file(QStringLiteral("temp/tessaly.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        // The log must hold the cause that the user saw, but neither the password from the link
        // file nor the one of the database file.
        QVERIFY2(logged.contains(cause), qPrintable(logged));
        QVERIFY2(!logged.contains(QStringLiteral("secret-word")), qPrintable(logged));
        QVERIFY2(!logged.contains(test::testPassword()), qPrintable(logged));
        // The mask keeps only the read bits of group and others, and both have to be clear: nobody
        // but the owner's account may read the log.
        QCOMPARE(log.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    void connectsToBothKinds_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void connectsToBothKinds() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        // Points start-up at the database just opened, so connectsAs finds one that has the
        // program's tables.
        test::linkStartupTo(kind, *cn);
        QVERIFY(connectsAs(kind));
        QCOMPARE(DbKind, kind);
    }

    // A file or server database without the program's tables is refused before anything is
    // written to it.
    void foreignDatabaseLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("setup");
        QTest::newRow("MDB empty file") << "MDB"
                                        << "empty";
        QTest::newRow("MDB other database") << "MDB"
                                            << "other";
        QTest::newRow("MDB main without dwb") << "MDB"
                                              << "nodwb";
        QTest::newRow("SQL empty schema") << "SQL"
                                          << "empty";
        QTest::newRow("SQL main without dwb") << "SQL"
                                              << "nodwb";
    }
    void foreignDatabaseLeftAlone() {
        QFETCH(QString, kind);
        QFETCH(QString, setup);
        test::TempAppFolder folder;
        const QString db = folder.file(QStringLiteral("vemra.udl"));
        std::unique_ptr<Connection> server;
        if (kind == QLatin1String("SQL")) {
            // The backend opens with the full set of tables, from which the loop drops all but
            // main. opened belongs to this block, so it is moved to server, which is needed for
            // the check after the connection attempt.
            TESSALY_OPEN_BACKEND(opened, kind);
            server = std::move(opened);
            for (const char* table : {"dwb", "ver", "labels1"}) {
                server->exec(QStringLiteral("drop table ") + QLatin1String(table));
            }
            if (setup == QLatin1String("empty")) {
                server->exec(QStringLiteral("drop table main"));
            }
            test::linkStartupTo(kind, *server);
        } else if (setup == QLatin1String("empty")) {
            // SQLite takes a file of zero bytes for a new, empty database. Opening it therefore
            // succeeds, and only the look for the program's tables can refuse it.
            writeFile(db, QByteArray());
        } else {
            // cn closes at the end of this block, so its last writes are in the file before the
            // bytes are taken for comparison.
            auto cn = SqlCipherConnection::create(db, test::testPassword());
            cn->exec(setup == QLatin1String("other") ? QStringLiteral("create table notes(a)")
                                                     : QStringLiteral("create table main(xm1)"));
        }
        QFile before(db);
        // Stays empty for the server, where the checks look at the tables instead.
        const QByteArray bytes = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();

        QString shown;
        QVERIFY(!connectsAs(kind, &shown));
        QVERIFY2(shown.startsWith(QStringLiteral("数据库连接失败！\n")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("不是本程序的数据库")), qPrintable(shown));
        if (kind == QLatin1String("SQL")) {
            // ver was dropped above. If it were back, start-up would have created tables in a
            // database that is not its own.
            QVERIFY(!server->tableExists(QStringLiteral("ver")));
            QVERIFY(!QFile::exists(db));
        } else {
            QFile after(db);
            QVERIFY(after.open(QIODevice::ReadOnly));
            // Byte for byte the same, so not even a header or a version number was written; a
            // journal left behind would be the trace of a write that was begun.
            QCOMPARE(after.readAll(), bytes);
            QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));
        }
    }

    void linkFileForms_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("conninfo");
        QTest::newRow("keywords") << QByteArray("host=db1 dbname=rk\n") << "host=db1 dbname=rk";
        QTest::newRow("uri") << QByteArray("postgresql://db1/rk") << "postgresql://db1/rk";
        // The section line and the comment are skipped, and the bare name that remains is trimmed
        // and taken as a service, giving "service=shequ".
        QTest::newRow("service") << QByteArray("[oledb]\n; comment\n shequ \n") << "service=shequ";
        // The length is needed because the bytes contain zeros: two for the mark and two for each
        // of the three letters make 8. Without it the array would end at the first zero, after the
        // "s".
        QTest::newRow("utf-16 with bom") << QByteArray(
                                                "\xFF\xFE"
                                                "s\0v\0c\0",
                                                8)
                                         << "service=svc";
    }
    void linkFileForms() {
        QFETCH(QByteArray, content);
        QFETCH(QString, conninfo);
        test::TempAppFolder folder;
        writeFile(folder.file(QStringLiteral("dorn.udl")), content);
        QCOMPARE(PgConnection::conninfoFromLinkFile(folder.file(QStringLiteral("dorn.udl"))),
                 conninfo);
    }

    // A long statement on the server calls its waiting while the server works on it; what it
    // returns, and how it fails, are those of the plain exec; afterwards the connection takes
    // the next statement.
    void longStatementsCallWaiting_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("slow");
        // pg_sleep in the from clause yields one row after half a second, so the statement is slow
        // and still inserts exactly one row.
        QTest::newRow("slow write")
            << "insert into dwb(lb, acaption) select 0, 'x' from pg_sleep(0.5)" << false << true;
        // The divisor is always 0, but count(*) is known only after the rows have been read. The
        // error therefore comes after the sleep and not at once.
        QTest::newRow("division by zero after a while")
            << "insert into dwb(lb, aleft) select 0, 1 / (count(*) - count(*))::int "
               "from pg_sleep(0.5)"
            << true << true;
        // The server refuses the unknown table before it runs anything, so there may be no time
        // for a single call of waiting, and the count is not checked.
        QTest::newRow("refused at once") << "insert into no_such_table values(1)" << true << false;
    }
    void longStatementsCallWaiting() {
        QFETCH(QString, statement);
        QFETCH(bool, fails);
        QFETCH(bool, slow);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, QStringLiteral("SQL"));
        // Each in a transaction that is rolled back, as the upgrade's is when a step fails.
        const auto run = [&](const std::function<int()>& exec) -> QString {
            // tx is not committed, so it rolls back when the lambda returns. Both runs thus start
            // from an empty dwb and their texts can be compared directly.
            Transaction tx(*cn);
            try {
                // The count runs inside the transaction and sees the row just inserted. After an
                // error PostgreSQL accepts no more queries in the transaction, so that path
                // returns only the message.
                const int changed = exec();
                return QStringLiteral("changed %1, %2 rows")
                    .arg(changed)
                    .arg(test::column(*cn, "select count(*) from dwb").join(','));
            } catch (const DbError& e) {
                return e.message();
            }
        };
        // The plain exec sets the expected result, whether a count or a message, and the waiting
        // form has to match it word for word.
        const QString plain = run([&] { return cn->exec(statement); });
        int calls = 0;
        const QString waited =
            run([&] { return cn->execWaiting(statement, {}, [&calls] { ++calls; }); });

        QCOMPARE(waited, plain);
        QCOMPARE(waited.startsWith(QStringLiteral("保存数据失败\n")), fails);
        if (!fails) {
            QCOMPARE(waited, QStringLiteral("changed 1, 1 rows"));
        }
        if (slow) {
            // The statement takes half a second, so three calls mean that waiting is called
            // several times a second and not just once at the start or end.
            QVERIFY2(calls >= 3, qPrintable(QString::number(calls)));
        }
        // Both runs were rolled back, and the query also shows that the connection still takes
        // statements after an error.
        QCOMPARE(test::column(*cn, "select count(*) from dwb"), QStringList{"0"});
    }

    // An exception from waiting stops the statement on the server and leaves the connection
    // free for the caller's rollback: nothing of it is written.
    void longStatementStopsWhenWaitingThrows() {
        // A type that shares no base with the program's errors: it has to reach the caller as it
        // is and not be turned into a DbError.
        struct Interrupted {};
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, QStringLiteral("SQL"));
        // The very first call of waiting throws. If the statement were left to run, it would hold
        // the connection for a minute and then insert its row.
        QVERIFY_THROWS_EXCEPTION(
            Interrupted,
            cn->execWaiting("insert into dwb(lb, acaption) select 0, 'x' from pg_sleep(60)", {},
                            [] { throw Interrupted(); }));
        QCOMPARE(test::column(*cn, "select count(*) from dwb"), QStringList{"0"});
        // A plain statement works again at once, and the "y" is the only row afterwards, so
        // nothing of the stopped insert came in late.
        cn->exec("insert into dwb(lb, acaption) values(0, 'y')");
        QCOMPARE(test::column(*cn, "select acaption from dwb"), QStringList{"y"});
    }

    void placeholdersOutsideLiterals() {
        // PostgreSQL wants $1, $2 and so on where the statements use "?". Those inside single
        // quotes (text) and double quotes (names) stay and take no number, so the two real ones
        // become $1 and $2.
        QCOMPARE(PgConnection::numberPlaceholders(
                     QStringLiteral("select '?' , a from t where b=? and c=\"?\" and d=?")),
                 QStringLiteral("select '?' , a from t where b=$1 and c=\"?\" and d=$2"));
    }
};

TESSALY_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
