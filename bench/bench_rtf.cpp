// The Word export (RTF) at 10,000 and 100,000 register rows: file size and time to write, and,
// with --office, the time LibreOffice takes to open the 10,000-row file and lay it out (a
// headless conversion to PDF). Usage: bench_rtf [--office] [folder]
#include "BenchRegister.h"
#include "BenchTiming.h"
#include "data/PeopleColumns.h"
#include "io/RtfWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

using namespace tessaly;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool office = args.contains(QStringLiteral("--office"));
    QTemporaryDir scratch;
    QString folder = scratch.path();
    for (const QString& a : args) {
        if (!a.startsWith(QLatin1String("--"))) {
            folder = a;
        }
    }

    std::printf("%8s %10s %12s %10s\n", "rows", "MB", "bytes/row", "write s");
    for (const int rowCount : {10000, 100000}) {
        const std::vector<QStringList> rows = bench::makeRows(rowCount);
        ExportTable table;
        for (const PeopleColumn& c : kPeopleColumns) {
            table.headers << QString::fromUtf8(c.gridTitle);
        }
        table.rowCount = rowCount;
        table.cell = [&rows](int row, int col) { return rows[size_t(row)][col]; };
        const QString path = folder + QStringLiteral("/register-%1.doc").arg(rowCount);
        QElapsedTimer timer;
        timer.start();
        RtfWriter().write(table, path, {});
        const double seconds = bench::ms(timer) / 1000;
        const qint64 size = QFileInfo(path).size();
        std::printf("%8d %10.1f %12.0f %10.2f\n", rowCount, size / 1048576.0,
                    double(size) / rowCount, seconds);
    }

    if (office) {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) {
            std::printf("LibreOffice (soffice) is not installed\n");
            return 0;
        }
        QTemporaryDir profile;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        process.start(soffice,
                      {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                       "--headless", "--norestore", "--convert-to", "pdf", "--outdir", folder,
                       folder + QStringLiteral("/register-10000.doc")});
        const bool done = process.waitForFinished(30 * 60 * 1000);
        const double seconds = bench::ms(timer) / 1000;
        const bool ok = done && process.exitCode() == 0 &&
                        QFileInfo::exists(folder + QStringLiteral("/register-10000.pdf"));
        std::printf("LibreOffice opens and lays out 10,000 rows: %.1f s%s\n", seconds,
                    ok ? "" : " (failed)");
    }
    return 0;
}
