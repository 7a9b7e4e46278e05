// Times the register page with 100,000 people in main: a search keystroke (statement, open and
// the grid's model reset), listing everyone with the first paint of the grid, the resident
// memory with everyone listed, and the building statistics.
// Usage: bench_people [people]
#include "BenchTiming.h"
#include "app/TFMain.h"
#include "app/TessalyApplication.h"
#include "core/AppState.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/PeopleColumns.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "people/BuildingStats.h"
#include "people/DataGrid.h"
#include "people/RegisterPage.h"
#include "ui/Dialogs.h"
#include "ui/PageControl.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaly;
using bench::median;
using bench::ms;
using bench::residentKb;

namespace {

// People spread over 20 buildings of 50 floors and 50 rooms, with every field filled the way
// the register is filled in practice.
void fillRegister(Connection& cn, int people) {
    QStringList fields;
    QStringList marks;
    for (int i = 0; i < int(kPeopleColumns.size()); ++i) {
        fields << peopleField(i);
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("insert into main(%1) values(%2)")
                               .arg(fields.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const QStringList surnames{"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    const QStringList given{"建国", "秀英", "伟", "芳", "磊", "静", "海燕", "志强", "丽", "军"};
    Transaction tx(cn);
    for (int i = 0; i < people; ++i) {
        const int room = i / 2;
        const QString name = surnames[i % 10] + given[(i / 10) % 10];
        const QString key = QStringLiteral("%1-%2")
                                .arg(room / 50 % 50 + 1, 2, 10, QLatin1Char('0'))
                                .arg(room % 50 + 1, 2, 10, QLatin1Char('0'));
        cn.exec(insert, {QStringLiteral("%1号楼").arg(room / 2500 % 20 + 1),
                         key,
                         name,
                         name,
                         QStringLiteral("否"),
                         i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                         i % 2 ? QStringLiteral("户主") : QStringLiteral("配偶"),
                         QStringLiteral("3201021980%1").arg(i, 8, 10, QLatin1Char('0')),
                         QStringLiteral("江苏省南京市秦淮区夫子庙街道"),
                         QStringLiteral("汉族"),
                         QStringLiteral("大学本科"),
                         QStringLiteral("初婚"),
                         QStringLiteral("2005-10-01"),
                         QStringLiteral("无"),
                         QStringLiteral("1"),
                         QStringLiteral("职员"),
                         QStringLiteral("南京市某某有限公司"),
                         QStringLiteral("1390000%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                         QStringLiteral("2010-03-15"),
                         QString()});
    }
    tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    const int people = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir dir;
    setupAppPath(dir.path());
    {
        QFile ini(AppPath + QStringLiteral("inittree.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[area]\nc1=a\n");
    }
    auto cn =
        SqlCipherConnection::create(AppPath + QStringLiteral("vemra.udl"), QStringLiteral("bench"));
    Schema::createTables(*cn);
    QElapsedTimer fill;
    fill.start();
    fillRegister(*cn, people);
    std::printf("filled %d people in %.0f ms\n", people, ms(fill));

    TFdm dm(std::move(cn));
    TFMain w(dm);
    w.resize(1280, 800);
    w.show();
    RegisterPage& page = *w.people;
    page.FillSearchColumns();
    w.pc1->setActivePage(w.sheet_rymx);
    QCoreApplication::processEvents();

    auto searchBy = [&page](const QString& title) {
        page.MainCombo->setCurrentIndex(page.MainCombo->findText(title));
    };
    // One keystroke: Edit4's change runs the statement, opens it and resets the grid's model.
    auto keystroke = [&page](const QString& value) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            page.Edit4->setText(value.left(value.size() - 1));
            QElapsedTimer t;
            t.start();
            page.Edit4->setText(value);
            times.push_back(ms(t));
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    searchBy(QStringLiteral("姓名"));
    std::printf("search keystroke, 姓名 \"王建\" (%d rows): %.1f ms\n",
                (page.Edit4->setText(QStringLiteral("王建")), page.ADOQPeople->recordCount()),
                keystroke(QStringLiteral("王建")));
    searchBy(QStringLiteral("身份证号"));
    std::printf("search keystroke, 身份证号 \"00012\" (%d rows): %.1f ms\n",
                (page.Edit4->setText(QStringLiteral("00012")), page.ADOQPeople->recordCount()),
                keystroke(QStringLiteral("00012")));
    searchBy(QStringLiteral("联系电话"));
    std::printf("search keystroke, 联系电话 \"无此号\" (0 rows): %.1f ms\n",
                keystroke(QStringLiteral("无此号")));

    // Everyone: an empty value lists every person with a building.
    page.Edit4->setText(QStringLiteral("无此号"));
    searchBy(QStringLiteral("单位或组楼号"));
    QCoreApplication::processEvents();
    const long before = residentKb();
    QElapsedTimer all;
    all.start();
    page.Edit4->clear();
    const double opened = ms(all);
    page.DBGridEh1->viewport()->grab();
    const double painted = ms(all);
    const long after = residentKb();
    std::printf("list all (%d rows): %.0f ms to open and reset, %.0f ms with the first paint\n",
                page.ADOQPeople->recordCount(), opened, painted);
    std::printf(
        "resident memory: %ld kB before, %ld kB with all listed (+%ld kB, %.0f bytes/row)\n",
        before, after, after - before,
        double(after - before) * 1024 / std::max(1, page.ADOQPeople->recordCount()));
    const double scroll = median(5,
                                 [&page] {
                                     page.DBGridEh1->scrollToBottom();
                                     page.DBGridEh1->viewport()->grab();
                                     page.DBGridEh1->scrollToTop();
                                     page.DBGridEh1->viewport()->grab();
                                 }) /
                          2;
    std::printf("scroll end to end with repaint: %.1f ms\n", scroll);

    // The share of the statement alone in listing everyone, without any grid.
    Dataset bare(dm.cn);
    bare.setSql(QStringLiteral("select * from main  where dwhzlh1 like ?"), {QStringLiteral("%%")});
    const double query = median(3, [&bare] {
        bare.close();
        bare.open();
    });
    std::printf("list all, statement and fetch alone: %.0f ms\n", query);

    w.CurBuilding = QStringLiteral("7号楼");
    const double stats = median(5, [&w] { w.stats->ShowBuildingStats(); });
    std::printf("building statistics (%s, %d rows shown): %.1f ms\n", qPrintable(w.CurBuilding),
                w.stats->dbcount->recordCount(), stats);
    return 0;
}
