// The Word export (RTF) at 10,000 and 100,000 register rows: file size and time to write, beside
// the CSV writer on the same rows; then, unless --no-office, the time LibreOffice Writer takes to
// open the 10,000-row file in a window on $DISPLAY (bench/writer_open.py), beside the same table
// in Writer's own format. Usage: bench_rtf [--no-office] [folder]
#include "BenchRegister.h"
#include "BenchTable.h"
#include "BenchTiming.h"
#include "data/PeopleColumns.h"
#include "io/DelimitedTextWriter.h"
#include "io/RtfWriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

using namespace tessaly;

namespace {

// The table's cell callback runs inside the timed write, so the RTF and CSV times both carry the
// same cost of fetching cells and differ only by the writers' own work.
double secondsToWrite(const ExportWriter& writer, const ExportTable& table, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    writer.write(table, path, {});
    return bench::ms(timer) / 1000;
}

// Writer opening the file, as bench/writer_open.py reports it: name → shown, laid out, pages.
struct Opened {
    // Both times are in seconds, and a field whose text is not a number becomes 0.
    double shown = 0;
    double laidOut = 0;
    int pages = 0;
};

// Runs the script to its end and only then parses its output, so nothing is reported while it
// works. A script that cannot start yields an empty map, which measureWriter reports as not
// opened.
QMap<QString, Opened> openInWriter(const QString& file) {
    QProcess process;
    // Errors go straight to the console, which keeps them out of the output parsed below.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(TESSALY_BENCH_DIR "/writer_open.py"), QStringLiteral("--floor"), file});
    // The limit is 1,800,000 ms, because the default of 30 s could cut off a long layout.
    process.waitForFinished(30 * 60 * 1000);
    QMap<QString, Opened> opened;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        // Only tab-separated lines of five fields count: OPEN, name, seconds until shown, seconds
        // until laid out, pages. The empty piece after the last newline has one field and is
        // skipped.
        if (f.size() == 5 && f[0] == "OPEN") {
            opened[QString::fromUtf8(f[1])] = {f[2].toDouble(), f[3].toDouble(), f[4].toInt()};
        }
    }
    return opened;
}

// Missing prerequisites or results print a message and return, so the benchmark still ends with
// exit code 0 and keeps its write figures.
void measureWriter(const QString& file, int rows) {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() ||
        qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("Writer not measured: needs LibreOffice (soffice) and an X display\n");
        return;
    }
    const QMap<QString, Opened> opened = openInWriter(file);
    const QString name = QFileInfo(file).fileName();
    // Both entries are needed: looking up an absent name would give zeros, and the ratios below
    // would divide by them.
    if (!opened.contains(name) || !opened.contains(QStringLiteral("floor"))) {
        std::printf("Writer did not open %s (is python3-uno installed?)\n", qPrintable(name));
        return;
    }
    const Opened rtf = opened[name];
    const Opened odt = opened[QStringLiteral("floor")];
    std::printf(
        "Writer opens %d rows: shown %.1f s, all %d pages laid out %.1f s; the same table "
        "as .odt: shown %.1f s, laid out %.1f s\n",
        rows, rtf.shown, rtf.pages, rtf.laidOut, odt.shown, odt.laidOut);
    bench::tableRow(QStringLiteral("Writer opens the Word export, first page shown"),
                    QStringLiteral("file"), rows, QStringLiteral("%1 s").arg(rtf.shown, 0, 'f', 1),
                    QStringLiteral("same table as .odt %1 s").arg(odt.shown, 0, 'f', 1),
                    rtf.shown / odt.shown, QStringLiteral("≤ 60 s"));
    bench::tableRow(
        QStringLiteral("Writer opens the Word export, all %1 pages laid out").arg(rtf.pages),
        QStringLiteral("file"), rows, QStringLiteral("%1 s").arg(rtf.laidOut, 0, 'f', 1),
        QStringLiteral("same table as .odt %1 s").arg(odt.laidOut, 0, 'f', 1),
        rtf.laidOut / odt.laidOut, QString());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Deleted with its files when main returns, so it has to outlive the Writer run, which reads
    // from it.
    QTemporaryDir scratch;
    QString folder = scratch.path();
    // The last argument without leading dashes wins, and files written there remain after the run.
    for (const QString& a : args) {
        if (!a.startsWith(QLatin1String("--"))) {
            folder = a;
        }
    }

    std::printf("%8s %10s %12s %10s %10s\n", "rows", "MB", "bytes/row", "write s", "csv s");
    for (const int rowCount : {10000, 100000}) {
        const std::vector<QStringList> rows = bench::makeRows(rowCount);
        ExportTable table;
        for (const PeopleColumn& c : kPeopleColumns) {
            table.headers << QString::fromUtf8(c.gridTitle);
        }
        table.rowCount = rowCount;
        // The lambda refers to this pass's rows, so the table must not be used beyond the loop
        // body. Column numbers follow the order of kPeopleColumns, as the headers do.
        table.cell = [&rows](int row, int col) { return rows[size_t(row)][col]; };
        const QString path = folder + QStringLiteral("/register-%1.doc").arg(rowCount);
        const double seconds = secondsToWrite(RtfWriter(), table, path);
        // The CSV has one name for both sizes, so the second pass overwrites it; the .doc names
        // differ by row count.
        const double csv = secondsToWrite(DelimitedTextWriter(','), table,
                                          folder + QStringLiteral("/register.csv"));
        const qint64 size = QFileInfo(path).size();
        // For example, 5,242,880 bytes at 10,000 rows print as 5.0 MB and 524 bytes per row.
        std::printf("%8d %10.1f %12.0f %10.2f %10.2f\n", rowCount, size / 1048576.0,
                    double(size) / rowCount, seconds, csv);
        bench::tableRow(
            QStringLiteral("Word export written (%1 MB)").arg(size / 1048576.0, 0, 'f', 1),
            QStringLiteral("file"), rowCount, QStringLiteral("%1 s").arg(seconds, 0, 'f', 2),
            QStringLiteral("csv of the same rows %1 s").arg(csv, 0, 'f', 2), seconds / csv,
            QString());
    }
    if (!args.contains(QStringLiteral("--no-office"))) {
        // The name must match the one built in the loop for 10,000 rows.
        measureWriter(folder + QStringLiteral("/register-10000.doc"), 10000);
    }
    return 0;
}
