#include "TestSupport.h"

#include "data/IdentityCheck.h"
#include "data/ResultSet.h"

#include <algorithm>

using namespace tessaly;

namespace {

const QDate kToday(2026, 6, 1);

QStringList asRow(const IdentityCheck::Finding& f) {
    return {f.building, f.room, f.name, f.sex, f.number, f.problem};
}

QList<QStringList> asRows(const QList<IdentityCheck::Finding>& findings) {
    QList<QStringList> rows;
    for (const IdentityCheck::Finding& f : findings) {
        rows << asRow(f);
    }
    return rows;
}

// People with keys far apart (a range of keys holds few of them), in two buildings, with
// numbers of every awkward kind and sexes that agree, contradict or say nothing.
void fill(Connection& cn) {
    const QVariant numbers[] = {
        QStringLiteral("11010519491231002X"),  // valid, a woman's
        QStringLiteral("11010519491231002x"),  // valid, lower-case check character
        QStringLiteral("110105194912310021"),  // wrong check character
        QStringLiteral("110105491231002"),     // the old form
        QStringLiteral("110105491331002"),     // the old form, no such month
        QStringLiteral("11010520991231002X"),  // born after today
        QStringLiteral("99010519491231002X"),  // no such province
        QStringLiteral("１１０１０５１９４９１２３１００２Ｘ"),  // full-width digits
        QStringLiteral(" 11010519491231002X "),                  // blanks around it
        QStringLiteral("12345"),
        QStringLiteral("\u3000"),
        QString(),   // empty: nothing to check
        QVariant(),  // none at all
    };
    const QVariant sexes[] = {QStringLiteral("女"), QStringLiteral("男"), QString(), QVariant(),
                              QStringLiteral("未知")};
    Transaction t(cn);
    for (int i = 1; i <= 260; ++i) {
        cn.exec(
            QStringLiteral("insert into main(id, dwhzlh1, fh1, xm1, xb1, sfzh1) "
                           "values(?, ?, ?, ?, ?, ?)"),
            {qint64(i) * 1000 + (i % 7), i % 3 == 0 ? QStringLiteral("2栋") : QStringLiteral("1栋"),
             QStringLiteral("%1-01").arg(i % 30, 2, 10, QLatin1Char('0')),
             QStringLiteral("居民%1").arg(i), sexes[i % 5], numbers[i % 13]});
    }
    t.commit();
}

}  // namespace

class TestIdentityCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Read a step at a time, the check finds what checking the whole result at once finds, in
    // the same order, and counts the same people.
    void stepsFindWhatTheWholeResultShows_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        for (const char* kind : {"MDB", "SQL"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 everyone").arg(kind)))
                << QString::fromLatin1(kind) << QStringLiteral("select * from main")
                << QVariantList();
            QTest::newRow(qPrintable(QStringLiteral("%1 one building").arg(kind)))
                << QString::fromLatin1(kind)
                << QStringLiteral("select * from main  where dwhzlh1 like ?")
                << QVariantList{QStringLiteral("%1栋%")};
        }
    }
    void stepsFindWhatTheWholeResultShows() {
        QFETCH(QString, kind);
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        fill(*cn);
        const ResultSet whole = cn->query(sql + QStringLiteral(" order by id"), params);
        const QList<QStringList> expected = asRows(IdentityCheck::find(whole, kToday));
        QVERIFY(expected.size() > 50);

        IdentityCheck check(*cn, sql, params, QStringLiteral("main"), QStringLiteral("id"), kToday);
        QList<int> told;
        for (check.step(0); !check.atEnd(); check.step(0)) {
            told << check.permille();
        }
        QVERIFY2(told.size() >= 3, qPrintable(QString::number(told.size())));
        QVERIFY(std::is_sorted(told.begin(), told.end()) && told.last() < 1000);
        QCOMPARE(check.permille(), 1000);
        QCOMPARE(asRows(check.findings()), expected);
        QCOMPARE(check.checked(), whole.rowCount());
    }
};

TESSALY_TEST_MAIN(TestIdentityCheck)
#include "tst_identitycheck.moc"
