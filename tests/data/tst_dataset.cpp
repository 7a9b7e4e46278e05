/*
 * Drives Dataset, an editable list over one select statement, through the ways a record is added,
 * changed, deleted or given up, and compares what the list shows with what the database holds.
 * Tests with a kind column repeat their cases on the file database (MDB) and on the server (SQL).
 * Fixture supplies three people and a dataset listing them, and short scripts of steps act on its
 * current record. Other tests read long lists in pieces while a second connection writes, to show
 * that no row is lost, doubled or kept locked. The dataset works through a plain pointer to the
 * connection, which therefore has to outlive it.
 */
#include "TestSupport.h"

#include "data/Dataset.h"
#include "data/DbError.h"

#include <QSignalSpy>
#include <algorithm>

using namespace tessaly;

// Lets the state travel in a QVariant, which is how Qt Test stores the values of a data column.
Q_DECLARE_METATYPE(Dataset::State)

namespace {

const QString kListed = QStringLiteral("select * from main where 1=1 order by id");

// People P0000, P0001 ... in building 1栋, added after those already stored.
void addNumbered(Connection& cn, int count) {
    Transaction t(cn);
    for (int i = 0; i < count; ++i) {
        // Padding to four digits makes the names sort as text in the order of their keys, and
        // makes a search for P59 find P5900 to P5999 but not P0590.
        cn.exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1栋', ?)"),
                {QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'))});
    }
    t.commit();
}

// Reads the first column of the result as keys, in the order the statement gives them.
QList<qint64> keys(Connection& cn, const QString& sql) {
    const ResultSet rs = cn.query(sql);
    QList<qint64> out;
    for (int r = 0; r < rs.rowCount(); ++r) {
        out << rs.value(r, 0).toLongLong();
    }
    return out;
}

// Three people A, B, C in a fresh database of the row's kind, listed in id order.
struct Fixture {
    // Takes over the connection. People stored beforehand keep the lower keys, so after
    // addNumbered with 1000 the three added here are the last of 1003.
    explicit Fixture(std::unique_ptr<Connection> connection) : cn(std::move(connection)) {
        for (const char* name : {"A", "B", "C"}) {
            cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1栋', ?)"),
                     {QString::fromLatin1(name)});
        }
        ds.setConnection(cn.get());
        ds.setSql(kListed);
        ds.open();
    }
    // Asks the table directly and not through the dataset, so a value that is typed but not yet
    // posted does not show up here.
    QStringList stored() const {
        return test::column(*cn, QStringLiteral("select xm1 from main order by id"));
    }
    // Runs one step of a script: append, edit, post, cancel, remove, browse, reopen,
    // move:N, set:TEXT (the name of the current record; a new one also gets a building, since
    // no person is stored without).
    void run(const QString& step) {
        if (step == QLatin1String("append")) {
            ds.append();
        } else if (step == QLatin1String("edit")) {
            ds.edit();
        } else if (step == QLatin1String("post")) {
            ds.post();
        } else if (step == QLatin1String("cancel")) {
            ds.cancel();
        } else if (step == QLatin1String("remove")) {
            ds.remove();
        } else if (step == QLatin1String("browse")) {
            ds.checkBrowseMode();
        } else if (step == QLatin1String("reopen")) {
            // A record may still be pending when the statement is set. That is the point of this
            // step: the change has to be given up, not posted.
            ds.setSql(kListed);
            ds.open();
        } else if (step.startsWith(QLatin1String("move:"))) {
            ds.setRecNo(step.mid(5).toInt());
        } else if (step.startsWith(QLatin1String("set:"))) {
            // In browse state this starts an edit by itself, so a script needs no edit step before
            // it.
            ds.setValue(QStringLiteral("xm1"), step.mid(4));
            // Filled in only when empty, so changing the name of a stored person leaves the
            // building alone.
            if (ds.text(QStringLiteral("dwhzlh1")).isEmpty()) {
                ds.setValue(QStringLiteral("dwhzlh1"), QStringLiteral("1栋"));
            }
        } else {
            // Ends the program, so a misspelt step cannot pass as a step that did nothing.
            qFatal("unknown step %s", qPrintable(step));
        }
    }
    // Declared before ds and therefore destroyed after it: the dataset still has a live connection
    // while it is torn down.
    std::unique_ptr<Connection> cn;
    Dataset ds;
};

// Adds one row per backend with the same script and the same expected outcome, named for example
// "MDB cancel drops a new record".
void addBothKinds(const char* name, const QStringList& steps, Dataset::State state, int count,
                  int recNo, const QString& current, const QStringList& stored) {
    for (const char* kind : {"MDB", "SQL"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, name)))
            << QString::fromLatin1(kind) << steps << state << count << recNo << current << stored;
    }
}

}  // namespace

