// Writes 100,000 register rows of 20 columns with every export writer and prints rows per
// second for each format. Usage: bench_export [rows] [folder]
#include "BenchRegister.h"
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
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tessaly;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rowCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir scratch;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();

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
        {"xls", std::make_unique<XlsWriter>()}, {"txt", std::make_unique<TabTextWriter>()},
        {"csv", std::make_unique<CsvWriter>()}, {"htm", std::make_unique<HtmlWriter>()},
        {"doc", std::make_unique<RtfWriter>()}, {"xlsx", std::make_unique<XlsxWriter>()},
    };
    std::printf("%d rows x %lld columns\n", rowCount, qlonglong(table.headers.size()));
    std::printf("%-6s %10s %14s %12s\n", "format", "seconds", "rows/second", "MB");
    for (Format& f : formats) {
        const QString path = folder + QStringLiteral("/bench.") + QLatin1String(f.ext);
        QElapsedTimer timer;
        timer.start();
        try {
            f.writer->write(table, path, {});
        } catch (const AppError& e) {
            std::printf("%-6s failed: %s\n", f.ext, e.message().toLocal8Bit().constData());
            continue;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("%-6s %10.2f %14.0f %12.1f\n", f.ext, seconds, rowCount / seconds,
                    QFileInfo(path).size() / 1048576.0);
    }
    return 0;
}
