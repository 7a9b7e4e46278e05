/*
 * Checks that searching people for a piece of text through the gram index gives the same ids in
 * the same order as a plain like scan. PeopleSearch::like turns a column and pattern into a
 * condition with its parameters, and compareWithScan runs it beside the scan for a list of awkward
 * texts. The tests differ mainly in how rows reached the index: inserted, edited, indexed
 * afterwards or copied from the server. Others cover the progress reports of a build, the choice
 * between index and scan, and prepared statements.
 */
#include "TestSupport.h"

#include "data/DbError.h"
#include "data/Grams.h"
#include "data/OfficeCopy.h"
#include "data/PeopleSearch.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "data/Statements.h"

#include <algorithm>

using namespace tessaly;

namespace {

// Names that stress the pattern: quotes, wildcards, a backslash, case, digits, blanks, a
// character beyond the BMP, empty and NULL.
const QList<QVariant> kNames{
    QStringLiteral("王建"),     QStringLiteral("王建国"),
    QStringLiteral("建王"),     QStringLiteral("王"),
    QStringLiteral("李王建华"), QStringLiteral("it's"),
    QStringLiteral("O'Neil"),   QStringLiteral("a%b"),
    QStringLiteral("a_b"),      QStringLiteral("axb"),
    QStringLiteral("a\\b"),     QStringLiteral("\\"),
    QStringLiteral("ABC"),      QStringLiteral("abc"),
    QStringLiteral("aBc1"),     QStringLiteral("12345"),
    QStringLiteral("0123"),     QStringLiteral("a b"),
    QStringLiteral("王 建"),    QStringLiteral("𠀋王"),
    QStringLiteral(""),         QVariant(),
    QStringLiteral("%"),        QStringLiteral("_"),
    QStringLiteral("\"q\""),    QStringLiteral("x:y"),
    QStringLiteral("-a"),       QStringLiteral("OR"),
    QStringLiteral("王建王建"),
};

// What a clerk may type, and what the pattern may then hold.
const QStringList kTyped{
    "",    "王",   "王建", "建国",  "王建国", "建",   "'",   "it's",   "%",   "_",   "a%b",
    "a_b", "a\\b", "\\",   "a",     "A",      "ab",   "bc",  "BC",     "1",   "12",  "123",
    "23",  " ",    "a b",  "王 建", "𠀋",     "𠀋王", "%王", "王%建",  "王_", "_建", "\"",
    "\"q", ":",    "x:y",  "-a",    "OR",     "or",   "*",   "建王建",
};

// Finds the id column by name, so the query may select any columns as long as id is among them.
// The result's order is kept, which lets a comparison of two lists notice a wrong order as well as
// a wrong row.
QList<qint64> ids(Connection& cn, const QString& sql, const Params& params) {
    QList<qint64> out;
    const ResultSet rs = cn.query(sql, params);
    for (int r = 0; r < rs.rowCount(); ++r) {
        out << rs.value(r, rs.columnIndex(QStringLiteral("id"))).toLongLong();
    }
    return out;
}

// Puts the same value in the three columns the tests search, so one set of names exercises each of
// them. One call adds 29 rows, among them an empty name and a NULL.
void insertNames(Connection& cn) {
    for (const QVariant& name : kNames) {
        cn.exec(QStringLiteral("insert into main(dwhzlh1, fz1, xm1) values(?, ?, ?)"),
                {name, name, name});
    }
}

// Every typed text finds through the gram index exactly the rows, in the order, the plain like
// finds.
void compareWithScan(Connection& cn, const QString& column) {
    // Without the index the search could fall back to the scan, and the comparison would prove
    // nothing. A failed check leaves only this helper; the calling test runs on but is still
    // marked as failed.
    QVERIFY(Schema::hasGramIndex(cn, column));
    for (const QString& typed : kTyped) {
        // Wildcards in the typed text are not escaped, so they keep their meaning on both sides:
        // 王_ becomes %王_%, which finds 王建 but not 建王. Empty text becomes %%, which matches every
        // name that is not NULL.
        const QString pattern = '%' + typed + '%';
        const PeopleSearch search = PeopleSearch::like(cn, column, pattern);
        // The reference: the dialect's own like with the pattern as its single parameter, behind
        // the same select the search uses.
        const QList<qint64> scan =
            ids(cn, sql::searchPeople + column + sql::like(cn.dialect()), {pattern});
        const QList<qint64> found = ids(cn, sql::searchPeople + search.condition, search.params);
        // Whole lists are compared, so a missing row, a row found twice and a changed order all
        // count as differences.
        if (found != scan) {
            QFAIL(qPrintable(QStringLiteral("%1 like “%2”: %3 rows, the scan %4")
                                 .arg(column, pattern)
                                 .arg(found.size())
                                 .arg(scan.size())));
        }
    }
}

// A database from before the gram index.
void dropGramIndex(Connection& cn) {
    // On SQLite the index is a table kept up to date by triggers. They go first, as a trigger on
    // main that outlived the table it writes to would make the next insert fail.
    if (cn.dialect() == Dialect::SQLite) {
        for (const char* trigger : {"insert", "update", "delete"}) {
            cn.exec(QStringLiteral("drop trigger main_grams_") + QLatin1String(trigger));
        }
        cn.exec(QStringLiteral("drop table main_grams"));
    } else {
        // The server has an ordinary index per column, which it maintains by itself, so there are
        // no triggers to remove.
        for (const char* c : grams::kColumns) {
            cn.exec(QStringLiteral("drop index ix_main_grams_") + QLatin1String(c));
        }
    }
    QVERIFY(!Schema::hasGramIndex(cn, QStringLiteral("xm1")));
}

// Thrown from a progress callback to stop a build between two steps. It is no DbError, so it
// cannot be mistaken for a failure of the database.
struct Interrupted {};

}  // namespace

class TestPeopleSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gramsOfPatterns_data();
    void gramsOfPatterns();
    void sameRowsAsTheScan_data();
    void sameRowsAsTheScan();
    void buildOverExistingPeople_data();
    void buildOverExistingPeople();
    void serverBuildReportsWhileEachIndexIsMade();
    void copiedFromServerSearchesAsTheScan();
    void commonTextsScanPlainly_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void commonTextsScanPlainly();
    void otherColumnsScan();
    void preparedStatementsRunAgain_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void preparedStatementsRunAgain();
};

// The expected pieces are the ones a matching name must contain. The pattern is cut at its
// wildcards, a run of several characters gives its overlapping pairs, and a run of one gives that
// character.
void TestPeopleSearch::gramsOfPatterns_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("required");
    QTest::newRow("nothing typed") << "%%" << QStringList{};
    QTest::newRow("wildcards only") << "%_%" << QStringList{};
    QTest::newRow("one character") << "%王%" << QStringList{"王"};
    QTest::newRow("two characters") << "%王建%" << QStringList{"王建"};
    // The list is sorted by character code, and 建 comes before 王, so 建国 stands first although it
    // is typed last.
    QTest::newRow("three characters") << "%王建国%" << QStringList{"建国", "王建"};
    // Three runs of one character each, with no pair across a wildcard; B is folded to b.
    QTest::newRow("split by wildcards") << "%a_B%c%" << QStringList{"a", "b", "c"};
    // The first character takes two UTF-16 units but counts as one, so there is a single pair and
    // no half character.
    QTest::newRow("beyond the BMP") << "%𠀋王%" << QStringList{"𠀋王"};
    // The pairs in order are ab, ba and ab again; the second ab is dropped.
    QTest::newRow("repeated pair once") << "%abab%" << QStringList{"ab", "ba"};
}

void TestPeopleSearch::gramsOfPatterns() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, required);
    QCOMPARE(grams::required(pattern, grams::Case::FoldAscii), required);
}

// Two backends times three histories make six rows.
void TestPeopleSearch::sameRowsAsTheScan_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("history");
    for (const char* kind : {"MDB", "SQL"}) {
        for (const char* history : {"inserted", "edited", "indexed later"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, history)))
                << QString::fromLatin1(kind) << QString::fromLatin1(history);
        }
    }
}

