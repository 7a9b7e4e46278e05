// Streams a sheet of 1,048,576 rows through the CSV and .xlsx readers and prints rows per second
// and the peak memory, then imports 100,000 register rows from a CSV, an .xlsx and an .xls file
// into a fresh encrypted database each and prints rows per second, several runs each. The floor
// is measured in the same run: the same rows, already UTF-8, inserted through one prepared
// statement of the C interface into a fresh database of the same schema, its gram index written
// in one statement after them, and each import's ratio to it is printed; the same without the
// gram index shows what the index costs. An .xls sheet holds at most 65,536 rows, so its file has
// 65,535 rows below the header; it is made by LibreOffice (skipped without soffice).
// Usage: bench_import [rows] [folder] [runs]   TESSALY_BENCH_SKIP_BIG=1 leaves out the big sheets
#include "BenchImport.h"
#include "BenchTable.h"
#include "BenchTiming.h"
#include "core/AppSettings.h"
#include "core/Errors.h"
#include "data/Grams.h"
#include "data/PeopleColumns.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "io/HeaderMatcher.h"
#include "io/ImportJob.h"
#include "io/SpreadsheetReader.h"

#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>
#include <xlsxwriter.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaly;

namespace {

const QStringList kCaptions = QString::fromUtf8(kImportCaptions).split(',');

QString pick(QRandomGenerator& rng, const QStringList& list) {
    return list[int(rng.bounded(quint32(list.size())))];
}

QString digits(QRandomGenerator& rng, int count) {
    QString s;
    for (int i = 0; i < count; ++i) {
        s += QChar(u'0' + rng.bounded(10));
    }
    return s;
}

// Twenty plausible columns; the identity numbers are unique, so every row goes in.
QStringList person(QRandomGenerator& rng, int n) {
    const QString name = pick(rng, {"王", "李", "张", "刘", "陈", "杨", "赵", "黄"}) +
                         pick(rng, {"伟", "芳", "秀英", "敏", "静", "强", "磊", "军", "洋"});
    return {QStringLiteral("%1号楼").arg(1 + n % 40),
            QStringLiteral("%1-%2")
                .arg(1 + rng.bounded(30), 2, 10, QChar('0'))
                .arg(1 + rng.bounded(4), 2, 10, QChar('0')),
            name,
            name,
            pick(rng, {"是", "否"}),
            pick(rng, {"男", "女"}),
            pick(rng, {"户主", "配偶", "子女"}),
            QStringLiteral("110105%1").arg(100000000000LL + n, 12, 10, QChar('0')),
            QStringLiteral("北京市朝阳区%1街道").arg(pick(rng, {"六里屯", "团结湖", "呼家楼"})),
            pick(rng, {"汉族", "回族", "满族"}),
            pick(rng, {"大学", "高中", "初中"}),
            pick(rng, {"已婚", "未婚"}),
            QStringLiteral("%1-%2-%3")
                .arg(1980 + rng.bounded(40))
                .arg(1 + rng.bounded(12), 2, 10, QChar('0'))
                .arg(1 + rng.bounded(28), 2, 10, QChar('0')),
            pick(rng, {"", "上环"}),
            QString::number(rng.bounded(3)),
            pick(rng, {"职员", "教师", "个体"}),
            pick(rng, {"朝阳医院", "第三中学", ""}),
            QStringLiteral("13%1").arg(digits(rng, 9)),
            QStringLiteral("2015-06-01"),
            pick(rng, {"", "租住", "新迁入"})};
}

// Every field quoted: LibreOffice then keeps them as text, as a register typed as text is.
QString csvField(const QString& v) {
    return '"' + QString(v).replace('"', QLatin1String("\"\"")) + '"';
}

void writeCsv(const QString& path, int rows) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        throw AppError(QStringLiteral("cannot write ") + path);
    }
    QRandomGenerator rng(7);
    f.write("\xEF\xBB\xBF");
    f.write(kCaptions.join(',').toUtf8() + "\r\n");
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (const QString& v : person(rng, r)) {
            cells << csvField(v);
        }
        f.write(cells.join(',').toUtf8() + "\r\n");
    }
}

// Shared strings and text cells, the way Excel saves a register typed as text.
void writeXlsx(const QString& path, int rows) {
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "人口");
    QRandomGenerator rng(7);
    for (int c = 0; c < kCaptions.size(); ++c) {
        worksheet_write_string(ws, 0, lxw_col_t(c), kCaptions[c].toUtf8().constData(), nullptr);
    }
    for (int r = 0; r < rows; ++r) {
        const QStringList p = person(rng, r);
        for (int c = 0; c < p.size(); ++c) {
            if (!p[c].isEmpty()) {
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c),
                                       p[c].toUtf8().constData(), nullptr);
            }
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR) {
        throw AppError(QStringLiteral("cannot write ") + path);
    }
}

