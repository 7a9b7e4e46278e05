/*
 * Checks that a change to a person and its entries in main_log are made together or not at all.
 * Changes go through a Dataset and are read back with PersonLog::history, one line per field.
 * Failures are provoked on either side, by taking the history table away or by deleting the person
 * through a second connection. Bulk changes are logged by a call to beforeBulk, and an upgrade has
 * to give an older database the table and columns this needs.
 */
#include "TestSupport.h"

#include "core/Errors.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/PeopleColumns.h"
#include "data/PersonLog.h"
#include "data/Schema.h"

using namespace tessaly;

namespace {

// The history as "action field old→new" lines, newest first.
QStringList historyOf(Connection& cn, qint64 person) {
    // The columns are read by position: 0 time, 1 workstation, 2 field, 3 old value, 4 new value,
    // 5 action. A value that is missing prints as nothing, so an insert reads "insert xm1 →张三".
    const ResultSet rs = PersonLog::history(cn, person);
    QStringList lines;
    for (int r = 0; r < rs.rowCount(); ++r) {
        lines << QStringLiteral("%1 %2 %3→%4")
                     .arg(rs.text(r, 5), rs.text(r, 2), rs.text(r, 3), rs.text(r, 4));
    }
    return lines;
}

// A table name cannot be a bound parameter, so it is put into the statement as text; callers pass
// literals only.
int count(Connection& cn, const char* table) {
    return cn.query(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)))
        .value(0, 0)
        .toInt();
}

}  // namespace

class TestPersonLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void datasetChangesLeaveHistory_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    // Seven lines are expected: two for the insert, two for the update, whose unchanged building
    // is left out, and three for the delete, which records each field that had a value.
    void datasetChangesLeaveHistory() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        Dataset people(cn.get());
        people.setSql(QStringLiteral("select * from main"));
        people.open();
        people.append();
        people.setValue(QStringLiteral("dwhzlh1"), QStringLiteral("1号楼"));
        people.setValue(QStringLiteral("xm1"), QStringLiteral("张三"));
        people.post();
        // The database assigns the key, so the dataset must have taken it over by the time post()
        // returns. It is kept here because the history is asked for after the person is gone.
        const qint64 id = people.value(QStringLiteral("id")).toLongLong();
        QVERIFY(id > 0);

        people.edit();
        people.setValue(QStringLiteral("xm1"), QStringLiteral("张叁"));
        people.setValue(QStringLiteral("fh1"), QStringLiteral("0101"));
        people.setValue(QStringLiteral("dwhzlh1"), QStringLiteral("1号楼"));  // unchanged
        people.post();
        people.remove();

        // Newest first; the fields of one change in reverse column order.
        QCOMPARE(historyOf(*cn, id),
                 (QStringList{"delete xm1 张叁→", "delete fh1 0101→", "delete dwhzlh1 1号楼→",
                              "update xm1 张三→张叁", "update fh1 →0101", "insert xm1 →张三",
                              "insert dwhzlh1 →1号楼"}));
        const ResultSet rs = PersonLog::history(*cn, id);
        QVERIFY(!rs.text(0, 0).isEmpty());  // time
        QVERIFY(!rs.text(0, 1).isEmpty());  // workstation
    }

    // A change whose history cannot be written is not made, and a change refused by the
    // database leaves no history.
    void failingWriteLeavesNeither_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("failing");
        for (const char* kind : {"MDB", "SQL"}) {
            for (const char* step : {"insert", "update", "delete"}) {
                for (const char* failing : {"history", "change"}) {
                    if (QLatin1String(step) == QLatin1String("insert") &&
                        QLatin1String(failing) == QLatin1String("change")) {
                        continue;  // covered by the required fields of an insert
                    }
                    QTest::addRow("%s %s %s", kind, step, failing)
                        << QString::fromLatin1(kind) << QString::fromLatin1(step)
                        << QString::fromLatin1(failing);
                }
            }
        }
    }
    void failingWriteLeavesNeither() {
        QFETCH(QString, kind);
        QFETCH(QString, step);
        QFETCH(QString, failing);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        // Plain SQL on the connection does not pass through the Dataset and writes no history,
        // which is why main_log can be expected empty at the end.
        cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1号楼', '李四')"));
        Dataset people(cn.get());
        people.setSql(QStringLiteral("select * from main"));
        people.open();
        if (failing == QLatin1String("history")) {
            // Another name takes main_log's place, so every history write fails.
            cn->exec(QStringLiteral("alter table main_log rename to main_log_away"));
        } else {
            // The person disappears after the dataset has read it, so its update or delete finds
            // no row. That must be raised as an error, not accepted as a change of nothing.
            auto other = test::openSecondConnection(kind, *cn);
            other->exec(QStringLiteral("delete from main"));
        }
        // Reads the table again at each call, so it shows the database and not what the dataset
        // has in memory.
        const auto mainRows = [&] {
            const ResultSet rs = cn->query(QStringLiteral("select xm1 from main order by id"));
            QStringList names;
            for (int r = 0; r < rs.rowCount(); ++r) {
                names << rs.text(r, 0);
            }
            return names;
        };
        // Taken after the failure was set up: 李四 alone when the history is blocked, nobody when
        // the other connection has deleted the row.
        const QStringList before = mainRows();
        bool threw = false;
        try {
            if (step == QLatin1String("insert")) {
                people.append();
                people.setValue(QStringLiteral("dwhzlh1"), QStringLiteral("1号楼"));
                people.setValue(QStringLiteral("xm1"), QStringLiteral("王五"));
                people.post();
            } else if (step == QLatin1String("update")) {
                people.setValue(QStringLiteral("xm1"), QStringLiteral("李肆"));
                people.post();
            } else {
                people.remove();
            }
        } catch (const std::exception&) {
            // The kind of exception does not matter here, only that the caller hears of the
            // failure.
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(mainRows(), before);
        if (failing == QLatin1String("history")) {
            // The real table must be back under its name before the count, which would otherwise
            // fail for want of a table.
            cn->exec(QStringLiteral("alter table main_log_away rename to main_log"));
        }
        QCOMPARE(count(*cn, "main_log"), 0);
    }

    // Renaming a building and clearing the register log every person they reach.
    void bulkChangesLeaveHistory_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void bulkChangesLeaveHistory() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        // The keys are 1, 2 and 3 in this order, and the history is asked for by them below.
        for (const char* b : {"1号楼", "1号楼", "2号楼"}) {
            cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values(?, '某')"),
                     {QString::fromUtf8(b)});
        }
        // Only the log is written; the rename itself is left to the caller, which is why the call
        // has to come before it, while the condition still finds the old name. The third person
        // lives elsewhere and gets no entry.
        PersonLog(*cn).beforeBulk(QStringLiteral(" where dwhzlh1=?"), {QStringLiteral("1号楼")},
                                  QStringLiteral("dwhzlh1"), QStringLiteral("一号楼"));
        QCOMPARE(historyOf(*cn, 1), QStringList{"update dwhzlh1 1号楼→一号楼"});
        QCOMPARE(historyOf(*cn, 2), QStringList{"update dwhzlh1 1号楼→一号楼"});
        QCOMPARE(historyOf(*cn, 3), QStringList{});
        // An empty condition reaches everyone, and with no field named the entry is a delete
        // without field or values, hence the two blanks in the expected line.
        PersonLog(*cn).beforeBulk({}, {});
        QCOMPARE(historyOf(*cn, 3), QStringList{"delete  →"});
        // Two entries from the rename and three from the clearing.
        QCOMPARE(count(*cn, "main_log"), 5);
    }

    // An older database gains the history table and the status columns, its rows untouched.
    void upgradeAddsHistoryAndStatus_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void upgradeAddsHistoryAndStatus() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        cn->exec(QStringLiteral("drop table main_log"));
        // main as the first version made it: the key and the twenty columns.
        QStringList columns{cn->dialect() == Dialect::SQLite
                                ? QStringLiteral("id integer primary key autoincrement")
                                : QStringLiteral("id serial primary key")};
        for (const PeopleColumn& c : kPeopleColumns) {
            columns << QStringLiteral("%1 varchar(%2)").arg(QLatin1String(c.field)).arg(c.width);
        }
        cn->exec(QStringLiteral("drop table main"));
        cn->exec(QStringLiteral("create table main(%1)").arg(columns.join(',')));
        cn->exec(
            QStringLiteral("insert into main(dwhzlh1, xm1, bzb1) values('1号楼', '赵六', '旧')"));
        // Ownership moves to the TFdm in the next line; this pointer remains usable for as long as
        // dm lives.
        Connection* raw = cn.get();
        TFdm dm(std::move(cn));
        // Returns true when it had something to add, so the second call at the end must return
        // false.
        QVERIFY(dm.UpgradeSchema());
        QVERIFY(raw->tableExists(QStringLiteral("main_log")));
        const ResultSet rs = raw->query(QStringLiteral("select xm1, bzb1, zt1, ztrq1 from main"));
        QCOMPARE(rs.rowCount(), 1);
        QCOMPARE(rs.text(0, 0), QStringLiteral("赵六"));
        QCOMPARE(rs.text(0, 1), QStringLiteral("旧"));
        // The new status columns are NULL for people who were there before, not an empty text or a
        // default.
        QVERIFY(rs.isNull(0, 2));
        QVERIFY(rs.isNull(0, 3));
        // Upgrading changes the tables, not the people, so it leaves no history.
        QCOMPARE(count(*raw, "main_log"), 0);
        QVERIFY(!dm.UpgradeSchema());  // nothing left to add
    }
};

TESSALY_TEST_MAIN(TestPersonLog)
#include "tst_personlog.moc"
