// Runs the import of hostile spreadsheets, each in a child process of its own, and prints how
// long it took, how it ended and the child's peak memory. Each file is small on disk and huge
// inside: one cell or one shared string of a gigabyte, a row of 16,384 cells that each refer to
// a string of a million characters, a million rejected rows. The floor is measured in the same
// run, alternately: the import of a clean register of the same size on disk, as the program's
// .xlsx export writes it, in a child the same way. Usage: bench_hostile_import [folder] [runs]
#include "../tests/io/HandmadeXlsx.h"
#include "BenchImport.h"
#include "BenchRegister.h"
#include "BenchTable.h"
#include "BenchTiming.h"
#include "core/AppSettings.h"
#include "core/Errors.h"
#include "data/PeopleColumns.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "io/HeaderMatcher.h"
#include "io/XlsxWriter.h"

#include <sys/resource.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

using namespace tessaly;

namespace {

// Held as qint64 because multiples of it leave the range of int: the limit set in main is 3 × 2^30
// = 3,221,225,472 bytes.
constexpr qint64 kGigabyte = qint64(1) << 30;
// Columns A, B and C are building, name and remark. The cases below place their data by these
// letters, so moving a caption changes what each case tests.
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
    // The position lives behind a shared pointer because the lambda's own captures are const and
    // because copies of the function must continue one stream. -1 means the head is due, 0 to
    // count is the number of pieces already given, count + 1 means the tail is out.
    auto done = std::make_shared<qint64>(-1);
    return [=]() -> QByteArray {
        if (*done < 0) {
            *done = 0;
            return head;
        }
        if (*done < count) {
            QByteArray chunk;
            // Pieces are grouped into chunks of about 1 MB, so a gigabyte never exists in memory
            // at once: a piece of 4,096 bytes gives 256 per chunk. A piece larger than 1 MB still
            // goes out singly. The piece must not be empty, as its size is the divisor.
            const qint64 n = qMin<qint64>(count - *done, qMax<qint64>(1, (1 << 20) / piece.size()));
            chunk.reserve(qsizetype(n * piece.size()));
            for (qint64 i = 0; i < n; ++i) {
                chunk += piece;
            }
            *done += n;
            return chunk;
        }
        // With a count of 0 this follows directly after the head. Stepping past count makes later
        // calls return an empty array.
        if (*done == count) {
            ++*done;
            return tail;
        }
        return {};
    };
}

// Rows 2 to count+1, each with a remark only: a person without building or name.
HandmadeXlsx::Chunks rejectedRows(qint64 count) {
    // 0 means the header is due; after that it is the number of the last row written. The header
    // counts as row 1, so the first ++*next yields row 2.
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
        // Up to 8,192 rows go into a chunk, so a million rows take 123 chunks. The test comes
        // before the increment, so the last row written is count + 1.
        for (int i = 0; i < 8192 && *next <= count; ++i) {
            const QByteArray n = QByteArray::number(++*next);
            chunk += "<row r=\"" + n + "\"><c r=\"C" + n +
                     "\" t=\"inlineStr\"><is><t>无名</t></is></c></row>";
        }
        // The end of the sheet joins the last rows in their chunk. Moving on to count + 2 is what
        // makes the next call return nothing; at count + 1 the closing tags would be sent again.
        if (*next > count) {
            chunk += kSheetEnd;
            *next = count + 2;
        }
        return chunk;
    };
}

// One kind of file. The name serves as file name and line label, while `what` describes it in the
// output. The parts are a function so that they are built only when the file has to be written,
// with fresh stream positions on each call.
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
             // 2^30 / 4,096 = 262,144 pieces make exactly 2^30 letters in cell B2, the name of the
             // only person.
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
             // The one-letter string given to frame() is a placeholder: its part is found by name,
             // emptied and streamed instead. Cell B2 of the sheet then refers to the huge string
             // by index 0.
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
             // Each character takes three bytes in UTF-8, so the string is 3 MB in the file and 2
             // MB as a QString. A separate copy for each of the 16,384 cells would need about 32
             // GB.
             const QByteArray big = QString(1000000, QChar(0x5907)).toUtf8();
             QList<HandmadeXlsx::Part> p = HandmadeXlsx::frame("<si><t>" + big + "</t></si>");
             // The cells carry no reference of their own, so their columns follow from their
             // order; 16,384 is the full width of an .xlsx sheet.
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