// The largest sheet there is, three columns wide; the .xlsx with inline strings, as writers in
// constant-memory mode make it.
void writeBig(const QString& csvPath, const QString& xlsxPath, int rows) {
    QFile f(csvPath);
    if (!f.open(QIODevice::WriteOnly)) {
        throw AppError(QStringLiteral("cannot write ") + csvPath);
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(xlsxPath).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "人口");
    QByteArray chunk = "单位或组楼号,姓名,身份证号\r\n";
    worksheet_write_string(ws, 0, 0, "单位或组楼号", nullptr);
    worksheet_write_string(ws, 0, 1, "姓名", nullptr);
    worksheet_write_string(ws, 0, 2, "身份证号", nullptr);
    for (int r = 1; r <= rows; ++r) {
        const QByteArray building = QByteArray::number(1 + r % 40) + "号楼";
        const QByteArray name = r % 2 ? QByteArray("张三") : QByteArray("李四");
        const QByteArray id = "110105" + QByteArray::number(100000000000LL + r);
        chunk += building + ',' + name + ',' + id + "\r\n";
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
        worksheet_write_string(ws, lxw_row_t(r), 0, building.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, name.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 2, id.constData(), nullptr);
    }
    f.write(chunk);
    if (workbook_close(wb) != LXW_NO_ERROR) {
        throw AppError(QStringLiteral("cannot write ") + xlsxPath);
    }
}

bool writeXls(const QString& folder, const QString& csv) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        return false;
    }
    QProcess p;
    p.start(
        soffice,
        {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/lo"),
         QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76,1,,2052,true,true"),
         QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"), folder,
         csv});
    return p.waitForFinished(600000) && QFile::exists(folder + QStringLiteral("/xls.xls"));
}

long peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct Spread {
    double median;
    double low;
    double high;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// The gram index's function, as the program's connection registers it.
void gramsFunction(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray g = grams::indexText(
        reinterpret_cast<const char*>(sqlite3_value_text(args[0])), sqlite3_value_bytes(args[0]));
    sqlite3_result_text(context, g.constData(), int(g.size()), SQLITE_TRANSIENT);
}

// Rows per second of the bare C prepared insert of the rows into a fresh database of the
// program's schema, then the gram index written for them in one statement; without the index
// (withGrams false) left out.
double floorRowsPerSecond(const QString& folder, int rows, bool withGrams) {
    std::vector<std::vector<QByteArray>> values;
    QRandomGenerator rng(7);
    for (int r = 0; r < rows; ++r) {
        std::vector<QByteArray> row;
        for (const QString& v : person(rng, r)) {
            row.push_back(v.toUtf8());
        }
        values.push_back(std::move(row));
    }
    const QString db = folder + QStringLiteral("/floor.udl");
    QFile::remove(db);
    {
        auto cn = SqlCipherConnection::create(db, AppSettings::dbPassword());
        Schema::createTables(*cn);
        // The index is written after the inserts, as the import writes it.
        cn->exec(QStringLiteral("drop trigger main_grams_insert"));
    }

    QElapsedTimer timer;
    timer.start();
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(db).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = AppSettings::dbPassword().toUtf8();
    sqlite3_key(h, key.constData(), int(key.size()));
    sqlite3_exec(h, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "tessaly_grams", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               gramsFunction, nullptr, nullptr, nullptr);
    const QByteArray insert =
        QStringLiteral("insert into main(%1) values(%2)")
            .arg(QString::fromUtf8(kImportFields), QStringList(20, QStringLiteral("?")).join(','))
            .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_exec(h, "begin immediate", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(h, insert.constData(), -1, &stmt, nullptr);
    for (const auto& row : values) {
        for (int c = 0; c < 20; ++c) {
            if (row[size_t(c)].isEmpty()) {
                sqlite3_bind_null(stmt, c + 1);
            } else {
                sqlite3_bind_text(stmt, c + 1, row[size_t(c)].constData(),
                                  int(row[size_t(c)].size()), SQLITE_STATIC);
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            throw AppError(QString::fromUtf8(sqlite3_errmsg(h)));
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    if (withGrams) {
        QStringList columns;
        QStringList values;
        for (const char* c : grams::kColumns) {
            columns << QString::fromLatin1(c);
            values << QStringLiteral("tessaly_grams(%1)").arg(QLatin1String(c));
        }
        const QByteArray index = QStringLiteral(
                                     "insert into main_grams(docid, %1) select id, %2 "
                                     "from main")
                                     .arg(columns.join(','), values.join(','))
                                     .toUtf8();
        if (sqlite3_exec(h, index.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw AppError(QString::fromUtf8(sqlite3_errmsg(h)));
        }
    }
    sqlite3_exec(h, "commit", nullptr, nullptr, nullptr);
    sqlite3_close_v2(h);
    return rows / (timer.elapsed() / 1000.0);
}

double importFile(const QString& label, const QString& file, const QString& folder) {
    const QString db = folder + QStringLiteral("/") + label + QStringLiteral(".udl");
    QFile::remove(db);
    auto cn = SqlCipherConnection::create(db, AppSettings::dbPassword());
    Schema::createTables(*cn);

    QElapsedTimer timer;
    timer.start();
    // The import's window paints only at its progress calls.
    bench::LongestGap silence;
    const ImportReport report =
        bench::importRegister(*cn, file, HeaderMatcher::kScanRows, [&silence](int, qint64) {
            silence.tick();
            return true;
        });
    const double longestSilence = silence.end();
    const double seconds = timer.elapsed() / 1000.0;
    std::printf(
        "%-5s %8lld rows imported (%lld skipped) in %6.2f s: %8.0f rows/s, longest without "
        "progress %.0f ms\n",
        qPrintable(label), report.imported, qint64(report.skipped.size()), seconds,
        report.imported / seconds, longestSilence);
    return report.imported / seconds;
}

// The line, and the row of the summary table.
void printRatio(const QString& label, std::vector<double> rates, const Spread& floor, int rows,
                const char* goal) {
    const Spread s = spread(std::move(rates));
    std::printf("%-5s median %8.0f rows/s [%.0f – %.0f], floor %8.0f rows/s: %.2f×\n",
                qPrintable(label), s.median, s.low, s.high, floor.median, s.median / floor.median);
    const auto figure = [](const Spread& f) {
        return bench::shown({f.median / 1000, f.low / 1000, f.high / 1000}, "k rows/s", 1);
    };
    bench::tableRow(QStringLiteral("import %1 %2 rows").arg(label).arg(rows), QStringLiteral("MDB"),
                    rows, figure(s), figure(floor), s.median / floor.median,
                    QString::fromUtf8(goal));
}

void streamRows(const QString& label, const QString& file) {
    QElapsedTimer timer;
    timer.start();
    auto reader = SpreadsheetReader::open(file);
    qint64 rows = 0;
    reader->readRows(0, [&rows](const SheetRow&) {
        ++rows;
        return true;
    });
    const double seconds = timer.elapsed() / 1000.0;
    std::printf("%-5s %8lld rows read in %6.2f s: %8.0f rows/s, peak memory %ld MB\n",
                qPrintable(label), rows, seconds, rows / seconds, peakRssMb());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir temp;
    const QString folder =
        argc > 2 && *argv[2] != '\0' ? QString::fromLocal8Bit(argv[2]) : temp.path();
    QDir().mkpath(folder);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    try {
        if (qEnvironmentVariable("TESSALY_BENCH_SKIP_BIG") != QLatin1String("1")) {
            // The big files first, while the memory high-water mark is still low.
            constexpr int kMaxRows = 1048576;
            writeBig(folder + QStringLiteral("/big.csv"), folder + QStringLiteral("/big.xlsx"),
                     kMaxRows - 1);
            std::printf("peak memory after writing the files %ld MB\n", peakRssMb());
            streamRows(QStringLiteral("csv"), folder + QStringLiteral("/big.csv"));
            streamRows(QStringLiteral("xlsx"), folder + QStringLiteral("/big.xlsx"));
            QFile::remove(folder + QStringLiteral("/big.csv"));
            QFile::remove(folder + QStringLiteral("/big.xlsx"));
        }

        writeCsv(folder + QStringLiteral("/csv.csv"), rows);
        writeXlsx(folder + QStringLiteral("/xlsx.xlsx"), rows);
        std::vector<double> floors;
        std::vector<double> bare;
        std::vector<double> csv;
        std::vector<double> xlsx;
        for (int i = 0; i < runs; ++i) {
            floors.push_back(floorRowsPerSecond(folder, rows, true));
            bare.push_back(floorRowsPerSecond(folder, rows, false));
            csv.push_back(
                importFile(QStringLiteral("csv"), folder + QStringLiteral("/csv.csv"), folder));
            xlsx.push_back(
                importFile(QStringLiteral("xlsx"), folder + QStringLiteral("/xlsx.xlsx"), folder));
        }
        const Spread floor = spread(floors);
        std::printf("floor median %8.0f rows/s [%.0f – %.0f] (C prepared insert, same schema)\n",
                    floor.median, floor.low, floor.high);
        const Spread withoutGrams = spread(bare);
        std::printf("      median %8.0f rows/s [%.0f – %.0f] without the gram index\n",
                    withoutGrams.median, withoutGrams.low, withoutGrams.high);
        printRatio(QStringLiteral("csv"), csv, floor, rows, "≥ 0.5×");
        printRatio(QStringLiteral("xlsx"), xlsx, floor, rows, "≥ 0.25×");
        writeCsv(folder + QStringLiteral("/xls.csv"), qMin(rows, 65535));
        if (writeXls(folder, folder + QStringLiteral("/xls.csv"))) {
            importFile(QStringLiteral("xls"), folder + QStringLiteral("/xls.xls"), folder);
        } else {
            std::printf("xls   skipped: LibreOffice (soffice) is needed to make the file\n");
        }
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