void TestPeopleSearch::sameRowsAsTheScan() {
    QFETCH(QString, kind);
    QFETCH(QString, history);
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, kind);
    if (history == QLatin1String("indexed later")) {
        // The schema step builds it over the rows there.
        dropGramIndex(*cn);
        insertNames(*cn);
        Transaction tx(*cn);
        Schema::ensureIndexes(*cn);
        tx.commit();
    } else {
        insertNames(*cn);
    }
    if (history == QLatin1String("edited")) {
        // Edits and deletes through the register reach the index as well.
        cn->exec(QStringLiteral("update main set xm1=?, fz1=? where xm1=?"),
                 {QStringLiteral("赵六"), QStringLiteral("赵六"), QStringLiteral("王建")});
        // No original 王建 is left after the update above, so this one moves the abc row from its
        // old pieces to pieces that have just been given up.
        cn->exec(QStringLiteral("update main set xm1=?, fz1=? where xm1=?"),
                 {QStringLiteral("王建"), QStringLiteral("王建"), QStringLiteral("abc")});
        // A NULL has no pieces: the row must vanish from the index, or the search would name a row
        // that like does not match.
        cn->exec(QStringLiteral("update main set xm1=null, fz1=null where xm1=?"),
                 {QStringLiteral("王建国")});
        cn->exec(QStringLiteral("delete from main where xm1=?"), {QStringLiteral("建王")});
        // Only the key changes here, not the text, so an index that watched just the text columns
        // would go on pointing to the old id.
        cn->exec(QStringLiteral("update main set id=id+1000 where xm1=?"),
                 {QStringLiteral("12345")});
        // The same names once more, so that the texts match edited rows and fresh ones together.
        insertNames(*cn);
    }
    compareWithScan(*cn, QStringLiteral("xm1"));
    compareWithScan(*cn, QStringLiteral("fz1"));
    // The updates of text above leave this column alone, but the delete and the changed key
    // concern it as well.
    compareWithScan(*cn, QStringLiteral("dwhzlh1"));
}

void TestPeopleSearch::buildOverExistingPeople_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("interrupted");
    for (const char* kind : {"MDB", "SQL"}) {
        QTest::addRow("%s built", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s interrupted, built at the next start", kind)
            << QString::fromLatin1(kind) << true;
    }
}

// The first start after the upgrade builds the index in steps it reports; a build stopped
// half-way (the program killed) leaves no half index behind, and the next start builds it whole.
void TestPeopleSearch::buildOverExistingPeople() {
    QFETCH(QString, kind);
    QFETCH(bool, interrupted);
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, kind);
    dropGramIndex(*cn);
    {
        // Enough people for several steps, with gaps in the keys.
        Transaction tx(*cn);
        // 50 rounds of 29 names are 1450 rows, of which the delete below removes about one in
        // seven.
        for (int i = 0; i < 50; ++i) {
            insertNames(*cn);
        }
        cn->exec(QStringLiteral("delete from main where id % 7 = 3"));
        tx.commit();
    }
    if (interrupted) {
        int steps = 0;
        // Never committed, so leaving the block undoes whatever the first step had already built.
        Transaction tx(*cn);
        // The callback throws at its second report, when the build has begun but is not complete.
        QVERIFY_THROWS_EXCEPTION(Interrupted, Schema::ensureIndexes(*cn, [&steps](int) {
                                     if (++steps == 2) {
                                         throw Interrupted();
                                     }
                                 }));
    }
    // Holds for both kinds of row: the index was either dropped and not yet rebuilt, or its build
    // was undone.
    QVERIFY(!Schema::hasGramIndex(*cn, QStringLiteral("xm1")));
    QList<int> reported;
    Transaction tx(*cn);
    Schema::ensureIndexes(*cn, [&reported](int permille) { reported << permille; });
    tx.commit();
    // At least the 0, the 1000 and something between them; otherwise the build did not report in
    // steps.
    QVERIFY2(reported.size() >= 3, qPrintable(QString::number(reported.size())));
    QCOMPARE(reported.first(), 0);
    QCOMPARE(reported.last(), 1000);
    // Equal neighbours are allowed; the reported share just may not go back.
    QVERIFY(std::is_sorted(reported.begin(), reported.end()));
    compareWithScan(*cn, QStringLiteral("xm1"));
    compareWithScan(*cn, QStringLiteral("dwhzlh1"));
    // Once built, a start has nothing to report.
    reported.clear();
    // A second start over the finished index: the callback must not be called even with 0 or 1000,
    // as a caller would show progress for no work.
    Transaction again(*cn);
    Schema::ensureIndexes(*cn, [&reported](int permille) { reported << permille; });
    again.commit();
    QVERIFY(reported.isEmpty());
}

