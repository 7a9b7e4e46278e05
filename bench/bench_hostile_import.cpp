// Runs the import of hostile spreadsheets, each in a child process of its own, and prints how
// long it took, how it ended and the child's peak memory. Each file is small on disk and huge
// inside: one cell or one shared string of a gigabyte, a row of 16,384 cells that each refer to
// a string of a million characters, a million rejected rows. Usage: bench_hostile_import [folder]
#include "../tests/io/HandmadeXlsx.h"
#include "core/AppSettings.h"
#include "core/Errors.h"
#include "data/PeopleColumns.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "io/HeaderMatcher.h"
#include "io/ImportJob.h"
#include "io/SpreadsheetReader.h"

#include <sys/resource.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <new>

using namespace tessaly;

namespace {

constexpr qint64 kGigabyte = qint64(1) << 30;
const QByteArray kHeaderRow =
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>单位或组楼号</t></is></c>"
    "<c r=\"B1\" t=\"inlineStr\"><is><t>姓名</t></is></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><t>备 注</t></is></c></row>";
const QByteArray kSheetStart =
    "<?xml version=\"1.0\"?><worksheet "
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const QByteArray kSheetEnd = "</sheetData></worksheet>";

// Parts streamed from a head, `count` repeats of a piece and a tail.
HandmadeXlsx::Chunks repeated(QByteArray head, QByteArray piece, qint64 count, QByteArray tail) {
    auto done = std::make_shared<qint64>(-1);
    return [=]() -> QByteArray {
        if (*done < 0) {
            *done = 0;
            return head;
        }
        if (*done < count) {
            QByteArray chunk;
            const qint64 n = qMin<qint64>(count - *done, qMax<qint64>(1, (1 << 20) / piece.size()));
            chunk.reserve(qsizetype(n * piece.size()));
            for (qint64 i = 0; i < n; ++i) {
                chunk += piece;
            }
            *done += n;
            return chunk;
        }
        if (*done == count) {
            ++*done;
            return tail;
        }
        return {};
    };
}

// Rows 2 to count+1, each with a remark only: a person without building or name.
HandmadeXlsx::Chunks rejectedRows(qint64 count) {
    auto next = std::make_shared<qint64>(0);
    return [=]() -> QByteArray {
        if (*next == 0) {
            ++*next;
            return kSheetStart + kHeaderRow;
        }
        if (*next > count + 1) {
            return {};
        }
        QByteArray chunk;
        for (int i = 0; i < 8192 && *next <= count; ++i) {
            const QByteArray n = QByteArray::number(++*next);
            chunk += "<row r=\"" + n + "\"><c r=\"C" + n +
                     "\" t=\"inlineStr\"><is><t>无名</t></is></c></row>";
        }
        if (*next > count) {
            chunk += kSheetEnd;
            *next = count + 2;
        }
        return chunk;
    };
}

struct Case {
    const char* name;
    const char* what;
    std::function<QList<HandmadeXlsx::Part>()> parts;
};

QList<Case> cases() {
    return {
        {"inline-cell", "one inline cell of 1 GB",
         [] {
             QList<HandmadeXlsx::Part> p = HandmadeXlsx::frame();
             p.append(
                 {QStringLiteral("xl/worksheets/sheet1.xml"),
                  {},
                  repeated(
                      kSheetStart + kHeaderRow + "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>",
                      QByteArray(4096, 'A'), kGigabyte / 4096, "</t></is></c></row>" + kSheetEnd)});
             return p;
         }},
        {"shared-string", "one shared string of 1 GB",
         [] {
             QList<HandmadeXlsx::Part> p = HandmadeXlsx::frame("<si><t>x</t></si>");
             for (HandmadeXlsx::Part& part : p) {
                 if (part.name == QLatin1String("xl/sharedStrings.xml")) {
                     part.content.clear();
                     part.chunks = repeated(
                         "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                         "spreadsheetml/2006/main\"><si><t>",
                         QByteArray(4096, 'A'), kGigabyte / 4096, "</t></si></sst>");
                 }
             }
             p.append({QStringLiteral("xl/worksheets/sheet1.xml"),
                       HandmadeXlsx::worksheet(
                           kHeaderRow + "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c></row>"),
                       {}});
             return p;
         }},
        {"wide-row", "16,384 cells referring to one string of a million characters",
         [] {
             const QByteArray big = QString(1000000, QChar(0x5907)).toUtf8();
             QList<HandmadeXlsx::Part> p = HandmadeXlsx::frame("<si><t>" + big + "</t></si>");
             p.append({QStringLiteral("xl/worksheets/sheet1.xml"),
                       {},
                       repeated(kSheetStart + kHeaderRow + "<row r=\"2\">",
                                "<c t=\"s\"><v>0</v></c>", 16384, "</row>" + kSheetEnd)});
             return p;
         }},
        {"rejected-rows", "a million rows without building or name",
         [] {
             QList<HandmadeXlsx::Part> p = HandmadeXlsx::frame();
             p.append({QStringLiteral("xl/worksheets/sheet1.xml"), {}, rejectedRows(1000000)});
             return p;
         }},
    };
}

long peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The import as the program runs it, without its windows, into a new database.
QString importFile(const QString& file, const QString& folder) {
    const QString db = folder + QStringLiteral("/bench.udl");
    QFile::remove(db);
    auto cn = SqlCipherConnection::create(db, AppSettings::dbPassword());
    Schema::createTables(*cn);
    const QStringList captions = QString::fromUtf8(kImportCaptions).split(',');
    auto reader = SpreadsheetReader::open(file);
    QList<SheetRow> first;
    reader->readRows(0, [&first](const SheetRow& row) {
        first << row;
        return first.size() < HeaderMatcher::kScanRows + 20;
    });
    const HeaderMatcher::Result match = HeaderMatcher::find(first, captions, {0, 3}, QString());
    first.clear();
    ImportDescription d;
    d.headerRow = match.headerRow;
    d.headers = match.headers;
    d.fields = QString::fromUtf8(kImportFields).split(',');
    d.sourceColumns = match.columns;
    const ImportReport report = ImportJob(*cn, *reader, d).run();
    return QStringLiteral("imported %1, skipped %2 (%3 listed)")
        .arg(report.imported)
        .arg(report.skippedCount())
        .arg(report.skipped.size());
}

int runChild(const QString& file, const QString& folder) {
    QElapsedTimer timer;
    timer.start();
    QString outcome;
    try {
        outcome = importFile(file, folder);
    } catch (const AppError& e) {
        outcome = QStringLiteral("refused: ") + e.message();
    } catch (const std::bad_alloc&) {
        outcome = QStringLiteral("out of memory");
    }
    std::printf("%8.2f s  peak %6ld MB  %s\n", timer.elapsed() / 1000.0, peakRssMb(),
                qPrintable(outcome.simplified()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child")) {
        return runChild(args[2], args[3]);
    }
    QTemporaryDir scratch;
    const QString folder = args.size() > 1 ? args[1] : scratch.path();
    // A child that runs away stops at 3 GB of address space instead of taking the machine.
    const rlimit limit{rlim_t(3) * kGigabyte, rlim_t(3) * kGigabyte};
    setrlimit(RLIMIT_AS, &limit);
    std::printf("Hostile imports (time, peak memory of the child, outcome)\n");
    for (const Case& c : cases()) {
        const QString file = folder + QStringLiteral("/") + QLatin1String(c.name) + ".xlsx";
        if (!QFileInfo::exists(file) && !HandmadeXlsx::write(file, c.parts())) {
            std::printf("cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%-14s %s, %lld KB on disk\n", c.name, c.what, QFileInfo(file).size() / 1024);
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(app.applicationFilePath(), {QStringLiteral("--child"), file, folder});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::printf("%-14s child ended abnormally (exit %d)\n", "", child.exitCode());
        }
    }
    return 0;
}