class TestDataset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pendingRecordLifecycle_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<Dataset::State>("state");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("recNo");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("stored");
        using S = Dataset::State;
        const QStringList abc{"A", "B", "C"};
        // The first new record takes index 3, after C. The second add drops it unchanged and puts
        // another one at 3: four rows listed, three stored.
        addBothKinds("second add drops an unchanged new record", {"append", "append"}, S::Insert, 4,
                     3, QString(), abc);
        // Here D is posted and keeps index 3, so the next new record stands at 4 and the list has
        // five rows.
        addBothKinds("second add posts a changed new record", {"append", "set:D", "append"},
                     S::Insert, 5, 4, QString(), {"A", "B", "C", "D"});
        addBothKinds("add posts a changed edit first", {"move:1", "set:X", "append"}, S::Insert, 4,
                     3, QString(), {"A", "X", "C"});
        // The add started from row 1, yet C at index 2 is current afterwards: when the new last
        // row goes, the row before it takes over, not the one the user came from.
        addBothKinds("delete of a pending new record touches no row",
                     {"move:1", "append", "set:D", "remove"}, S::Browse, 3, 2, "C", abc);
        // The typed X is lost together with the row. The record number stays 1, and C has moved up
        // into that place.
        addBothKinds("delete of a pending edit deletes that record", {"move:1", "set:X", "remove"},
                     S::Browse, 2, 1, "C", {"A", "C"});
        // The opposite of moving away, which posts the same change: D is not stored, and the list
        // starts again at its first record.
        addBothKinds("new statement drops a changed new record", {"append", "set:D", "reopen"},
                     S::Browse, 3, 0, "A", abc);
        addBothKinds("new statement drops a changed edit", {"set:X", "reopen"}, S::Browse, 3, 0,
                     "A", abc);
        // Leaving the row is enough to store X; the script has no post step.
        addBothKinds("moving posts a changed edit", {"set:X", "move:2"}, S::Browse, 3, 2, "C",
                     {"X", "B", "C"});
        addBothKinds("moving drops an unchanged edit", {"edit", "move:2"}, S::Browse, 3, 2, "C",
                     abc);
        addBothKinds("moving posts a changed new record", {"append", "set:D", "move:0"}, S::Browse,
                     4, 0, "A", {"A", "B", "C", "D"});
        addBothKinds("moving drops an unchanged new record", {"append", "move:1"}, S::Browse, 3, 1,
                     "B", abc);
        addBothKinds("cancel restores the edited record", {"set:X", "cancel"}, S::Browse, 3, 0, "A",
                     abc);
        // As with the delete of a new record, the last remaining row becomes current, here C at
        // index 2.
        addBothKinds("cancel drops a new record", {"append", "set:D", "cancel"}, S::Browse, 3, 2,
                     "C", abc);
        addBothKinds("post of an unchanged edit writes nothing", {"edit", "post"}, S::Browse, 3, 0,
                     "A", abc);
        // Posting does not move the current record: D stays at index 3 and the state is back to
        // browse.
        addBothKinds("browse mode posts a changed record", {"append", "set:D", "browse"}, S::Browse,
                     4, 3, "D", {"A", "B", "C", "D"});
        // The list already shows Y while the table still holds C, because nothing has been posted.
        addBothKinds("typing into a browsed record starts an edit", {"move:2", "set:Y"}, S::Edit, 3,
                     2, "Y", abc);
    }

    void pendingRecordLifecycle() {
        QFETCH(QString, kind);
        QFETCH(QStringList, steps);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        // The connection moves into the fixture and cn is empty from here on; later statements
        // have to go through f.cn.
        Fixture f(std::move(cn));
        for (const QString& step : steps) {
            f.run(step);
        }
        QFETCH(Dataset::State, state);
        QFETCH(int, count);
        QFETCH(int, recNo);
        QFETCH(QString, current);
        QFETCH(QStringList, stored);
        QCOMPARE(f.ds.state(), state);
        QCOMPARE(f.ds.recordCount(), count);
        QCOMPARE(f.ds.recNo(), recNo);
        QCOMPARE(f.ds.text(QStringLiteral("xm1")), current);
        QCOMPARE(f.stored(), stored);
    }

    // Rows read on demand (A, B, C and a thousand more): a change made while rows are still unread
    // is stored at once (another workstation sees it), and once every row is read the list holds
    // each stored row once.
    void changesWhileRowsAreUnread_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("count");
        for (const char* kind : {"MDB", "SQL"}) {
            auto row = [kind](const char* name, const QStringList& steps, int count) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, name)))
                    << QString::fromLatin1(kind) << steps << count;
            };
            // The 1000 numbered people and A, B, C make 1003. An edit keeps that count, a new
            // record makes it 1004 and a delete 1002.
            row("edit", {"move:5", "set:X", "post"}, 1003);
            row("new record", {"append", "set:N", "post"}, 1004);
            // The fetch step adds rows to the list while the new record waits in it without being
            // stored. The post that follows must still reach that record and not a row that came
            // in meanwhile.
            row("new record pending while rows are read", {"append", "set:N", "fetch", "post"},
                1004);
            row("edit pending while rows are read", {"move:7", "set:Y", "fetch", "post"}, 1003);
            row("delete", {"move:2", "remove"}, 1002);
            // The second set edits the record just posted, so N becomes M in the same row and the
            // count stays 1004.
            row("new record then edited", {"append", "set:N", "post", "set:M", "post"}, 1004);
        }
    }
    void changesWhileRowsAreUnread() {
        QFETCH(QString, kind);
        QFETCH(QStringList, steps);
        QFETCH(int, count);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        addNumbered(*cn, 1000);
        Fixture f(std::move(cn));
        // The fixture has already opened the list once. Reading on demand is switched on before
        // this second open, so that its first read stops after kFirstRows.
        f.ds.setFetchOnDemand(true);
        f.ds.setSql(kListed);
        f.ds.open();
        QCOMPARE(f.ds.recordCount(), Dataset::kFirstRows);
        QVERIFY(f.ds.canFetchMore());
        for (const QString& step : steps) {
            // The fixture does not know this step and would end the program on it, so it is
            // handled here.
            if (step == QLatin1String("fetch")) {
                f.ds.fetchMore();
            } else {
                f.run(step);
            }
        }
        // Rows must still be unread when the script ends; otherwise the case would say nothing
        // about changes in a half-read list.
        QVERIFY(f.ds.canFetchMore());
        QStringList stored = f.stored();
        // A second connection sees committed rows only, so equal names show that the change was
        // not left in an open transaction.
        const auto other = test::openSecondConnection(kind, *f.cn);
        const ResultSet seen = other->query(QStringLiteral("select xm1 from main order by id"));
        QStringList seenNames;
        for (int r = 0; r < seen.rowCount(); ++r) {
            seenNames << seen.text(r, 0);
        }
        QCOMPARE(seenNames, stored);

        f.ds.fetchAll();
        QVERIFY(!f.ds.canFetchMore());
        QCOMPARE(f.ds.recordCount(), count);
        QStringList listed;
        for (int r = 0; r < f.ds.recordCount(); ++r) {
            listed << f.ds.valueAt(r, f.ds.fieldIndex(QStringLiteral("xm1"))).toString();
        }
        // A record posted halfway may stand before rows with lower keys, so the order is not
        // compared. Sorting both sides still reveals a name that is missing or listed twice.
        listed.sort();
        stored.sort();
        QCOMPARE(listed, stored);
    }

    // Another copy of the program writes while this one's list is half read: its writes go
    // through at once (nothing of the list is held open in the database), and the list ends
    // with every row that was stored throughout, once each, as it stood when it was read.
    void anotherCopyWritesWhileAListIsHalfRead_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void anotherCopyWritesWhileAListIsHalfRead() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        addNumbered(*cn, 1000);
        Fixture f(std::move(cn));
        f.ds.setFetchOnDemand(true);
        f.ds.setSql(kListed);
        f.ds.open();
        QVERIFY(f.ds.canFetchMore());
        const int read = f.ds.recordCount();
        const QList<qint64> ids = keys(*f.cn, QStringLiteral("select id from main order by id"));
        // Keys rise in the order of insertion and the names count from 0, so index 5 is P0005,
        // index 900 is P0900 and index 950 is P0950.
        const qint64 early = ids.at(5);      // read already
        const qint64 late = ids.at(900);     // not read yet
        const qint64 removed = ids.at(950);  // not read yet

        const auto other = test::openSecondConnection(kind, *f.cn);
        {
            // A cursor or lock left open by the half-read list would make these writes wait or
            // fail.
            Transaction t(*other);
            other->exec(QStringLiteral("update main set xm1='早' where id=?"), {early});
            other->exec(QStringLiteral("update main set xm1='晚' where id=?"), {late});
            other->exec(QStringLiteral("delete from main where id=?"), {removed});
            other->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('9栋', '新')"));
            t.commit();
        }
        // Reads a few more rows between two writes, to show that a continued read leaves nothing
        // open either. The next write changes a row that is still unread.
        f.ds.fetchMore(10);
        other->exec(QStringLiteral("update main set fh1='01-01' where id=?"), {late});

        f.ds.fetchAll();
        const int id = f.ds.fieldIndex(QStringLiteral("id"));
        const int name = f.ds.fieldIndex(QStringLiteral("xm1"));
        QList<qint64> listed;
        QString earlyName;
        QString lateName;
        for (int r = 0; r < f.ds.recordCount(); ++r) {
            listed << f.ds.valueAt(r, id).toLongLong();
            if (listed.last() == early) {
                earlyName = f.ds.valueAt(r, name).toString();
            } else if (listed.last() == late) {
                lateName = f.ds.valueAt(r, name).toString();
                QCOMPARE(f.ds.valueAt(r, f.ds.fieldIndex(QStringLiteral("fh1"))).toString(),
                         QStringLiteral("01-01"));
            }
        }
        // Of the 1003 keys the deleted one goes, which leaves 1002. The new person in 9栋 is not
        // expected, since that row was stored after the list was opened.
        QList<qint64> expected = ids;
        expected.removeOne(removed);
        QCOMPARE(listed, expected);
        // Index 5 was part of the first read. Without that, the old name expected next would prove
        // nothing.
        QVERIFY(read > 5);
        // Rows already read are not refreshed: the list keeps P0005 although the table has the new
        // name by now.
        QCOMPARE(earlyName, QStringLiteral("P0005"));
        QCOMPARE(lateName, QStringLiteral("晚"));
    }

    // A list read within a time budget of none returns from open before its rows are found;
    // they come in later turns of the event loop, the same rows as the plain select gives,
    // and the first becomes the current record. A new statement ends the old reading: nothing
    // of the old one is added afterwards.
    void rowsComeInLaterTurns_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("superseded");
        for (const char* kind : {"MDB", "SQL"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 alone").arg(kind)))
                << QString::fromLatin1(kind) << QString();
            // The earlier search matches P5000 to P5999, which include the hundred names of the
            // second one. Rows still arriving from the old reading would therefore show up as
            // extra or doubled names.
            QTest::newRow(qPrintable(QStringLiteral("%1 after another search").arg(kind)))
                << QString::fromLatin1(kind) << QStringLiteral("%P5%");
        }
    }
    void rowsComeInLaterTurns() {
        QFETCH(QString, kind);
        QFETCH(QString, superseded);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        addNumbered(*cn, 6000);
        const QString search = QStringLiteral("select * from main where xm1 like ?");
        // Matches P5900 to P5999. They lie near the end of 6000 rows, so the reading has to pass
        // many rows without a match before it finds the first.
        const Params late{QStringLiteral("%P59%")};  // the last hundred, beyond the first range
        const QStringList expected = test::column(
            *cn, QStringLiteral("select xm1 from main where xm1 like ? order by id"), late);
        QCOMPARE(expected.size(), 100);
        Fixture f(std::move(cn));
        f.ds.setFetchOnDemand(true);
        // With no time to spend, open must return at once and leave the search to the event loop.
        f.ds.setFetchBudget(0);
        if (!superseded.isEmpty()) {
            f.ds.setSql(search, {superseded});
            f.ds.open();
            QVERIFY(f.ds.isReading());
        }
        // Created after the first search was opened, so signals sent during that open are not
        // counted for the second.
        QSignalSpy fetched(&f.ds, &Dataset::rowsFetched);
        f.ds.setSql(search, late);
        f.ds.open();
        // An empty list without a current record does not mean that nothing was found; isReading()
        // tells the two apart.
        QCOMPARE(f.ds.recordCount(), 0);
        QCOMPARE(f.ds.recNo(), -1);
        QVERIFY(f.ds.isReading());
        // The reading goes on in the event loop, which does not run by itself inside a test
        // function.
        while (f.ds.isReading()) {
            QCoreApplication::processEvents();
        }
        QVERIFY(!fetched.isEmpty());
        QCOMPARE(f.ds.recNo(), 0);
        // The reading in the background may end before the list is complete, so the rest is
        // fetched before comparing.
        f.ds.fetchAll();
        QStringList listed;
        for (int r = 0; r < f.ds.recordCount(); ++r) {
            listed << f.ds.valueAt(r, f.ds.fieldIndex(QStringLiteral("xm1"))).toString();
        }
        QCOMPARE(listed, expected);
    }

    // A read in steps goes through the rest of a list a turn at a time, saying how far it is,
    // and is the only one reading meanwhile (a view's wish waits); another copy's writes
    // between two steps go through, and the list ends with every row stored throughout, once,
    // in key order. Stopped, it keeps what it read and reads on as before.
    void readingInStepsListsEveryRowOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("stopAt");  // the step told to stop; 0 for none
        for (const char* kind : {"MDB", "SQL"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 to the end").arg(kind)))
                << QString::fromLatin1(kind) << 0;
            QTest::newRow(qPrintable(QStringLiteral("%1 stopped").arg(kind)))
                << QString::fromLatin1(kind) << 2;
        }
    }
    void readingInStepsListsEveryRowOnce() {
        QFETCH(QString, kind);
        QFETCH(int, stopAt);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        {
            // Keys far apart: a range of keys holds few rows.
            Transaction t(*cn);
            // Keys run from 1000 to 300000 in steps of 1000. The gaps make the read take several
            // steps although there are only 300 rows.
            for (int i = 1; i <= 300; ++i) {
                cn->exec(QStringLiteral("insert into main(id, dwhzlh1, xm1) values(?, '1栋', ?)"),
                         {qint64(i) * 1000, QStringLiteral("P%1").arg(i)});
            }
            t.commit();
        }
        // Made without the fixture, whose three people would follow the numbered ones; here the
        // last row is the one with key 300000.
        Dataset ds(cn.get());
        ds.setFetchOnDemand(true);
        ds.setFetchBudget(0);
        ds.setSql(kListed);
        ds.open();
        QList<qint64> expected = keys(*cn, QStringLiteral("select id from main order by id"));
        // Taken before the list of expected keys is shortened: late is 300000, and takeAt then
        // removes and returns 299000, the last but one.
        const qint64 late = expected.last();
        const qint64 removed = expected.takeAt(expected.size() - 2);
        const auto other = test::openSecondConnection(kind, *cn);
        QList<int> told;
        bool alone = true;
        QString writeFailure;
        // The callback runs between two steps with the share read so far in thousandths, and its
        // return value decides whether the reading goes on.
        const bool complete = ds.fetchAllInSteps([&](int permille) {
            told << permille;
            const int read = ds.recordCount();
            // Plays a view asking for more rows in the middle of the reading. The row count must
            // not change during the call.
            ds.requestRows(50);
            alone = alone && ds.recordCount() == read;
            // One write in the first pause is enough, as both rows it touches stand at the very
            // end of the list and are still unread.
            if (told.size() == 1) {
                try {
                    Transaction t(*other);
                    other->exec(QStringLiteral("update main set xm1='晚' where id=?"), {late});
                    other->exec(QStringLiteral("delete from main where id=?"), {removed});
                    other->exec(
                        QStringLiteral("insert into main(dwhzlh1, xm1) values('9栋', '新')"));
                    t.commit();
                } catch (const std::exception& e) {
                    // The message is kept and compared after the reading, so a failed write shows
                    // its own text and does not break off the reading through an exception.
                    writeFailure = QString::fromUtf8(e.what());
                }
            }
            // At least one value has been told by now, so a stopAt of 0 never matches and the
            // reading runs to the end. With 2, the second call returns false.
            return told.size() != stopAt;
        });
        QCOMPARE(writeFailure, QString());
        QVERIFY(alone);
        QCOMPARE(complete, stopAt == 0);
        // A full reading has to pause at least three times; a single long read would block the
        // window and still list the right rows.
        QVERIFY2(told.size() >= (complete ? 3 : stopAt), qPrintable(QString::number(told.size())));
        QVERIFY(std::is_sorted(told.begin(), told.end()));
        // The values stay below 1000 because they are told between steps; that the end was reached
        // is said by the return value.
        QVERIFY(told.first() >= 0 && told.last() < 1000 && told.last() > told.first());
        if (!complete) {
            // After the stop no further call came. The list stays usable, and a plain fetchAll
            // reads the remaining rows without repeating those already there.
            QCOMPARE(told.size(), stopAt);
            QVERIFY(ds.canFetchMore());
            ds.fetchAll();
        }
        QVERIFY(!ds.canFetchMore());
        const int id = ds.fieldIndex(QStringLiteral("id"));
        QList<qint64> listed;
        for (int r = 0; r < ds.recordCount(); ++r) {
            listed << ds.valueAt(r, id).toLongLong();
        }
        QCOMPARE(listed, expected);
        // The last row was read after the other connection had committed, so it carries the new
        // name.
        QCOMPARE(ds.valueAt(ds.recordCount() - 1, ds.fieldIndex(QStringLiteral("xm1"))).toString(),
                 QStringLiteral("晚"));
    }

    void postedNewRecordKeepsItsKeyForLaterEdits_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void postedNewRecordKeepsItsKeyForLaterEdits() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        Fixture f(std::move(cn));
        f.ds.append();
        f.ds.setValue(QStringLiteral("dwhzlh1"), QStringLiteral("1栋"));
        f.ds.setValue(QStringLiteral("xm1"), QStringLiteral("D"));
        f.ds.post();
        // The key is given by the database during the insert, and the post has to bring it back
        // into the list. Later statements find the row by it.
        QVERIFY(f.ds.value(QStringLiteral("id")).toLongLong() > 0);
        // Editing and deleting the just-added record must reach that row, not another one.
        f.ds.setValue(QStringLiteral("xm1"), QStringLiteral("E"));
        f.ds.post();
        QCOMPARE(f.stored(), (QStringList{"A", "B", "C", "E"}));
        // Deletes the record by the key it got from the first post; A, B and C must all survive.
        f.ds.remove();
        QCOMPARE(f.stored(), (QStringList{"A", "B", "C"}));
    }

    void onlyTypedFieldsAreWritten_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void onlyTypedFieldsAreWritten() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        Fixture f(std::move(cn));
        f.ds.append();
        f.ds.setValue(QStringLiteral("dwhzlh1"), QStringLiteral("1栋"));
        f.ds.setValue(QStringLiteral("xm1"), QStringLiteral(" 带'引号 "));
        // An empty QString made from "" is not null in Qt, and the difference has to reach the
        // table: empty text here, null for the untouched xb1.
        f.ds.setValue(QStringLiteral("fh1"), QString(""));
        f.ds.post();
        // The row is looked up by the key that the post put into the record.
        const ResultSet r = f.cn->query(QStringLiteral("select xm1, fh1, xb1 from main where id=?"),
                                        {f.ds.value("id")});
        QCOMPARE(r.text(0, 0), QStringLiteral(" 带'引号 "));
        QVERIFY(!r.isNull(0, 1));  // an empty text stays empty text
        QVERIFY(r.isNull(0, 2));   // an untouched field stays null
    }

    void refusedPostKeepsTheRecordPending() {
        test::TempAppFolder folder;
        auto cn = test::makeSqlCipherDatabase();
        // The not null column gives the database itself a reason to refuse the insert.
        cn->exec(QStringLiteral("create table strict(id integer primary key, v text not null)"));
        Dataset ds(cn.get());
        ds.setSql(QStringLiteral("select * from strict"));
        ds.open();
        ds.append();
        ds.setValue(QStringLiteral("id"), 7);  // the key is the database's; v stays null
        // The refused record stays in the list in insert state, so the user can add what is
        // missing and post again without typing the rest once more.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(ds.recordCount(), 1);
        ds.setValue(QStringLiteral("v"), QStringLiteral("x"));
        ds.post();
        // Exactly one row, so the refused attempt left nothing behind in the table.
        QCOMPARE(cn->query(QStringLiteral("select count(*) from strict")).value(0, 0).toInt(), 1);
    }

    void refusedOperations_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("edit closed") << QString() << "edit"
                                     << "数据集未打开，不能编辑记录";
        QTest::newRow("delete closed") << QString() << "remove"
                                       << "数据集未打开，不能删除记录";
        QTest::newRow("add closed") << QString() << "append"
                                    << "数据集未打开，不能新增记录";
        QTest::newRow("delete empty") << "select * from main where 1=2 "
                                      << "remove"
                                      << "没有可删除的记录";
        // A row of a join comes from two tables, so there is no single table to write to. Any
        // action other than the three named ones runs append, setValue and post, and whichever
        // call refuses first has to give this message.
        QTest::newRow("post of a join")
            << "select main.* from main join dwb on dwb.acaption=main.dwhzlh1"
            << "insert"
            << "此数据不能修改";
    }
    void refusedOperations() {
        QFETCH(QString, sql);
        QFETCH(QString, action);
        QFETCH(QString, message);
        test::TempAppFolder folder;
        auto cn = test::makeSqlCipherDatabase();
        Dataset ds(cn.get());
        // An empty statement leaves the dataset closed, which is what the first three rows need.
        if (!sql.isEmpty()) {
            ds.setSql(sql);
            ds.open();
        }
        try {
            if (action == QLatin1String("edit")) {
                ds.edit();
            } else if (action == QLatin1String("remove")) {
                ds.remove();
            } else if (action == QLatin1String("append")) {
                ds.append();
            } else {
                ds.append();
                ds.setValue(QStringLiteral("xm1"), QStringLiteral("D"));
                ds.post();
            }
            QFAIL("no error");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), message);
        }
        // Whatever was refused, no person may have been written.
        QCOMPARE(cn->query(QStringLiteral("select count(*) from main")).value(0, 0).toInt(), 0);
    }

    // Another workstation deleted the row meanwhile: saving or deleting it must not report
    // success while writing nothing.
    void rowDeletedElsewhere_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        for (const char* kind : {"MDB", "SQL"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 save").arg(kind)))
                << kind << "save" << QStringLiteral("保存数据失败：");
            QTest::newRow(qPrintable(QStringLiteral("%1 delete").arg(kind)))
                << kind << "delete" << QStringLiteral("删除数据失败：");
        }
    }
    void rowDeletedElsewhere() {
        QFETCH(QString, kind);
        QFETCH(QString, action);
        QFETCH(QString, message);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        Fixture f(std::move(cn));
        auto other = test::openSecondConnection(kind, *f.cn);
        // The returned count of 1 confirms that B is gone from the table, while the list opened
        // earlier still shows it at index 1.
        QCOMPARE(other->exec(QStringLiteral("delete from main where xm1='B'")), 1);
        f.ds.setRecNo(1);
        try {
            if (action == QLatin1String("save")) {
                f.ds.setValue(QStringLiteral("xm1"), QStringLiteral("X"));
                f.ds.post();
            } else {
                f.ds.remove();
            }
            QFAIL("reported as done");
        } catch (const AppError& e) {
            // The message has to say what failed and that another workstation is the cause; the
            // text between the two is left open.
            QVERIFY2(e.message().startsWith(message) && e.message().contains("其他工作站"),
                     qPrintable(e.message()));
        }
        if (action == QLatin1String("save")) {
            QCOMPARE(f.ds.state(), Dataset::State::Edit);  // still pending, as typed
            QVERIFY(f.ds.isModified());
            QCOMPARE(f.ds.text(QStringLiteral("xm1")), QStringLiteral("X"));
        } else {
            // The row stays listed after the failed delete, so the list still has three records
            // while two are stored.
            QCOMPARE(f.ds.recordCount(), 3);
        }
        QCOMPARE(f.stored(), (QStringList{"A", "C"}));
    }

    // However a record reaches post (moving to another row, a new add, the entry window), a
    // person is stored only with a building and a name that are not blank.
    void requiredFieldsOnEveryPost_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("start");  // append, or edit of row 1
        QTest::addColumn<QString>("building");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("then");  // how the record is posted
        QTest::addColumn<QString>("message");
        const QString b = QStringLiteral("单位或组楼号不能为空");
        const QString n = QStringLiteral("姓名不能为空");
        const QString ideographic = QStringLiteral("\u3000");
        for (const char* kind : {"MDB", "SQL"}) {
            auto row = [kind](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, name)))
                       << QString::fromLatin1(kind);
            };
            row("new with room only, row left") << "append"
                                                << "<none>"
                                                << "<none>"
                                                << "move" << b;
            row("new with building only, new add") << "append"
                                                   << "2栋"
                                                   << "<none>"
                                                   << "append" << n;
            // Both fields are blank, and the building is reported first. Spaces and tabs count as
            // blank.
            row("new with both blank, posted") << "append"
                                               << " "
                                               << "\t"
                                               << "post" << b;
            row("edit blanks the name") << "edit"
                                        << "<none>"
                                        << "  "
                                        << "move" << n;
            row("edit empties the building") << "edit"
                                             << ""
                                             << "<none>"
                                             << "post" << b;
            // U+3000 is not treated as a blank, so this record is stored and no message is
            // expected.
            row("ideographic blanks are text")
                << "append" << ideographic << ideographic << "move" << QString();
        }
    }
    void requiredFieldsOnEveryPost() {
        QFETCH(QString, kind);
        QFETCH(QString, start);
        QFETCH(QString, building);
        QFETCH(QString, name);
        QFETCH(QString, then);
        QFETCH(QString, message);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        Fixture f(std::move(cn));
        if (start == QLatin1String("append")) {
            f.ds.append();
        } else {
            f.ds.setRecNo(1);
            f.ds.edit();
        }
        // None of the fixture's people has a room, so this value marks the record under test when
        // the table is counted below.
        f.ds.setValue(QStringLiteral("fh1"), QStringLiteral("01-01"));
        if (building != QLatin1String("<none>")) {
            f.ds.setValue(QStringLiteral("dwhzlh1"), building);
        }
        if (name != QLatin1String("<none>")) {
            f.ds.setValue(QStringLiteral("xm1"), name);
        }
        // Insert or edit, depending on how the record was started. After a refusal it has to be
        // the same, even when the post came from a move or another add.
        const Dataset::State pending = f.ds.state();
        QString error;
        try {
            if (then == QLatin1String("move")) {
                f.ds.setRecNo(0);
            } else if (then == QLatin1String("append")) {
                f.ds.append();
            } else {
                f.ds.post();
            }
        } catch (const AppError& e) {
            error = e.message();
        }
        QCOMPARE(error, message);
        const ResultSet rooms =
            f.cn->query(QStringLiteral("select count(*) from main where fh1='01-01'"));
        // One row when the record was accepted, none when it was refused. For an edit this shows
        // that not even the room was written.
        QCOMPARE(rooms.value(0, 0).toInt(), message.isEmpty() ? 1 : 0);
        if (!message.isEmpty()) {
            QCOMPARE(f.ds.state(), pending);
            QCOMPARE(f.ds.text(QStringLiteral("fh1")), QStringLiteral("01-01"));
        }
    }

    // Without its key, one of two equal rows cannot be told from the other: such a table is
    // only shown, and nothing deletes both.
    void tableWithoutKeyIsReadOnly_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void tableWithoutKeyIsReadOnly() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        // Replaces the program's table with one that lacks the id column and holds two rows equal
        // in all fields.
        cn->exec(QStringLiteral("drop table main"));
        cn->exec(
            QStringLiteral("create table main(dwhzlh1 varchar(50), fh1 varchar(20), "
                           "xm1 varchar(30))"));
        for (int i = 0; i < 2; ++i) {
            cn->exec(QStringLiteral("insert into main values('1栋', '01-01', '张三')"));
        }
        Dataset ds(cn.get());
        ds.setSql(QStringLiteral("select * from main"));
        ds.open();
        QVERIFY(ds.isReadOnly());
        QVERIFY2(ds.readOnlyReason().contains(QStringLiteral("没有编号列 id")),
                 qPrintable(ds.readOnlyReason()));
        // Each way into a change has to refuse by itself, before a record becomes pending; a
        // refusal at the post would let the user type in vain.
        QVERIFY_THROWS_EXCEPTION(AppError, ds.remove());
        QVERIFY_THROWS_EXCEPTION(AppError, ds.edit());
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 ds.setValue(QStringLiteral("xm1"), QStringLiteral("李四")));
        QVERIFY_THROWS_EXCEPTION(AppError, ds.append());
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(ds.recordCount(), 2);
        // Counted in the table as well, since a delete matching on the field values would have
        // removed both rows at once.
        QCOMPARE(cn->query(QStringLiteral("select count(*) from main where xm1='张三'"))
                     .value(0, 0)
                     .toInt(),
                 2);
    }

    void editOfEmptyListStartsANewRecord() {
        test::TempAppFolder folder;
        auto cn = test::makeSqlCipherDatabase();
        Dataset ds(cn.get());
        ds.setSql(QStringLiteral("select * from main where 1=2 "));
        ds.open();
        QSignalSpy inserted(&ds, &Dataset::rowInserted);
        // There is no record to edit, so the call turns into an add: one signal, insert state, and
        // the new record at index 0.
        ds.edit();
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(ds.recNo(), 0);
    }

    // A model follows the dataset through its signals: they must come after the change and
    // name the row that changed.
    void signalsDescribeEachChange() {
        test::TempAppFolder folder;
        Fixture f(test::makeSqlCipherDatabase());
        // The spies are attached after the fixture has opened the list, so they record only what
        // the steps below cause.
        QSignalSpy inserted(&f.ds, &Dataset::rowInserted);
        QSignalSpy removed(&f.ds, &Dataset::rowRemoved);
        QSignalSpy changed(&f.ds, &Dataset::rowChanged);
        QSignalSpy current(&f.ds, &Dataset::currentChanged);
        // Checks the moment of the signal: the row already counts when it is announced. The new
        // record is the last one, so row 3 means four records; after its removal, row 3 means
        // three.
        connect(&f.ds, &Dataset::rowInserted, this,
                [&](int row) { QCOMPARE(f.ds.recordCount(), row + 1); });
        connect(&f.ds, &Dataset::rowRemoved, this,
                [&](int row) { QCOMPARE(f.ds.recordCount(), row); });
        f.ds.append();
        QCOMPARE(inserted.takeFirst().at(0).toInt(), 3);
        // The last signal is taken, because a step may announce more than one change of the
        // current record on its way.
        QCOMPARE(current.takeLast().at(0).toInt(), 3);
        f.ds.setRecNo(1);  // drops the unchanged new record
        QCOMPARE(removed.takeFirst().at(0).toInt(), 3);
        QCOMPARE(current.takeLast().at(0).toInt(), 1);
        f.ds.setValue(QStringLiteral("xm1"), QStringLiteral("X"));
        // Typing announces the changed row before any post, and the list gives out the new text at
        // once.
        QCOMPARE(changed.takeFirst().at(0).toInt(), 1);
        QCOMPARE(f.ds.valueAt(1, f.ds.fieldIndex(QStringLiteral("xm1"))).toString(),
                 QStringLiteral("X"));
    }

    // The table is read from the text of the statement. One table in a plain select gives its
    // name, in capitals or small letters alike; a union, grouping, join or second table gives an
    // empty name.
    void updatableTableComesFromPlainSelects_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::newRow("all") << "select * from main"
                             << "main";
        QTest::newRow("where") << "select * from main  where xm1 like ?"
                               << "main";
        QTest::newRow("order by") << "select * from main order by id"
                                  << "main";
        QTest::newRow("columns") << "SELECT aheight,awidth FROM dwb WHERE lb=1"
                                 << "dwb";
        QTest::newRow("union") << "select xb1 from main union select fh1 from main"
                               << "";
        QTest::newRow("group by") << "select xb1, count(*) from main group by xb1"
                                  << "";
        QTest::newRow("join") << "select * from main join dwb on 1=1"
                              << "";
        QTest::newRow("two tables") << "select * from main, dwb where 1=1"
                                    << "";
    }
    void updatableTableComesFromPlainSelects() {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        // Has no connection and is not opened, so the table must be known as soon as the statement
        // is set.
        Dataset ds;
        ds.setSql(sql);
        QCOMPARE(ds.updateTable(), table);
    }
};

TESSALY_TEST_MAIN(TestDataset)
#include "tst_dataset.moc"