// Each index of the server is one long statement: progress hears its step again and again while
// the server makes it, which is what keeps the window painting.
void TestPeopleSearch::serverBuildReportsWhileEachIndexIsMade() {
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, QStringLiteral("SQL"));
    // The server's indexes are built on the function dropped next, and PostgreSQL refuses to drop
    // a function that an index still depends on.
    dropGramIndex(*cn);
    // A piece function that takes its time over each of the few values.
    cn->exec(QStringLiteral("drop function tessaly_grams(text)"));
    // Keeps the name and signature the index uses. It has to be declared immutable, since
    // PostgreSQL accepts no other function in an index expression, and each value then costs a
    // tenth of a second.
    cn->exec(
        QStringLiteral("create function tessaly_grams(t text) returns text[] language sql "
                       "immutable strict as $$ select array[t] from pg_sleep(0.1) $$"));
    // Inserted while there is no index, so the inserts do not call the slow function; three values
    // make a build last about 0.3 seconds or more.
    for (const char* name : {"王建", "李四", "赵六"}) {
        cn->exec(QStringLiteral("insert into main(dwhzlh1, fz1, xm1) values(?, ?, ?)"),
                 {name, name, name});
    }
    QList<int> reported;
    Transaction tx(*cn);
    Schema::ensureIndexes(*cn, [&reported](int permille) { reported << permille; });
    tx.commit();
    for (const char* c : grams::kColumns) {
        QVERIFY(Schema::hasGramIndex(*cn, QString::fromLatin1(c)));
    }
    QCOMPARE(reported.last(), 1000);
    QVERIFY(std::is_sorted(reported.begin(), reported.end()));
    const int columns = int(std::size(grams::kColumns));
    for (int i = 0; i < columns; ++i) {
        // The same integer arithmetic as the build's reports: three columns, for example, would
        // give the steps 0, 333 and 666.
        const int step = i * 1000 / columns;
        // A single report at the start of each index would give one; three or more show that the
        // callback was called while the statement was running.
        QVERIFY2(reported.count(step) >= 3,
                 qPrintable(
                     QStringLiteral("step %1 heard %2 times").arg(step).arg(reported.count(step))));
    }
}

// The file copied from the server indexes its people in one batch after the last: every search
// of the copy finds what the plain scan finds, of the people copied (whose keys the copy keeps,
// at and below zero too) and of those added afterwards.
void TestPeopleSearch::copiedFromServerSearchesAsTheScan() {
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(server, QStringLiteral("SQL"));
    insertNames(*server);
    // Moves the keys 1 to 10 to -9 to 0. The targets were free, so no two rows collide on the way.
    server->exec(QStringLiteral("update main set id=id-10 where id<=10"));
    insertNames(*server);
    // fromServer() is given only a folder, so it has to learn from the startup settings which
    // server to copy.
    test::linkStartupTo(QStringLiteral("SQL"), *server);

    OfficeCopy::fromServer(AppPath);

    auto copy =
        SqlCipherConnection::open(folder.file(QStringLiteral("vemra.udl")), test::testPassword());
    // 1 - 10 = -9: the smallest key arrived unchanged and was not numbered anew.
    QCOMPARE(test::column(*copy, QStringLiteral("select min(id) from main")), QStringList{"-9"});
    for (const char* c : grams::kColumns) {
        compareWithScan(*copy, QString::fromLatin1(c));
    }
    // People added after the copy reach the index only if the copy also received what keeps it up
    // to date, so the comparison is made again.
    insertNames(*copy);
    for (const char* c : grams::kColumns) {
        compareWithScan(*copy, QString::fromLatin1(c));
    }
}

