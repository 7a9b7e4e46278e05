// 导出 on the register with everyone listed, on the real main window, as a clerk clicks it: from
// the click until the file is written, how long the reading of the rows the grid had not read
// took, and the longest turn of the event loop while it read and while it wrote and saved (the
// longest the window could not paint). The floor, measured in the same run, is what the export
// did before it read in steps: the rest of the same list read at once (the window frozen
// throughout) and then written by the same writer.
// Usage: bench_register_export KIND PEOPLE [RUNS] [FORMAT]   KIND is MDB or SQL
// (TESSALY_BENCH_PG: conninfo); FORMAT is csv (the default), xls, txt, htm, doc or xlsx. Run it
// on a display (xcb under Xvfb) for figures that include the flush.
#include "BenchDatabase.h"
#include "BenchPeople.h"
#include "BenchRegister.h"
#include "BenchTable.h"
#include "BenchTiming.h"
#include "ScratchFolder.h"
#include "app/TFMain.h"
#include "app/TessalyApplication.h"
#include "core/AppState.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/PeopleColumns.h"
#include "data/Schema.h"
#include "io/ExportWriter.h"
#include "people/DataGrid.h"
#include "people/GridExporter.h"
#include "people/RegisterPage.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTimer>
#include <cstdio>

using namespace tessaly;
using bench::ms;

namespace {

struct Run {
    double total = 0;
    double reading = 0;
    double longestTurn = 0;
    double longestWritingTurn = 0;
};

// The save dialog's filter of a format.
int filterOf(const QString& format) {
    for (int i = 1; i <= 6; ++i) {
        if (GridExporter::extensionFor(i) == format) {
            return i;
        }
    }
    std::fprintf(stderr, "unknown format %s\n", qPrintable(format));
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("MDB");
    const int peopleCount = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    const QString format = argc > 4 ? QString::fromLatin1(argv[4]) : QStringLiteral("csv");
    const int filter = filterOf(format);

    const bench::ScratchFolder folder(QStringLiteral("[area]\nc1=a\n"));
    const bench::BenchDatabase database(kind);
    if (!database.usable()) {
        std::fprintf(stderr, "TESSALY_BENCH_PG names no server\n");
        return 2;
    }
    std::unique_ptr<Connection> cn = database.connect();
    Schema::createTables(*cn);
    const std::vector<QStringList> rows = bench::makeRows(bench::writtenPeople(peopleCount));
    bench::fillRegister(*cn, peopleCount, [&rows](int i) { return rows[size_t(i)]; });
    std::unique_ptr<Connection> floorCn = database.connect();
    const QString file = AppPath + QStringLiteral("导出/名单.") + format;

    std::vector<double> totals, readings, turns, writingTurns, floorTotals, floorReadings;
    {
        TFdm dm(std::move(cn));
        TFMain w(dm);
        RegisterPage& page = bench::showRegister(w);
        page.MainCombo->setCurrentIndex(page.MainCombo->findText(QStringLiteral("单位或组楼号")));
        Dataset& people = *page.ADOQPeople;

        for (int i = 0; i < runs; ++i) {
            // Everyone listed, the first screens read, as the clerk sees the list.
            page.Edit4->setText(QStringLiteral("无此号"));
            page.Edit4->setText(QString());
            for (int turn = 0; turn < 5; ++turn) {
                QCoreApplication::processEvents();
            }
            Run r;
            QElapsedTimer since;
            QElapsedTimer turn;
            bool reading = true;
            QTimer beat;
            beat.setInterval(0);
            QObject::connect(&beat, &QTimer::timeout, [&] {
                double& longest = reading ? r.longestTurn : r.longestWritingTurn;
                longest = std::max(longest, ms(turn));
                turn.start();
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* d = qobject_cast<QProgressDialog*>(top);
                    if (reading && d && d->isVisible() &&
                        d->labelText() != QStringLiteral("正在读取数据……")) {
                        reading = false;
                        r.reading = ms(since);
                    }
                }
            });
            Dialogs::setNextFileName(file, filter);
            since.start();
            turn.start();
            beat.start();
            page.BtnMainExportClick();
            r.total = ms(since);
            beat.stop();
            r.longestWritingTurn = std::max(r.longestWritingTurn, ms(turn));
            if (reading) {
                r.reading = r.total;  // no window: nothing was left to read
            }
            totals.push_back(r.total);
            readings.push_back(r.reading);
            turns.push_back(r.longestTurn);
            writingTurns.push_back(r.longestWritingTurn);
            if (people.recordCount() < peopleCount) {
                std::fprintf(stderr, "only %d of %d people exported\n", people.recordCount(),
                             peopleCount);
                return 1;
            }

            // The floor: the same list read at once, then the same writer.
            Dataset once(floorCn.get());
            once.setFetchOnDemand(true);
            once.setSql(people.sql(), people.params());
            QElapsedTimer t;
            t.start();
            once.open();
            once.fetchAll();
            floorReadings.push_back(ms(t));
            ExportTable table;
            table.headers = QStringList(20, QStringLiteral("列"));
            table.rowCount = once.recordCount();
            std::vector<int> fields;
            for (int col = 0; col < 20; ++col) {
                fields.push_back(once.fieldIndex(peopleField(col)));
            }
            table.cell = [&once, &fields](int row, int col) {
                return once.valueAt(row, fields[col]).toString();
            };
            GridExporter::writerFor(filter)->write(table, file, {});
            floorTotals.push_back(ms(t));
        }
    }
    const bench::Figure total = bench::figureOf(totals);
    const bench::Figure read = bench::figureOf(readings);
    const bench::Figure turn = bench::figureOf(turns);
    const bench::Figure writingTurn = bench::figureOf(writingTurns);
    const bench::Figure floorTotal = bench::figureOf(floorTotals);
    const bench::Figure floorRead = bench::figureOf(floorReadings);
    std::printf(
        "%-4s %8d  export %s %s (reading %s, longest turn %s, then %s); at once: read %s, "
        "read and written %s; RSS %ld kB\n",
        qPrintable(kind), peopleCount, qPrintable(format), qPrintable(bench::shown(total, "ms")),
        qPrintable(bench::shown(read, "ms")), qPrintable(bench::shown(turn, "ms", 1)),
        qPrintable(bench::shown(writingTurn, "ms", 1)), qPrintable(bench::shown(floorRead, "ms")),
        qPrintable(bench::shown(floorTotal, "ms")), bench::residentKb());
    bench::tableRow(QStringLiteral("register 导出 %1, click to file written").arg(format), kind,
                    peopleCount, bench::shown(total, "ms"),
                    QStringLiteral("read at once, then written ") + bench::shown(floorTotal, "ms"),
                    total.median / floorTotal.median, QStringLiteral("≤ 1.2× the floor"));
    bench::tableRow(
        QStringLiteral("register 导出, longest turn while reading"), kind, peopleCount,
        bench::shown(turn, "ms", 1) + QStringLiteral("; reading ") + bench::shown(read, "ms"),
        QStringLiteral("frozen for the read at once ") + bench::shown(floorRead, "ms"),
        turn.median / floorRead.median,
        QStringLiteral("no frozen window (longest turn ≤ 1 frame)"));
    bench::tableRow(
        QStringLiteral("register 导出 %1, longest turn while writing and saving").arg(format), kind,
        peopleCount, bench::shown(writingTurn, "ms", 1),
        QStringLiteral("the whole export ") + bench::shown(total, "ms"),
        writingTurn.median / total.median,
        QStringLiteral("no frozen window (longest turn ≤ 1 frame)"));
    floorCn.reset();
    database.drop();
    return 0;
}
