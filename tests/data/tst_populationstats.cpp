/*
 * Checks the population tables by comparing the cells from compute with numbers found another way.
 * fill stores three buildings and the hand-made people in a new temporary database, compute counts
 * them for one building, one area or the whole community as of kToday, and the tests look at cells
 * by their row and column labels. A later test stores 1500 random people and counts them a second
 * time in C++ through IdentityNumber. The last one puts a recording connection between compute and
 * the database and counts the queries. The tests share no stored data: each opens its own folder
 * and backend.
 */
#include "TestSupport.h"

#include "core/IdentityNumber.h"
#include "data/PopulationStats.h"

#include <QRandomGenerator>

using namespace tessaly;

namespace {

using Cells = QMap<QString, int>;
using Scope = PopulationStats::Scope;

// Counted on 2025-06-15: a birthday on that day counts, one a day later does not yet.
const QDate kToday(2025, 6, 15);

// Plain C strings let nullptr stand for a null field, apart from "" and blanks, which are stored
// as text. The members come in the order in which fill binds them; the person's name is the same
// fixed text for everybody and sits in the statement itself.
struct Person {
    const char* building;
    const char* room;
    const char* sex;
    const char* number;
    const char* nation;
    const char* education;
    const char* temporary;
    const char* status;
};

// Building 1栋 (area 东区) holds the tricky cases; nullptr is a null field. The comment says
// how each is counted by hand.
const Person kPeople[] = {
    // 35-39 男: born on the day counted 35 years before
    {"1栋", "01-01", "男", "110101199006150017", "汉族", "本科", "否", nullptr},
    // 30-34 女: the 35th birthday is tomorrow
    {"1栋", "01-01", "女", "110101199006160020", " 汉族 ", "本科", "否", nullptr},
    // 40-44 女: 15 digits, born 1985-01-01, sex from the even last digit
    {"1栋", "01-01", nullptr, "110101850101002", "回族", nullptr, "是", nullptr},
    // 15-19 男: blanks around the number, sex field blank
    {"1栋", "01-02", "", " 110101201001010015 ", "汉族", "初中", "否", nullptr},
    // age unknown 男: no number
    {"1栋", "01-02", "男", nullptr, nullptr, nullptr, nullptr, nullptr},
    // age and sex unknown: a blank number
    {"1栋", "01-03", nullptr, "   ", "", nullptr, nullptr, nullptr},
    // age unknown 女: 1900-02-29 is no day
    {"1栋", "01-03", "女", "11010119000229002X", "汉族", nullptr, nullptr, nullptr},
    // 25-29 男: 2000-02-29 is one
    {"1栋", "01-04", "男", "110101200002290018", "满族", nullptr, nullptr, nullptr},
    // age unknown 男: born after the day counted
    {"1栋", "01-04", "男", "110101203001010014", nullptr, nullptr, nullptr, nullptr},
    // age unknown 女: month 13
    {"1栋", "01-04", "女", "110101199013010020", nullptr, nullptr, nullptr, nullptr},
    // age unknown 女: letters
    {"1栋", "01-05", "女", "11010119900615abcd", nullptr, nullptr, nullptr, nullptr},
    // age and sex unknown: 17 digits
    {"1栋", "01-05", nullptr, "11010119900615001", nullptr, nullptr, nullptr, nullptr},
    // 100 and older 女: 105, the sex field with a blank after it
    {"1栋", "01-05", "女 ", "110101192001010021", nullptr, nullptr, nullptr, nullptr},
    // 0-4 男: born on the day counted
    {"1栋", "01-06", "男", "110101202506150018", nullptr, nullptr, nullptr, nullptr},
    // 30-34 女: the field says 女 where the number says 男; lower-case x
    {"1栋", "01-06", "女", "11010119950615003x", nullptr, nullptr, nullptr, nullptr},
    // 35-39 女: the field says nothing usable, the number 女
    {"1栋", "01-06", "未知", "110101198806150045", nullptr, nullptr, nullptr, nullptr},
    // moved out and deceased: their own rows, not among the living nor in a household
    {"1栋", "01-07", "男", "110101198001010010", "汉族", "本科", nullptr, "迁出"},
    {"1栋", "01-07", "女", nullptr, "汉族", nullptr, nullptr, "死亡"},
    {"1栋", "01-07", nullptr, "110101500101001", nullptr, nullptr, nullptr, "死亡"},
    // 55-59 男 and age unknown 女 (15 digits, 1985-02-30): no room key, one household
    {"1栋", nullptr, "男", "110101197001010016", "回族", nullptr, nullptr, nullptr},
    {"1栋", nullptr, "女", "110101850230002", nullptr, nullptr, nullptr, nullptr},
    // age unknown 男: April 31
    {"1栋", "01-08", "男", "110101199004310013", nullptr, nullptr, nullptr, nullptr},
    // age unknown 男: full-width digits are no identity number
    {"1栋", "01-09", "男", "１１０１０１１９９００６１５００１７", nullptr, nullptr, nullptr,
     nullptr},
    // the rest of area 东区
    {"2栋", "01-01", "男", "110101199006150017", "汉族", nullptr, nullptr, nullptr},
    {"2栋", "01-01", "女", nullptr, "汉族", nullptr, nullptr, nullptr},
    // area 西区
    {"9栋", "01-01", "女", "110101199006160020", "汉族", nullptr, nullptr, nullptr},
    {"9栋", "01-02", "男", nullptr, "汉族", nullptr, nullptr, "迁出"},
    // a building on no plan: only the whole community has it
    {"无名楼", nullptr, "男", nullptr, nullptr, nullptr, nullptr, nullptr},
};

// nullptr becomes an invalid QVariant, bound as null, while "" becomes an empty text that is
// present. The texts hold Chinese characters, hence fromUtf8.
QVariant field(const char* text) {
    return text ? QVariant(QString::fromUtf8(text)) : QVariant();
}

// A building is a dwb row with lb=1 that names its area in bmpfile, the one place where the test
// data ties a building to an area. 无名楼 gets no such row, so its resident shows up in the whole
// community and in no area.
void fill(Connection& cn) {
    for (const auto& [building, area] :
         {std::pair{"1栋", "东区"}, {"2栋", "东区"}, {"9栋", "西区"}}) {
        cn.exec(QStringLiteral("insert into dwb(lb, acaption, bmpfile) values(1, ?, ?)"),
                {field(building), field(area)});
    }
    for (const Person& p : kPeople) {
        // Bound values reach the table exactly as kPeople has them, with their nulls, outer blanks
        // and full-width digits.
        cn.exec(QStringLiteral("insert into main(dwhzlh1, fh1, xm1, xb1, sfzh1, mz1, whcd1, sfzz1, "
                               "zt1) values(?, ?, '某人', ?, ?, ?, ?, ?, ?)"),
                {field(p.building), field(p.room), field(p.sex), field(p.number), field(p.nation),
                 field(p.education), field(p.temporary), field(p.status)});
    }
}

// Every cell that is not 0, as "row|column".
Cells nonZero(const CountTable& t) {
    // Leaving out the zeros keeps the hand-written lists short and still strict: a count in a cell
    // that should be 0 appears as an extra key and breaks the comparison. Labels must differ
    // within a table, since insert replaces an earlier cell with the same key.
    Cells out;
    for (int r = 0; r < t.rowLabels.size(); ++r) {
        for (int c = 0; c < t.columns.size(); ++c) {
            if (t.counts[r][c] != 0) {
                out.insert(t.rowLabels[r] + u'|' + t.columns[c], t.counts[r][c]);
            }
        }
    }
    return out;
}

}  // namespace

