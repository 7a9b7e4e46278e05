// What a clerk waits for in the register, on the real main window: search keystrokes in 姓名
// ("王" → "王建", many matches; "欧阳" → "欧阳末", one person at the very end) and listing
// everyone. Each change of Edit4 is timed until the grid painted first, its longest turn of the
// event loop (how long the window could not paint) and until the rows asked for were read and
// painted, beside the floor measured in the same run: the same statement on a second
// connection (its first 50 rows and its whole result); the ratios are the rows painted over
// each.
// Usage: bench_search KIND PEOPLE [RUNS]   KIND is MDB or SQL (TESSALY_BENCH_PG: conninfo).
// Run it on a display (xcb under Xvfb) for figures that include the flush.
#include "BenchDatabase.h"
#include "BenchTable.h"
#include "BenchTiming.h"
#include "app/TFMain.h"
#include "app/TessalyApplication.h"
#include "core/AppState.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/PeopleColumns.h"
#include "data/PeopleSearch.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "people/DataGrid.h"
#include "people/RegisterPage.h"
#include "ui/Dialogs.h"
#include "ui/PageControl.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaly;
using bench::ms;
using bench::residentKb;

namespace {

struct Figure {
    double median = 0;
    double low = 0;
    double high = 0;
};

Figure measure(int runs, const std::function<double()>& once) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(once());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}

