#include "TestSupport.h"

#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PgConnection.h"
#include "data/SqlCipherConnection.h"
#include "data/Statements.h"

#include <QDir>
#include <QFile>

using namespace tessaly;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Connects the way start-up does; a failure only leaves DbConnected false.
bool connectsAs(const QString& kind) {
    qputenv("TESSALY_DB_KIND", kind.toUtf8());
    TFdm dm;
    qunsetenv("TESSALY_DB_KIND");
    return DbConnected && dm.cn;
}

}  // namespace

class TestConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statementsBindValues_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void statementsBindValues() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        const QString tricky = QStringLiteral("O'Neil \"楼\" ?; drop table main; --");
        const qint64 id =
            cn->insert(QStringLiteral("insert into dwb(lb, acaption, aleft) values(?, ?, ?)"),
                       {1, tricky, 101});
        QVERIFY(id > 0);
        const qint64 id2 = cn->insert(QStringLiteral("insert into dwb(lb, acaption) values(?, ?)"),
                                      {0, QStringLiteral("第二")});
        QVERIFY(id2 > id);
        const ResultSet rs = cn->query(
            QStringLiteral("select id, acaption, aleft, atop from dwb where acaption=? and lb=?"),
            {tricky, 1});
        QCOMPARE(rs.rowCount(), 1);
        QCOMPARE(rs.value(0, rs.columnIndex(QStringLiteral("ID"))).toLongLong(), id);
        QCOMPARE(rs.text(0, 1), tricky);
        QCOMPARE(rs.value(0, 2).toInt(), 101);
        QVERIFY(rs.isNull(0, 3));
        QCOMPARE(cn->exec(QStringLiteral("update dwb set atop=? where lb=?"), {7, 1}), 1);
        QVERIFY(cn->tableExists(QStringLiteral("main")));
        QVERIFY(!cn->tableExists(QStringLiteral("labels2")));
    }

    void failedTransactionChangesNothing_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void failedTransactionChangesNothing() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        try {
            Transaction tx(*cn);
            cn->exec(QStringLiteral("insert into main(xm1) values(?)"), {QStringLiteral("张三")});
            cn->exec(QStringLiteral("insert into no_such_table values(1)"));
            tx.commit();
            QFAIL("the second statement should fail");
        } catch (const DbError& e) {
            QVERIFY(!e.engineMessage().isEmpty());
        }
        QCOMPARE(cn->query(QStringLiteral("select count(*) from main")).value(0, 0).toInt(), 0);
    }

    // A value read back is the value stored, a leading U+FEFF included: the row must still be
    // found and matched by what the clerk sees.
    void storedTextKeepsALeadingFeff_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void storedTextKeepsALeadingFeff() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        const QStringList values{QStringLiteral("\uFEFF张三"), QStringLiteral("\uFEFF\uFEFF李"),
                                 QStringLiteral("王\uFEFF")};
        for (const QString& v : values) {
            cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1栋', ?)"), {v});
        }
        const ResultSet rs = cn->query(QStringLiteral("select xm1 from main order by id"));
        QStringList read;
        for (int r = 0; r < rs.rowCount(); ++r) {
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
            auto row = [kind](const QString& name) -> QTestData& {
                return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, name)))
                       << QString::fromLatin1(kind);
            };
            row("a\\b") << "a\\b" << QStringList{"a\\b"};
            row("backslash") << "\\" << QStringList{"a\\b"};
            row("backslash percent") << "\\%" << QStringList{"a\\b"};
            row("percent") << "%" << all;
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
        const ResultSet rs = cn->query(sql::searchPeople(QStringLiteral("xm1"), cn->dialect()) +
                                           QStringLiteral(" order by id"),
                                       {QLatin1Char('%') + value + QLatin1Char('%')});
        QStringList names;
        for (int r = 0; r < rs.rowCount(); ++r) {
            names << rs.text(r, rs.columnIndex(QStringLiteral("xm1")));
        }
        QCOMPARE(names, found);
    }

    void openFailures_data() {
        QTest::addColumn<QString>("setup");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("wrong password") << "password";
        QTest::newRow("damaged file") << "damaged";
        QTest::newRow("plain file") << "text";
        QTest::newRow("missing link file") << "nolink";
        QTest::newRow("empty link file") << "emptylink";
        QTest::newRow("unreachable server") << "unreachable";
        QTest::newRow("unknown kind") << "kind";
    }
    void openFailures() {
        QFETCH(QString, setup);
        test::TempAppFolder folder;
        const QString db = folder.file(QStringLiteral("vemra.udl"));
        QString kind = QStringLiteral("MDB");
        if (setup == QLatin1String("password")) {
            SqlCipherConnection::create(db, QStringLiteral("another password"))
                ->exec(QStringLiteral("create table t(a)"));
        } else if (setup == QLatin1String("damaged")) {
            { test::makeSqlCipherDatabase(); }
            QFile f(db);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(0);
            f.write(QByteArray(64, 'x'));
        } else if (setup == QLatin1String("text")) {
            writeFile(db, "this is not a database");
        } else if (setup == QLatin1String("nolink")) {
            kind = QStringLiteral("SQL");
        } else if (setup == QLatin1String("emptylink")) {
            kind = QStringLiteral("SQL");
            writeFile(folder.file(QStringLiteral("dorn.udl")), "\n\n");
        } else if (setup == QLatin1String("unreachable")) {
            kind = QStringLiteral("SQL");
            writeFile(folder.file(QStringLiteral("dorn.udl")),
                      "host=127.0.0.1 port=1 dbname=x user=nobody password=secret-word "
                      "connect_timeout=2");
        } else if (setup == QLatin1String("kind")) {
            kind = QStringLiteral("ACCESS");
        }
        QVERIFY(!connectsAs(kind));
        QVERIFY(!DbConnected);
        if (setup == QLatin1String("missing") || kind == QLatin1String("SQL")) {
            QVERIFY2(!QFile::exists(db), "a failed connection must never create a database file");
        }
    }

    void connectsToBothKinds_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void connectsToBothKinds() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        if (kind == QLatin1String("SQL")) {
            TESSALY_OPEN_BACKEND(probe, kind);  // skips or fails without a server
            writeFile(folder.file(QStringLiteral("dorn.udl")),
                      "; data link\n" + qgetenv("TESSALY_TEST_PG") + "\n");
        } else {
            test::makeSqlCipherDatabase();
        }
        QVERIFY(connectsAs(kind));
        QCOMPARE(DbKind, kind);
    }

    void linkFileForms_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("conninfo");
        QTest::newRow("keywords") << QByteArray("host=db1 dbname=rk\n") << "host=db1 dbname=rk";
        QTest::newRow("uri") << QByteArray("postgresql://db1/rk") << "postgresql://db1/rk";
        QTest::newRow("service") << QByteArray("[oledb]\n; comment\n shequ \n") << "service=shequ";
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

    void placeholdersOutsideLiterals() {
        QCOMPARE(PgConnection::numberPlaceholders(
                     QStringLiteral("select '?' , a from t where b=? and c=\"?\" and d=?")),
                 QStringLiteral("select '?' , a from t where b=$1 and c=\"?\" and d=$2"));
    }
};

TESSALY_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