// The import as the program runs it, without its windows, into a new database.
QString importFile(const QString& file, const QString& folder) {
    // Hostile and clean imports use the same database path, which works because the children run
    // one after another. Removing the old file first keeps rows of an earlier run out of the
    // count.
    const QString db = folder + QStringLiteral("/bench.udl");
    QFile::remove(db);
    auto cn = SqlCipherConnection::create(db, AppSettings::dbPassword());
    Schema::createTables(*cn);
    const ImportReport report = bench::importRegister(*cn, file, HeaderMatcher::kScanRows + 20);
    return QStringLiteral("imported %1, skipped %2 (%3 listed)")
        .arg(report.imported)
        .arg(report.skippedCount())
        .arg(report.skipped.size());
}

// Prints one line of three fields parted by tabs: seconds, peak megabytes and outcome.
// importInChild reads exactly this form, so both must change together. A refused import or a
// failed allocation is a result to report, hence exit code 0 for these as well.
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
    // simplified() turns tabs and line breaks inside a message into spaces; otherwise the outcome
    // could split into more than three fields and the parent would drop the measurement.
    std::printf("%.3f\t%ld\t%s\n", timer.elapsed() / 1000.0, bench::peakResidentKb() / 1024,
                qPrintable(outcome.simplified()));
    return 0;
}

// A clean register of about `bytes` on disk, as the program's export writes it; its rows.
int writeClean(const QString& file, qint64 bytes) {
    // Writes the register with the given number of rows over the previous try and returns the
    // file's size. The table's cell function refers to the local rows, so it is valid only during
    // this call.
    const auto write = [&file](int count) {
        const std::vector<QStringList> rows = bench::makeRows(count);
        ExportTable table;
        table.headers = QString::fromUtf8(kImportCaptions).split(',');
        table.rowCount = count;
        table.cell = [&rows](int row, int col) { return rows[size_t(row)][col]; };
        XlsxWriter().write(table, file, {});
        return QFileInfo(file).size();
    };
    int count = 1000;
    // Twice scaled from the size of the last try: the bytes per row settle quickly.
    for (int i = 0; i < 2; ++i) {
        const qint64 size = write(count);
        // If 1,000 rows take 60,000 bytes and 3,000,000 are wanted, the next try has 1,000 ×
        // 3,000,000 / 60,000 = 50,000 rows. The product is computed in 64 bits, and the result is
        // held between one row and a full sheet.
        count = int(std::clamp<qint64>(count * bytes / size, 1, XlsxWriter::kRowsPerSheet));
    }
    write(count);
    return count;
}

// One import in a child: its time, peak memory and outcome as it printed them.
struct Imported {
    // Stays negative when no measurement arrived, which main takes as the sign to stop the runs of
    // this case.
    double seconds = -1;
    long peakMb = 0;
    QString outcome;
};