// Ten thousand people written one by one, then copied onto themselves up to the count.
void fillRegister(Connection& cn, int people) {
    QStringList fields;
    QStringList marks;
    for (int i = 0; i < int(kPeopleColumns.size()); ++i) {
        fields << peopleField(i);
        marks << QStringLiteral("?");
    }
    const QString columns = fields.join(QLatin1Char(','));
    const QString insert =
        QStringLiteral("insert into main(%1) values(%2)").arg(columns, marks.join(','));
    const QStringList surnames{"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    const QStringList given{"建国", "秀英", "伟", "芳", "磊", "静", "海燕", "志强", "丽", "军"};
    const int first = std::min(people - 1, 10000);
    Transaction tx(cn);
    for (int i = 0; i < first; ++i) {
        const int room = i / 2;
        const QString name = surnames[i % 10] + given[(i / 10) % 10];
        Params values;
        values << QStringLiteral("%1号楼").arg(room / 2500 % 20 + 1)
               << QStringLiteral("%1-%2")
                      .arg(room / 50 % 50 + 1, 2, 10, QLatin1Char('0'))
                      .arg(room % 50 + 1, 2, 10, QLatin1Char('0'))
               << name << name << QStringLiteral("否")
               << (i % 2 ? QStringLiteral("男") : QStringLiteral("女"))
               << (i % 2 ? QStringLiteral("户主") : QStringLiteral("配偶"))
               << QStringLiteral("3201021980%1").arg(i, 8, 10, QLatin1Char('0'))
               << QStringLiteral("江苏省南京市秦淮区夫子庙街道") << QStringLiteral("汉族")
               << QStringLiteral("大学本科") << QStringLiteral("初婚")
               << QStringLiteral("2005-10-01") << QStringLiteral("无") << QStringLiteral("1")
               << QStringLiteral("职员") << QStringLiteral("南京市某某有限公司")
               << QStringLiteral("1390000%1").arg(i % 10000, 4, 10, QLatin1Char('0'))
               << QStringLiteral("2010-03-15") << QString();
        cn.exec(insert, values);
    }
    for (int have = first; have < people; have *= 2) {
        cn.exec(QStringLiteral("insert into main(%1) select %1 from main order by id limit ?")
                    .arg(columns),
                {std::min(have, people - have - 1)});
    }
    cn.exec(
        QStringLiteral("insert into main(dwhzlh1, fh1, xm1) values('1号楼', '01-01', '欧阳末')"));
    tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("MDB");
    const int peopleCount = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;

    QTemporaryDir dir;
    setupAppPath(dir.path());
    {
        QFile ini(AppPath + QStringLiteral("inittree.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[area]\nc1=a\n");
    }
    // A second connection of the kind, on the same database.
    const bench::BenchDatabase database(kind);
    if (!database.usable()) {
        std::fprintf(stderr, "TESSALY_BENCH_PG names no server\n");
        return 2;
    }
    const auto connect = [&database] { return database.connect(); };
    std::unique_ptr<Connection> cn = connect();
    Schema::createTables(*cn);
    QElapsedTimer fill;
    fill.start();
    fillRegister(*cn, peopleCount);
    std::fprintf(stderr, "%s: filled %d people in %.0f ms\n", qPrintable(kind), peopleCount,
                 ms(fill));
    std::unique_ptr<Connection> floorCn = connect();

    {
        TFdm dm(std::move(cn));
        TFMain w(dm);
        w.resize(1280, 800);
        w.show();
        RegisterPage& page = *w.people;
        page.FillSearchColumns();
        w.pc1->setActivePage(w.sheet_rymx);
        QCoreApplication::processEvents();
        QWidget* viewport = page.DBGridEh1->viewport();

        // Each change of Edit4 is timed through the event loop: when the grid first painted
        // after it, the longest single turn of the loop (the longest the window could not
        // paint), and when the rows asked for had all been read and painted.
        bool painted = false;
        struct PaintSpy : QObject {
            bool* flag;
            explicit PaintSpy(bool* f) : flag(f) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) {
                    *flag = true;
                }
                return false;
            }
        } spy(&painted);
        viewport->installEventFilter(&spy);
        Dataset& people = *page.ADOQPeople;
        struct Keystroke {
            double firstPaint = 0;
            double longestTurn = 0;
            double settled = 0;
        };
        auto settle = [&] {
            while (people.isReading()) {
                QCoreApplication::processEvents();
            }
            QCoreApplication::processEvents();
        };
        auto change = [&](const QString& before, const QString& after) {
            page.Edit4->setText(before);
            settle();
            Keystroke k;
            painted = false;
            QElapsedTimer t;
            t.start();
            page.Edit4->setText(after);
            k.longestTurn = ms(t);
            QElapsedTimer turn;
            int quietTurns = 0;
            while (quietTurns < 2) {
                turn.start();
                QCoreApplication::processEvents();
                k.longestTurn = std::max(k.longestTurn, ms(turn));
                if (painted && k.firstPaint == 0) {
                    k.firstPaint = ms(t);
                }
                quietTurns = people.isReading() || !painted ? 0 : quietTurns + 1;
            }
            k.settled = ms(t);
            return k;
        };
        auto floorOf = [&](const QString& field, const QString& value, bool whole) {
            const PeopleSearch search =
                PeopleSearch::like(*floorCn, field, QLatin1Char('%') + value + QLatin1Char('%'));
            const QString statement = sql::searchPeople + search.condition + sql::livingHereOnly;
            const Params& params = search.params;
            QElapsedTimer t;
            t.start();
            floorCn->query(whole ? statement : statement + QStringLiteral(" limit 50"), params);
            return ms(t);
        };
        auto searchBy = [&page](const QString& title) {
            page.MainCombo->setCurrentIndex(page.MainCombo->findText(title));
        };
        // The summary table's ratio is over the floor its goal names: the whole statement for
        // a keystroke, the first 50 rows for listing everyone.
        auto run = [&](const char* path, const QString& field, const QString& before,
                       const QString& after, bool overWhole, const QString& goal) {
            std::vector<Keystroke> keys;
            for (int i = 0; i < runs; ++i) {
                keys.push_back(change(before, after));
            }
            auto figure = [&keys](double Keystroke::*part) {
                std::vector<double> v;
                for (const Keystroke& k : keys) {
                    v.push_back(k.*part);
                }
                std::sort(v.begin(), v.end());
                return Figure{v[v.size() / 2], v.front(), v.back()};
            };
            const Figure paint = figure(&Keystroke::firstPaint);
            const Figure turn = figure(&Keystroke::longestTurn);
            const Figure done = figure(&Keystroke::settled);
            const Figure first = measure(runs, [&] { return floorOf(field, after, false); });
            const Figure whole =
                measure(std::min(runs, 3), [&] { return floorOf(field, after, true); });
            std::printf(
                "%-4s %8d  %-24s first paint %7.1f [%6.1f-%6.1f]  longest turn %5.1f "
                "[%5.1f-%5.1f]  rows painted %7.1f [%6.1f-%6.1f]  floor 50 rows %6.2f "
                "[%5.2f-%6.2f] whole %7.1f [%6.1f-%6.1f]  ratio %5.1fx / %4.2fx (ms)\n",
                qPrintable(kind), peopleCount, path, paint.median, paint.low, paint.high,
                turn.median, turn.low, turn.high, done.median, done.low, done.high, first.median,
                first.low, first.high, whole.median, whole.low, whole.high,
                done.median / first.median, done.median / whole.median);
            const Figure& floor = overWhole ? whole : first;
            bench::tableRow(QString::fromUtf8(path) + QStringLiteral(", rows painted"), kind,
                            peopleCount,
                            bench::shown({done.median, done.low, done.high}, "ms", 1) +
                                QStringLiteral("; first paint %1 ms, longest turn %2 ms")
                                    .arg(paint.median, 0, 'f', 1)
                                    .arg(turn.median, 0, 'f', 1),
                            QStringLiteral("same statement, %1 ")
                                    .arg(overWhole ? QStringLiteral("whole result")
                                                   : QStringLiteral("first 50 rows")) +
                                bench::shown({floor.median, floor.low, floor.high}, "ms", 2),
                            done.median / floor.median, goal);
        };
        const bool district = peopleCount >= 1000000;

        searchBy(QStringLiteral("姓名"));
        run("keystroke 王→王建", QStringLiteral("xm1"), QStringLiteral("王"),
            QStringLiteral("王建"), true,
            district ? QStringLiteral("≤ 50 ms") : QStringLiteral("≤ 1.5× the raw scan"));
        // One person at the very end: the whole register is read before the first row shows.
        run("keystroke 欧阳→欧阳末 (last row)", QStringLiteral("xm1"), QStringLiteral("欧阳"),
            QStringLiteral("欧阳末"), true,
            QStringLiteral("no frozen window (longest turn ≤ 1 frame)"));
        searchBy(QStringLiteral("单位或组楼号"));
        run("list all", QStringLiteral("dwhzlh1"), QStringLiteral("无此号"), QString(), false,
            QStringLiteral("at once (≤ 2× the floor + one frame)"));

        const Figure repaint = measure(runs, [&] {
            QElapsedTimer t;
            t.start();
            viewport->repaint();
            return ms(t);
        });
        std::printf("%-4s %8d  full page repaint %.2f ms [%.2f-%.2f]; %d rows read, RSS %ld kB\n",
                    qPrintable(kind), peopleCount, repaint.median, repaint.low, repaint.high,
                    people.recordCount(), residentKb());
        viewport->removeEventFilter(&spy);
    }
    floorCn.reset();
    database.drop();
    return 0;
}
