// Writes 100,000 register rows of 20 columns with every export writer, several runs each, and
// prints the time, rows per second and size of each format. The floor is measured in the same
// run, alternately with the writer: the very bytes the writer made, already in memory, saved
// the way the writers save (a temporary file renamed over the target); the CSV writer on the
// same rows is shown beside it, and the longest each writer went without reporting progress
// (the export's window paints only then). Usage: bench_export [rows] [folder] [runs]
#include "BenchRegister.h"
#include "BenchTable.h"
#include "BenchTiming.h"
#include "core/CheckedSaveFile.h"
#include "core/Errors.h"
#include "data/PeopleColumns.h"
#include "io/CsvWriter.h"
#include "io/HtmlWriter.h"
#include "io/RtfWriter.h"
#include "io/TabTextWriter.h"
#include "io/XlsWriter.h"
#include "io/XlsxWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

using namespace tessaly;
using bench::ms;

namespace {

struct Written {
    double total = 0;
    // The longest stretch without a progress call, the end included: as long the export's
    // window could not paint.
    double longestSilence = 0;
};

Written msToWrite(const ExportWriter& writer, const ExportTable& table, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    bench::LongestGap silence;
    const ExportProgress progress{[&silence](int) {
        silence.tick();
        return true;
    }};
    writer.write(table, path, progress);
    Written w;
    w.total = ms(timer);
    w.longestSilence = silence.end();
    return w;
}

double msToSave(const QString& path, const QByteArray& bytes) {
    QElapsedTimer timer;
    timer.start();
    CheckedSaveFile::replace(path, QStringLiteral("导出文件"), bytes,
                             CheckedSaveFile::Access::OwnerOnly);
    return ms(timer);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rowCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir scratch;
    const QString folder =
        argc > 2 && *argv[2] != '\0' ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    const int runs = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 5;

    const std::vector<QStringList> rows = bench::makeRows(rowCount);
    ExportTable table;
    for (const PeopleColumn& c : kPeopleColumns) {
        table.headers << QString::fromUtf8(c.gridTitle);
    }
    table.rowCount = rowCount;
    table.cell = [&rows](int row, int col) { return rows[size_t(row)][col]; };

    struct Format {
        const char* ext;
        std::unique_ptr<ExportWriter> writer;
    };
    Format formats[] = {
        {"csv", std::make_unique<CsvWriter>()},     {"xls", std::make_unique<XlsWriter>()},
        {"txt", std::make_unique<TabTextWriter>()}, {"htm", std::make_unique<HtmlWriter>()},
        {"doc", std::make_unique<RtfWriter>()},     {"xlsx", std::make_unique<XlsxWriter>()},
    };
    std::printf("%d rows x %lld columns, %d runs\n", rowCount, qlonglong(table.headers.size()),
                runs);
    std::printf("%-6s %22s %12s %8s %22s %8s %8s %22s\n", "format", "ms", "rows/second", "MB",
                "same bytes saved, ms", "ratio", "vs csv", "no progress, ms");
    double csvMedian = 0;
    for (Format& f : formats) {
        const QString path = folder + QStringLiteral("/bench.") + QLatin1String(f.ext);
        const QString floorPath = folder + QStringLiteral("/floor.") + QLatin1String(f.ext);
        std::vector<double> written;
        std::vector<double> silences;
        std::vector<double> saved;
        QByteArray bytes;
        try {
            for (int i = 0; i < runs; ++i) {
                const Written w = msToWrite(*f.writer, table, path);
                written.push_back(w.total);
                silences.push_back(w.longestSilence);
                if (bytes.isEmpty()) {
                    QFile file(path);
                    if (!file.open(QIODevice::ReadOnly)) {
                        throw AppError(QStringLiteral("cannot read ") + path);
                    }
                    bytes = file.readAll();
                }
                saved.push_back(msToSave(floorPath, bytes));
            }
        } catch (const AppError& e) {
            std::printf("%-6s failed: %s\n", f.ext, e.message().toLocal8Bit().constData());
            continue;
        }
        QFile::remove(floorPath);
        const bench::Figure program = bench::figureOf(written);
        const bench::Figure floor = bench::figureOf(saved);
        const bench::Figure silence = bench::figureOf(silences);
        if (f.ext == std::string_view("csv")) {
            csvMedian = program.median;
        }
        // Beside the CSV writer only when it wrote.
        const double vsCsv = csvMedian > 0 ? program.median / csvMedian : 0;
        const double megabytes = double(bytes.size()) / 1048576.0;
        std::printf("%-6s %22s %12.0f %8.1f %22s %7.1fx %7.2fx %22s\n", f.ext,
                    qPrintable(bench::shown(program, "ms")), rowCount / program.median * 1000,
                    megabytes, qPrintable(bench::shown(floor, "ms", 1)),
                    program.median / floor.median, vsCsv,
                    qPrintable(bench::shown(silence, "ms", 1)));
        bench::tableRow(
            QStringLiteral("export .%1 written (%2 MB)")
                .arg(QLatin1String(f.ext))
                .arg(megabytes, 0, 'f', 1),
            QStringLiteral("file"), rowCount,
            bench::shown(program, "ms") + QStringLiteral("; longest without progress ") +
                bench::shown(silence, "ms", 1) +
                (vsCsv > 0 ? QStringLiteral("; %1× the csv writer").arg(vsCsv, 0, 'f', 2)
                           : QString()),
            QStringLiteral("same bytes saved raw ") + bench::shown(floor, "ms", 1),
            program.median / floor.median, QString());
    }
    return 0;
}