// Makes Scope known to Qt's type system, so that scopes_data can hold it in a column and scopes
// can fetch it.
Q_DECLARE_METATYPE(PopulationStats::Scope)

class TestPopulationStats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buildingMatchesHandCount_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void buildingMatchesHandCount() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        fill(*cn);
        // The day is passed in, so the ages do not depend on the clock. 1栋 has 23 rows in kPeople:
        // 20 living, one moved out and two deceased.
        const PopulationStats s =
            PopulationStats::compute(*cn, Scope::Building, QStringLiteral("1栋"), kToday);

        QCOMPARE(s.ages.columns, (QStringList{"男", "女", "性别不详", "合计"}));
        QCOMPARE(s.ages.rowLabels.first(), QStringLiteral("0-4岁"));
        // The bands of five years fill the indexes 0 to 19 and the open one from 100 on is at 20,
        // so mid(19) shows the last two bands and the rows behind them.
        QCOMPARE(s.ages.rowLabels.mid(19),
                 (QStringList{"95-99岁", "100岁及以上", "年龄不详", "在住合计", "迁出", "死亡"}));
        // The 2 in 30-34岁|女 are the woman who turns 35 tomorrow and the one whose number ends in
        // 003x, where the sex field wins over the odd digit. 年龄不详 adds up to 4 + 4 + 2 = 10 and
        // 在住合计 to 9 + 9 + 2 = 20; people moved out or deceased stand below that total and are not
        // part of it.
        QCOMPARE(nonZero(s.ages),
                 (Cells{{"0-4岁|男", 1},       {"0-4岁|合计", 1},        {"15-19岁|男", 1},
                        {"15-19岁|合计", 1},   {"25-29岁|男", 1},        {"25-29岁|合计", 1},
                        {"30-34岁|女", 2},     {"30-34岁|合计", 2},      {"35-39岁|男", 1},
                        {"35-39岁|女", 1},     {"35-39岁|合计", 2},      {"40-44岁|女", 1},
                        {"40-44岁|合计", 1},   {"55-59岁|男", 1},        {"55-59岁|合计", 1},
                        {"100岁及以上|女", 1}, {"100岁及以上|合计", 1},  {"年龄不详|男", 4},
                        {"年龄不详|女", 4},    {"年龄不详|性别不详", 2}, {"年龄不详|合计", 10},
                        {"在住合计|男", 9},    {"在住合计|女", 9},       {"在住合计|性别不详", 2},
                        {"在住合计|合计", 20}, {"迁出|男", 1},           {"迁出|合计", 1},
                        {"死亡|男", 1},        {"死亡|女", 1},           {"死亡|合计", 2}}));

        QCOMPARE(s.nations.columns, (QStringList{"在住", "迁出", "死亡"}));
        // Null and empty values share the row 未填写, which comes first, and the total comes last. 汉族
        // has 4 living people because the entry with blanks around it is counted under the trimmed
        // name.
        QCOMPARE(s.nations.rowLabels, (QStringList{"未填写", "汉族", "回族", "满族", "合计"}));
        QCOMPARE(nonZero(s.nations), (Cells{{"未填写|在住", 13},
                                            {"未填写|死亡", 1},
                                            {"汉族|在住", 4},
                                            {"汉族|迁出", 1},
                                            {"汉族|死亡", 1},
                                            {"回族|在住", 2},
                                            {"满族|在住", 1},
                                            {"合计|在住", 20},
                                            {"合计|迁出", 1},
                                            {"合计|死亡", 2}}));
        // Among the living, 本科 with 2 and 初中 with 1 leave 20 - 3 = 17 people without an education.
        QCOMPARE(nonZero(s.education), (Cells{{"未填写|在住", 17},
                                              {"未填写|死亡", 2},
                                              {"本科|在住", 2},
                                              {"本科|迁出", 1},
                                              {"初中|在住", 1},
                                              {"合计|在住", 20},
                                              {"合计|迁出", 1},
                                              {"合计|死亡", 2}}));
        // For this table and the next the labels alone are compared. fill writes no marriage
        // value, so that table shrinks to the row for missing values and the total.
        QCOMPARE(s.temporary.rowLabels, (QStringList{"未填写", "否", "是", "合计"}));
        QCOMPARE(s.marriage.rowLabels, (QStringList{"未填写", "合计"}));

        QCOMPARE(s.households.columns, (QStringList{"户数", "人数"}));
        // Living people with the same room key are one household, and those without a key form one
        // together. Rooms 01-01, 01-04, 01-05 and 01-06 have three people, 01-02, 01-03 and the
        // missing key two, 01-08 and 01-09 one: 4 + 3 + 2 = 9 households with 12 + 6 + 2 = 20
        // people. Room 01-07 has no living person and gives no household.
        QCOMPARE(s.households.rowLabels, (QStringList{"1人户", "2人户", "3人户", "合计"}));
        QCOMPARE(nonZero(s.households), (Cells{{"1人户|户数", 2},
                                               {"1人户|人数", 2},
                                               {"2人户|户数", 3},
                                               {"2人户|人数", 6},
                                               {"3人户|户数", 4},
                                               {"3人户|人数", 12},
                                               {"合计|户数", 9},
                                               {"合计|人数", 20}}));
    }

    // An expected cell is keyed as table/row|column. A case lists a few telling cells, and scopes
    // leaves the others unchecked.
    void scopes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Scope>("scope");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Cells>("expected");
        // 东区 adds 2栋 to 1栋: 20 + 2 = 22 living and 9 + 1 = 10 households. Both buildings have a
        // room 01-01, and the 4 households of two show that the rooms stay apart; merged, they
        // would hold 3 + 2 = 5 people. The community adds one living person each from 9栋 and 无名楼:
        // 24 people, 12 households. The name with the quote would match other rows if it became
        // part of the statement, so its zeros show that it is compared as a plain value.
        const struct {
            const char* name;
            Scope scope;
            const char* place;
            Cells expected;
        } cases[] = {
            {"area",
             Scope::Area,
             "东区",
             {{"年龄性别/在住合计|合计", 22},
              {"年龄性别/35-39岁|男", 2},
              {"年龄性别/年龄不详|女", 5},
              {"年龄性别/迁出|合计", 1},
              {"年龄性别/死亡|合计", 2},
              {"民族/汉族|在住", 6},
              {"户规模/2人户|户数", 4},
              {"户规模/合计|户数", 10}}},
            {"whole community",
             Scope::Community,
             "",
             {{"年龄性别/在住合计|合计", 24},
              {"年龄性别/30-34岁|女", 3},
              {"年龄性别/迁出|男", 2},
              {"年龄性别/死亡|合计", 2},
              {"民族/汉族|迁出", 2},
              {"户规模/1人户|户数", 4},
              {"户规模/合计|户数", 12},
              {"户规模/合计|人数", 24}}},
            {"another area",
             Scope::Area,
             "西区",
             {{"年龄性别/30-34岁|女", 1}, {"年龄性别/迁出|男", 1}, {"户规模/合计|户数", 1}}},
            {"a building without people",
             Scope::Building,
             "空楼",
             {{"年龄性别/在住合计|合计", 0}, {"民族/合计|在住", 0}, {"户规模/合计|户数", 0}}},
            {"a name holding a quote",
             Scope::Building,
             "1栋' or '1'='1",
             {{"年龄性别/在住合计|合计", 0}, {"户规模/合计|户数", 0}}},
        };
        // Two backends times five cases give ten data rows, with tags such as "MDB area".
        for (const char* kind : {"MDB", "SQL"}) {
            for (const auto& c : cases) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, c.name)))
                    << QString::fromLatin1(kind) << c.scope << QString::fromUtf8(c.place)
                    << c.expected;
            }
        }
    }
    void scopes() {
        QFETCH(QString, kind);
        QFETCH(Scope, scope);
        QFETCH(QString, name);
        QFETCH(Cells, expected);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        fill(*cn);
        const PopulationStats s = PopulationStats::compute(*cn, scope, name, kToday);
        // Collects just the cells asked for. If no table has the wanted title, the key stays out
        // of shown and the final comparison fails.
        Cells shown;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // For example, 年龄性别/35-39岁|男 splits into the table 年龄性别, the row 35-39岁 and the column
            // 男.
            const QString table = it.key().section(u'/', 0, 0);
            const QString row = it.key().section(u'/', 1).section(u'|', 0, 0);
            const QString col = it.key().section(u'|', 1);
            for (const CountTable* t : s.tables()) {
                if (t->title == table) {
                    // Checked before value is asked, so a missing row fails under its own key,
                    // whatever value gives for an unknown label. The two cases without people need
                    // this: their total rows must exist and hold 0.
                    QVERIFY2(t->rowLabels.contains(row), qPrintable(it.key()));
                    shown.insert(it.key(), t->value(row, col));
                }
            }
        }
        QCOMPARE(shown, expected);
    }

    // Many numbers of every shape, counted once by the statements and once person by person
    // through the identity-number rules: the two must agree on every cell of the pyramid.
    void agreesWithTheIdentityNumberRules_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void agreesWithTheIdentityNumberRules() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        // The fixed seed repeats the same sequence in each run, so a failure can be reproduced.
        QRandomGenerator rng(1611);
        // Built as text, digit by digit, which keeps leading zeros: digits(3) can give 007.
        auto digits = [&rng](int n) {
            QString s;
            for (int i = 0; i < n; ++i) {
                s += QChar(u'0' + rng.bounded(10));
            }
            return s;
        };
        // Pads to two places, 5 to 05, so that the date is eight characters long.
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        // The empty text and 未知 leave the sex to the number, while 男 with a blank after it must
        // still count as 男.
        const QStringList sexes{"男", "女", "", "未知", "男 "};
        // Three empty entries of five keep about 60 percent of the people among the living.
        const QStringList statuses{"", "", "", "迁出", "死亡"};
        CountTable expected;
        // One row per age band and a last one for unknown ages; the columns are 0 for 男, 1 for 女
        // and 2 for unknown. There is no column for the total.
        expected.counts.fill(QList<int>(3, 0), PopulationStats::bandCount() + 1);
        QList<int> moved(3, 0);
        // One transaction around the 1500 inserts spares a commit per person.
        Transaction tx(*cn);
        for (int i = 0; i < 1500; ++i) {
            // Years around the day counted, months and days a little past the real ones.
            const QString date = QString::number(1900 + rng.bounded(131)) + two(rng.bounded(14)) +
                                 two(rng.bounded(33));
            QString number;
            switch (rng.bounded(6)) {
                // The 15-digit form: six digits, the date without its century (19900615 gives
                // 900615) and three digits.
                case 0:
                    number = QStringLiteral("110101") + date.mid(2) + digits(3);
                    break;
                case 1:
                    number = QStringLiteral("110101") + date + digits(3) + QStringLiteral("x");
                    break;
                case 2:
                    number = QStringLiteral(" 320102") + date + digits(4) + QStringLiteral(" ");
                    break;
                // With the date 19900615, the 19 falls into places 5 and 6 and 900615 into places
                // 7 to 12, which is where a 15-digit number keeps its birth date.
                case 3:
                    number = QStringLiteral("3201") + date + digits(3);  // 15 characters
                    break;
                // 18 characters with Y at the end, where an identity number has a digit or X.
                case 4:
                    number = QStringLiteral("32010") + digits(1) + date + digits(3) + u'Y';
                    break;
                default:
                    number = QStringLiteral("320102") + date + digits(4);
            }
            const QVariant sex = rng.bounded(8) == 0 ? QVariant() : QVariant(sexes[rng.bounded(5)]);
            const QString status = statuses[rng.bounded(5)];
            cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1, xb1, sfzh1, zt1) "
                                    "values('1栋', '某人', ?, ?, ?)"),
                     {sex, number, status.isEmpty() ? QVariant() : QVariant(status)});

            const QString trimmed = number.trimmed();
            const QString given = sex.toString().trimmed();
            const std::optional<bool> male = IdentityNumber::isMale(trimmed);
            // The sex field decides when it says 男 or 女 after trimming. Otherwise the number does,
            // and if it gives no answer either, the person goes to column 2.
            const int col = given == u"男" ? 0 : given == u"女" ? 1 : male ? (*male ? 0 : 1) : 2;
            // People moved out or deceased must not enter the age rows; they are counted apart and
            // compared at the end.
            if (!status.isEmpty()) {
                ++moved[col];
                continue;
            }
            const int age = IdentityNumber::ageOn(trimmed, kToday);
            // A negative age means that the number gives none, and the person goes to the row
            // behind the bands. Otherwise 34 / 5 = 6 is the band 30-34, and 105 / 5 = 21 is cut to
            // 20, the open band from 100 on.
            const int row = age < 0 ? PopulationStats::bandCount()
                                    : std::min(age / 5, PopulationStats::bandCount() - 1);
            ++expected.counts[row][col];
        }
        tx.commit();
        const PopulationStats s =
            PopulationStats::compute(*cn, Scope::Building, QStringLiteral("1栋"), kToday);
        // Guards against a hollow agreement: if both sides found hardly any ages, the comparison
        // would pass and prove little.
        int withAge = 0;
        for (int row = 0; row <= PopulationStats::bandCount(); ++row) {
            // mid(0, 3) drops the total, which expected does not have.
            QCOMPARE(s.ages.counts[row].mid(0, 3), expected.counts[row]);
            withAge += row < PopulationStats::bandCount() ? s.ages.counts[row][3] : 0;
        }
        QVERIFY2(withAge > 100, "the numbers should give many ages");
        // Behind the bands come 年龄不详 at bandCount(), 在住合计 at + 1, 迁出 at + 2 and 死亡 at + 3. Column
        // 3 is the total, and the two rows are compared as one sum.
        QCOMPARE(s.ages.counts[PopulationStats::bandCount() + 2][3] +
                     s.ages.counts[PopulationStats::bandCount() + 3][3],
                 moved[0] + moved[1] + moved[2]);
    }

    // One statement for everything, never one per building or person.
    void oneStatement() {
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(inner, QStringLiteral("MDB"));
        fill(*inner);
        // Stands in for the connection that compute gets: it notes the text of a query and hands
        // the call on to SpyConnection. Statements sent through exec are not in the list.
        struct Counting : test::SpyConnection {
            using SpyConnection::SpyConnection;
            ResultSet query(const QString& sql, const Params& params) override {
                statements << sql;
                return SpyConnection::query(sql, params);
            }
            QStringList statements;
        } counting(*inner);
        // 东区 has two buildings and more than twenty people, so a query per building or per person
        // would push the count above one. The tables themselves are dropped.
        PopulationStats::compute(counting, Scope::Area, QStringLiteral("东区"), kToday);
        QCOMPARE(counting.statements.size(), 1);
    }
};

TESSALY_TEST_MAIN(TestPopulationStats)
#include "tst_populationstats.moc"
