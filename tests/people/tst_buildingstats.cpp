/*
 * Checks the two-column count list that ShowBuildingStats puts into DBGridEh2 for the building in
 * CurBuilding: people by sex and by status, with totals of people and of households. Each test
 * makes its own Fixture, sets CurBuilding, calls ShowBuildingStats and then reads the grid's
 * model, so the query and its display are tested together. The counting cases run on both database
 * kinds, "MDB" and "SQL".
 */
#include "Office.h"

#include "app/TFMain.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "people/BuildingStats.h"
#include "people/DataGrid.h"

#include <QFile>
#include <QHeaderView>

using namespace tessaly;

// The fields are QVariant so that a case can leave one without a value, as the unknown sex and the
// missing room do. A row of three values is a person without a status.
struct Person {
    QVariant building;
    QVariant room;
    QVariant sex;
    QVariant status = {};
};
Q_DECLARE_METATYPE(QList<Person>)

namespace {

using Counts = QMap<QString, int>;

struct Fixture : test::Office {
    explicit Fixture(const QString& kind = QStringLiteral("MDB")) : Office(kind) {
        // Without a data module no window is made and main stays null, so counts() runs
        // TESSALY_REQUIRE_DATABASE before it first uses main.
        if (dm) {
            main = &window();
        }
    }
    // The rows as the grid shows them, first column to second; the order is the database's, and
    // a label shown twice is caught by comparing the row count.
    Counts shown() const {
        Counts out;
        const QAbstractItemModel* m = main->stats->DBGridEh2->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            out.insert(m->index(r, 0).data().toString(), m->index(r, 1).data().toInt());
        }
        return out;
    }
    TFMain* main = nullptr;
};

}  // namespace

class TestBuildingStats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    void counts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("building");
        QTest::addColumn<QList<Person>>("people");
        QTest::addColumn<Counts>("expected");
        const QString b = QStringLiteral("3栋");
        const QList<Person> example{{b, "01-01", "男"}, {b, "01-01", "男"}, {b, "01-02", "女"}};
        // Status rows come on top of the totals and take nobody out of them: in the last case four
        // people of 3栋 in rooms 01-01, 01-02, 01-02 and 01-03 give 总人数 4 and 总户数 3, although two
        // are 迁出 and one is 死亡. The two totals are expected even for a building without people, as
        // zeros.
        const struct {
            const char* name;
            QString building;
            QList<Person> people;
            Counts expected;
        } cases[] = {
            {"three people in two rooms",
             b,
             example + QList<Person>{{"4栋", "01-03", "女"}},
             {{"男", 2}, {"女", 1}, {"总人数", 3}, {"总户数", 2}}},
            {"no people", b, {{"4栋", "01-01", "男"}}, {{"总人数", 0}, {"总户数", 0}}},
            {"unknown sex is a row of its own",
             b,
             {{b, "01-01", QVariant()}, {b, "01-02", QVariant()}, {b, "01-02", "男"}},
             {{"", 2}, {"男", 1}, {"总人数", 3}, {"总户数", 2}}},
            {"people without a room are one household",
             b,
             {{b, QVariant(), "男"}, {b, QVariant(), "男"}, {b, "01-01", "女"}},
             {{"男", 2}, {"女", 1}, {"总人数", 3}, {"总户数", 2}}},
            {"a quote in the name",
             QStringLiteral("O'Neil楼"),
             {{QStringLiteral("O'Neil楼"), "01-01", "女"}, {QStringLiteral("O"), "01-01", "男"}},
             {{"女", 1}, {"总人数", 1}, {"总户数", 1}}},
            {"moved out and deceased are rows of their own",
             b,
             {{b, "01-01", "男"},
              {b, "01-02", "女", "迁出"},
              {b, "01-02", "男", "死亡"},
              {b, "01-03", "女", "迁出"},
              {"4栋", "01-01", "男", "死亡"}},
             {{"男", 2}, {"女", 2}, {"总人数", 4}, {"总户数", 3}, {"迁出", 2}, {"死亡", 1}}},
        };
        for (const char* kind : {"MDB", "SQL"}) {
            for (const auto& c : cases) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, c.name)))
                    << QString::fromLatin1(kind) << c.building << c.people << c.expected;
            }
        }
    }
    void counts() {
        QFETCH(QString, kind);
        QFETCH(QString, building);
        QFETCH(QList<Person>, people);
        QFETCH(Counts, expected);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        for (const Person& p : people) {
            // The values are bound, so the quote in O'Neil楼 needs no escaping here and that case
            // turns on how ShowBuildingStats handles CurBuilding.
            f.dm->cn->exec(
                QStringLiteral("insert into main(dwhzlh1, fh1, xb1, zt1) values(?, ?, ?, ?)"),
                {p.building, p.room, p.sex, p.status});
        }
        // The count query is still closed at this point, so the rows read below come from the call
        // that follows.
        QVERIFY(!f.main->stats->dbcount->isActive());
        f.main->CurBuilding = building;
        f.main->stats->ShowBuildingStats();
        QCOMPARE(f.shown(), expected);
        QCOMPARE(f.main->stats->DBGridEh2->model()->rowCount(), expected.size());
        QVERIFY(Dialogs::records().isEmpty());
    }

    void failingStatementLeavesTheGridEmpty() {
        Fixture f;
        f.dm->cn->exec(QStringLiteral("insert into main(dwhzlh1, xb1) values('1栋', '男')"));
        f.main->CurBuilding = QStringLiteral("1栋");
        f.main->stats->ShowBuildingStats();
        // One man gives three rows: his sex and the two totals. The first call has to fill the
        // grid, or the 0 rows after the failure would prove nothing.
        QCOMPARE(f.main->stats->DBGridEh2->model()->rowCount(), 3);
        f.dm->cn->exec(QStringLiteral("drop table main"));
        f.main->stats->ShowBuildingStats();
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Plain), QStringList{"打开数据表失败"});
        QCOMPARE(f.main->stats->DBGridEh2->model()->rowCount(), 0);
    }

    void gridIsReadOnlyWithoutTitles() {
        Fixture f;
        f.main->CurBuilding = QStringLiteral("1栋");
        f.main->stats->ShowBuildingStats();
        DataGrid* grid = f.main->stats->DBGridEh2;
        QVERIFY(grid->isReadOnly());
        QVERIFY(grid->horizontalHeader()->isHidden());
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        // Nobody was inserted, but the two totals still give the grid rows, so index(0, 0) is a
        // real cell whose flags mean something.
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(grid->parentWidget(), f.main->statsPage);
    }
};

TESSALY_TEST_MAIN(TestBuildingStats)
#include "tst_buildingstats.moc"
