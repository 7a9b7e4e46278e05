/*
 * Runs UpgradeSchema on a new database whose ver table is missing, empty, current or different, on
 * both backends. In all states but the current one the call must return true, leave the current
 * version as the single row and set the building's size to 8 by 8. With a current version it must
 * return false and keep the size. A second call then has to change nothing.
 */
#include "TestSupport.h"

#include "data/DataModule.h"
#include "data/Schema.h"

using namespace tessaly;

class TestUpgradeSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionStates_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("upgrades");
        for (const char* kind : {"MDB", "SQL"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::addRow("%s missing table", kind) << k << "missing" << true;
            QTest::addRow("%s empty table", kind) << k << "empty" << true;
            // No branch below handles this state: ver stays as the new database has it, and its
            // text equals kVersion once trimmed.
            QTest::addRow("%s padded current", kind) << k << "padded" << false;
            QTest::addRow("%s other text", kind) << k << "other" << true;
        }
    }
    void versionStates() {
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QFETCH(bool, upgrades);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        cn->exec(QStringLiteral(
            "insert into dwb(lb, acaption, aheight, awidth) values(1, 'A栋', 20, 4)"));
        cn->exec(QStringLiteral(
            "insert into dwb(lb, acaption, aheight, awidth) values(0, '小区', 3, 3)"));
        if (state == QLatin1String("missing")) {
            cn->exec(QStringLiteral("drop table ver"));
        } else if (state == QLatin1String("empty")) {
            cn->exec(QStringLiteral("delete from ver"));
        } else if (state == QLatin1String("other")) {
            cn->exec(QStringLiteral("update ver set ver='2009-01-01'"));
        }
        // dm takes over the connection, so the plain pointer is fetched before the move and used
        // while dm lives.
        Connection* raw = cn.get();
        TFdm dm(std::move(cn));
        QCOMPARE(dm.UpgradeSchema(), upgrades);

        const ResultSet ver = raw->query(QStringLiteral("select ver from ver"));
        QCOMPARE(ver.rowCount(), 1);
        QCOMPARE(ver.text(0, 0).trimmed(), QString::fromLatin1(Schema::kVersion));
        // Sorting by lb puts the area in row 0 and the building in row 1.
        const ResultSet sizes =
            raw->query(QStringLiteral("select aheight, awidth from dwb order by lb"));
        QCOMPARE(sizes.value(0, 0).toInt(), 3);  // areas are never touched
        QCOMPARE(sizes.value(1, 0).toInt(), upgrades ? 8 : 20);
        QCOMPARE(sizes.value(1, 1).toInt(), upgrades ? 8 : 4);

        // The next start upgrades nothing and changes nothing.
        raw->exec(QStringLiteral("update dwb set aheight=30 where lb=1"));
        // Another upgrade would set the height back to 8, so the 30 must survive.
        QVERIFY(!dm.UpgradeSchema());
        QCOMPARE(
            raw->query(QStringLiteral("select aheight from dwb where lb=1")).value(0, 0).toInt(),
            30);
    }
};

TESSALY_TEST_MAIN(TestUpgradeSchema)
#include "tst_upgradeschema.moc"
