// What a clerk waits for in the register, on the real main window: a search keystroke
// ("王" → "王建" in 姓名) and listing everyone, each timed from the change of Edit4 until the
// grid has painted and the window has been flushed, beside the floor measured in the same run:
// the same statement on a second connection (its first 50 rows, and its whole result).
// Usage: bench_search KIND PEOPLE [RUNS]   KIND is MDB or SQL (TESSALY_BENCH_PG: conninfo).
// Run it on a display (xcb under Xvfb) for figures that include the flush.
#include "BenchTiming.h"
#include "app/TFMain.h"
#include "app/TessalyApplication.h"
#include "core/AppState.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/PeopleColumns.h"
#include "data/PgConnection.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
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

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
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
    const int first = std::min(people, 10000);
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
                {std::min(have, people - have)});
    }
    tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("MDB");
    const int people = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;

    QTemporaryDir dir;
    setupAppPath(dir.path());
    {
        QFile ini(AppPath + QStringLiteral("inittree.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[area]\nc1=a\n");
    }
    const QString conninfo = qEnvironmentVariable("TESSALY_BENCH_PG");
    const QString schema = QStringLiteral("bench_%1").arg(QCoreApplication::applicationPid());
    // A second connection of the kind, on the same database.
    std::function<std::unique_ptr<Connection>()> connect;
    if (kind == QLatin1String("SQL")) {
        if (conninfo.isEmpty()) {
            std::fprintf(stderr, "TESSALY_BENCH_PG names no server\n");
            return 2;
        }
        connect = [&] {
            std::unique_ptr<Connection> cn = PgConnection::open(conninfo);
            cn->exec(QStringLiteral("set search_path to ") + schema);
            return cn;
        };
        PgConnection::open(conninfo)->exec(QStringLiteral("create schema ") + schema);
    } else {
        const QString path = AppPath + QStringLiteral("vemra.udl");
        SqlCipherConnection::create(path, QStringLiteral("bench"));
        connect = [path] {
            return std::unique_ptr<Connection>(
                SqlCipherConnection::open(path, QStringLiteral("bench")));
        };
    }
    std::unique_ptr<Connection> cn = connect();
    Schema::createTables(*cn);
    QElapsedTimer fill;
    fill.start();
    fillRegister(*cn, people);
    std::fprintf(stderr, "%s: filled %d people in %.0f ms\n", qPrintable(kind), people, ms(fill));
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

        // Until the grid has painted and the event loop is idle again.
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
        auto change = [&](const QString& before, const QString& after) {
            page.Edit4->setText(before);
            QCoreApplication::processEvents();
            painted = false;
            QElapsedTimer t;
            t.start();
            page.Edit4->setText(after);
            while (!painted) {
                QCoreApplication::processEvents();
            }
            QCoreApplication::processEvents();
            return ms(t);
        };
        auto floorOf = [&](const QString& field, const QString& value, bool whole) {
            const QString statement = sql::searchPeople(field, floorCn->dialect());
            const Params params{QLatin1Char('%') + value + QLatin1Char('%')};
            QElapsedTimer t;
            t.start();
            floorCn->query(whole ? statement : statement + QStringLiteral(" limit 50"), params);
            return ms(t);
        };
        auto searchBy = [&page](const QString& title) {
            page.MainCombo->setCurrentIndex(page.MainCombo->findText(title));
        };
        auto report = [&](const char* path, const Figure& program, const Figure& floor,
                          const Figure& scan) {
            std::printf(
                "%-4s %8d  %-28s %8.1f ms [%6.1f-%6.1f]  floor50 %7.2f ms [%6.2f-%6.2f]  ratio "
                "%6.1fx  (whole scan %7.1f ms, %5.2fx)\n",
                qPrintable(kind), people, path, program.median, program.low, program.high,
                floor.median, floor.low, floor.high, program.median / floor.median, scan.median,
                program.median / scan.median);
        };

        searchBy(QStringLiteral("姓名"));
        const Figure key =
            measure(runs, [&] { return change(QStringLiteral("王"), QStringLiteral("王建")); });
        report(
            "keystroke 王→王建 painted", key,
            measure(runs,
                    [&] { return floorOf(QStringLiteral("xm1"), QStringLiteral("王建"), false); }),
            measure(std::min(runs, 3),
                    [&] { return floorOf(QStringLiteral("xm1"), QStringLiteral("王建"), true); }));

        searchBy(QStringLiteral("单位或组楼号"));
        const Figure all =
            measure(runs, [&] { return change(QStringLiteral("无此号"), QString()); });
        report("list all, first rows painted", all,
               measure(runs, [&] { return floorOf(QStringLiteral("dwhzlh1"), QString(), false); }),
               measure(std::min(runs, 3),
                       [&] { return floorOf(QStringLiteral("dwhzlh1"), QString(), true); }));

        const Figure repaint = measure(runs, [&] {
            QElapsedTimer t;
            t.start();
            viewport->repaint();
            return ms(t);
        });
        std::printf("%-4s %8d  full page repaint %.2f ms [%.2f-%.2f]; %d rows read, RSS %ld kB\n",
                    qPrintable(kind), people, repaint.median, repaint.low, repaint.high,
                    page.ADOQPeople->recordCount(), residentKb());
        viewport->removeEventFilter(&spy);
    }
    floorCn.reset();
    if (kind == QLatin1String("SQL")) {
        PgConnection::open(conninfo)->exec(QStringLiteral("drop schema ") + schema +
                                           QStringLiteral(" cascade"));
    }
    return 0;
}