// Starts this same program in its child mode and waits without a time limit. A process's peak
// memory never falls again, so two imports in one process could not be told apart. Standard output
// is kept for parsing, while error messages pass straight through.
Imported importInChild(const QString& file, const QString& folder) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), file, folder});
    Imported result;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        result.outcome = QStringLiteral("child ended abnormally (exit %1)").arg(child.exitCode());
        return result;
    }
    const QStringList said = QString::fromUtf8(child.readAllStandardOutput().trimmed()).split('\t');
    if (said.size() == 3) {
        result = {said[0].toDouble(), said[1].toLong(), said[2]};
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Must come before the benchmark's own arguments are read, or the child would take "--child"
    // for a folder and start children itself.
    if (args.size() == 4 && args[1] == QLatin1String("--child")) {
        return runChild(args[2], args[3]);
    }
    QTemporaryDir scratch;
    // An empty first argument selects the temporary folder, which allows a number of runs to be
    // given without a folder. The temporary folder vanishes at exit, whereas files in a named one
    // stay.
    const QString folder = args.size() > 1 && !args[1].isEmpty() ? args[1] : scratch.path();
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    // A child that runs away stops at 3 GB of address space instead of taking the machine.
    const rlimit limit{rlim_t(3) * kGigabyte, rlim_t(3) * kGigabyte};
    // Children inherit the limit, so setting it once before the first start is enough. It binds
    // this process too, while it writes the files.
    setrlimit(RLIMIT_AS, &limit);
    std::printf(
        "Hostile imports (time, peak memory of the child, outcome), %d runs, each beside "
        "a clean register of the same size\n",
        runs);
    for (const Case& c : cases()) {
        const QString file = folder + QStringLiteral("/") + QLatin1String(c.name) + ".xlsx";
        // A file left in a named folder is used again, so after changing a case its old file must
        // be deleted for the change to count. The clean register is written anew each time.
        if (!QFileInfo::exists(file) && !HandmadeXlsx::write(file, c.parts())) {
            std::printf("cannot write %s\n", qPrintable(file));
            return 1;
        }
        const qint64 size = QFileInfo(file).size();
        const QString clean = folder + QStringLiteral("/clean-") + QLatin1String(c.name) + ".xlsx";
        const int cleanRows = writeClean(clean, size);
        std::printf("%-14s %s, %lld KB on disk; clean register of %d rows, %lld KB\n", c.name,
                    c.what, size / 1024, cleanRows, QFileInfo(clean).size() / 1024);
        // Flushed so that the line appears before the long imports start, even when the output
        // goes to a pipe or file.
        std::fflush(stdout);
        std::vector<double> hostileTimes, cleanTimes, hostileMemory, cleanMemory;
        QString outcome, cleanOutcome;
        for (int i = 0; i < runs; ++i) {
            // Alternately first, so neither always meets the other's leftovers.
            Imported h, f;
            if (i % 2 != 0) {
                f = importInChild(clean, folder);
            }
            h = importInChild(file, folder);
            if (i % 2 == 0) {
                f = importInChild(clean, folder);
            }
            std::printf("%-14s %8.2f s  peak %6ld MB  %s\n", "", h.seconds, h.peakMb,
                        qPrintable(h.outcome));
            std::printf("%-14s %8.2f s  peak %6ld MB  %s (clean)\n", "", f.seconds, f.peakMb,
                        qPrintable(f.outcome));
            std::fflush(stdout);
            // Either failure drops the whole pair, so the four lists stay equally long. Pairs
            // completed earlier still count, and the outcome reported is that of the last complete
            // pair.
            if (h.seconds < 0 || f.seconds < 0) {
                break;
            }
            hostileTimes.push_back(h.seconds);
            hostileMemory.push_back(double(h.peakMb));
            cleanTimes.push_back(f.seconds);
            cleanMemory.push_back(double(f.peakMb));
            outcome = h.outcome;
            cleanOutcome = f.outcome;
        }
        // Without a complete pair there is no median to form; the case gets no table row and the
        // next one follows.
        if (hostileTimes.empty()) {
            continue;
        }
        const bench::Figure time = bench::figureOf(hostileTimes);
        const bench::Figure floor = bench::figureOf(cleanTimes);
        // The ratio compares median times, hostile over clean: 6 s against 2 s gives 3. Memory
        // appears only in the texts.
        bench::tableRow(QStringLiteral("hostile .xlsx import: %1 (%2 KB)")
                            .arg(QLatin1String(c.what))
                            .arg(size / 1024),
                        QStringLiteral("MDB"), 0,
                        bench::shown(time, "s", 2) + QStringLiteral(", peak %1 MB; %2")
                                                         .arg(bench::figureOf(hostileMemory).median)
                                                         .arg(outcome),
                        QStringLiteral("clean register of %1 rows, same size: ").arg(cleanRows) +
                            bench::shown(floor, "s", 2) +
                            QStringLiteral(", peak %1 MB").arg(bench::figureOf(cleanMemory).median),
                        time.median / floor.median, QString());
    }
    return 0;
}