// A text the index would name too many rows for goes without it; a rare one with it. Either
// way the rows are the scan's.
void TestPeopleSearch::commonTextsScanPlainly() {
    QFETCH(QString, kind);
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, kind);
    {
        Transaction tx(*cn);
        auto insert = cn->prepare(QStringLiteral("insert into main(dwhzlh1, xm1) values(?, ?)"));
        // The bound is included, so kMostIndexed + 1 names begin with 王, one more than the index
        // may name for a search.
        for (int i = 0; i <= PeopleSearch::kMostIndexed; ++i) {
            insert->bindText(0, "1栋");
            insert->bindText(1, QStringLiteral("王%1").arg(i).toUtf8());
            insert->exec();
        }
        // One last person whose characters occur in no other name, for the rare searches.
        insert->bindText(0, "1栋");
        insert->bindText(1, "欧阳末");
        insert->exec();
        tx.commit();
    }
    const QString plain = QStringLiteral("xm1") + sql::like(cn->dialect());
    // The plain condition takes the pattern alone; a second parameter shows that the index is used
    // too.
    const auto viaIndex = [](const PeopleSearch& s) { return s.params.size() == 2; };
    // The typed 王_ has no more to look up than 王, since the wildcard adds no piece, and so is just
    // as common. 王1 gives a pair that names such as 王0 and 王2 lack, which brings it under the
    // limit.
    for (const auto& [typed, indexed] :
         std::initializer_list<std::pair<const char*, bool>>{{"王", false},
                                                             {"王_", false},
                                                             {"王1", true},
                                                             {"王400", true},
                                                             {"欧阳", true},
                                                             {"阳末", true}}) {
        const QString pattern = '%' + QString::fromUtf8(typed) + '%';
        const PeopleSearch search = PeopleSearch::like(*cn, QStringLiteral("xm1"), pattern);
        QVERIFY2(viaIndex(search) == indexed, typed);
        // Here the condition must be the plain one word for word, with no leftover of an index
        // lookup.
        if (!indexed) {
            QCOMPARE(search.condition, plain);
        }
        QCOMPARE(ids(*cn, sql::searchPeople + search.condition, search.params),
                 ids(*cn, sql::searchPeople + plain, {pattern}));
    }
}

// bzb1 has no gram index, so the search must come back as the plain like with the pattern as its
// only parameter, even though the database has the index for other columns.
void TestPeopleSearch::otherColumnsScan() {
    test::TempAppFolder folder;
    auto cn = test::makeSqlCipherDatabase();
    const PeopleSearch search = PeopleSearch::like(*cn, QStringLiteral("bzb1"), "%王%");
    QCOMPARE(search.condition, QStringLiteral("bzb1") + sql::like(cn->dialect()));
    QCOMPARE(search.params, Params{QStringLiteral("%王%")});
}

void TestPeopleSearch::preparedStatementsRunAgain() {
    QFETCH(QString, kind);
    test::TempAppFolder folder;
    TESSALY_OPEN_BACKEND(cn, kind);
    auto insert =
        cn->prepare(QStringLiteral("insert into main(dwhzlh1, xm1, fh1) values(?, ?, ?)"));
    insert->bindText(0, "1栋");
    insert->bindText(1, "张三");
    insert->bindText(2, "01-01");
    QCOMPARE(insert->exec(), 1);
    // Values do not carry over to the next run.
    insert->bindText(0, "2栋");
    insert->bindText(1, "it's");
    QCOMPARE(insert->exec(), 1);
    // The length is given because a text read up to its terminator would end at the zero byte and
    // lose the b. Such a text is refused when it is bound, before anything runs.
    QVERIFY_THROWS_EXCEPTION(DbError, insert->bindText(1, QByteArrayView("a\0b", 3)));
    const ResultSet rs =
        cn->query(QStringLiteral("select dwhzlh1, xm1, fh1 from main order by id"));
    // The refused text added no row, so only the two runs count.
    QCOMPARE(rs.rowCount(), 2);
    QCOMPARE(rs.text(1, 1), QStringLiteral("it's"));
    // The second run left the third value unbound; it must be stored as NULL and not as the 01-01
    // of the first run.
    QVERIFY(rs.isNull(1, 2));
    auto update = cn->prepare(QStringLiteral("update main set fh1=? where dwhzlh1=?"));
    update->bindText(0, "09-09");
    update->bindText(1, "不存在");
    // exec() returns the number of rows it changed, so matching nobody gives 0 and is no error.
    QCOMPARE(update->exec(), 0);
}

// Nothing here shows a window, so the test runs on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(TestPeopleSearch)
#include "tst_peoplesearch.moc"
