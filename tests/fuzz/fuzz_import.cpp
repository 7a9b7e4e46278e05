// libFuzzer target for the whole import path: the first byte picks the file's extension, the
// rest is the file. It is opened as the import opens it (format sniffing, the encrypted-package
// check), its header is matched among the first rows, and the rows go through ImportJob's
// conversion and skip rules into a database. A refused file is fine; a database error, a
// crash or a row that breaks the job's rules is a finding.
#include "core/Errors.h"
#include "data/DbError.h"
#include "data/PeopleColumns.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "io/HeaderMatcher.h"
#include "io/ImportJob.h"
#include "io/SpreadsheetReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tessaly;

namespace {

const QStringList kFields = QString::fromUtf8(kImportFields).split(',');
const QStringList kCaptions = QString::fromUtf8(kImportCaptions).split(',');
const char* const kExtensions[] = {"xls", "xlsx", "csv", "txt"};

// One database for the whole run: making an encrypted file costs far more than an import.
struct Target {
    QTemporaryDir dir;
    std::unique_ptr<SqlCipherConnection> cn;
    Target() {
        cn = SqlCipherConnection::create(dir.filePath(QStringLiteral("fuzz.udl")),
                                         QStringLiteral("fuzz"));
        Schema::createTables(*cn);
        // A scratch database: nothing to keep if the run stops.
        cn->exec(QStringLiteral("PRAGMA synchronous=OFF"));
        cn->exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
    }
};

[[noreturn]] void finding(const char* what, const QString& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.toLocal8Bit().constData());
    std::abort();
}

void importFile(Connection& cn, const QString& path) {
    auto reader = SpreadsheetReader::open(path);
    const QStringList sheets = reader->sheetNames();
    if (sheets.isEmpty()) {
        return;
    }
    QList<SheetRow> first;
    reader->readRows(0, [&first](const SheetRow& row) {
        first << row;
        return first.size() < HeaderMatcher::kScanRows + 20;
    });
    const QList<int> required{int(kFields.indexOf(QStringLiteral("dwhzlh1"))),
                              int(kFields.indexOf(QStringLiteral("xm1")))};
    const HeaderMatcher::Result match = HeaderMatcher::find(first, kCaptions, required, sheets[0]);
    ImportDescription d;
    d.headerRow = match.headerRow;
    d.headers = match.headers;
    d.fields = kFields;
    d.sourceColumns = match.columns;
    const ImportReport report = ImportJob(cn, *reader, d).run();

    const qint64 inMain =
        cn.query(QStringLiteral("select count(*) from main")).text(0, 0).toLongLong();
    if (inMain != report.imported) {
        finding("rows in main differ from the report", QString::number(inMain));
    }
    // Every row that went in has a building or a name.
    if (cn.query(QStringLiteral("select count(*) from main where coalesce(dwhzlh1,'')='' and "
                                "coalesce(xm1,'')=''"))
            .text(0, 0)
            .toLongLong() != 0) {
        finding("a row without building and name was imported", path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Target target;
    if (size == 0) {
        return 0;
    }
    const QString path =
        target.dir.filePath(QStringLiteral("in.") + QLatin1String(kExtensions[data[0] % 4]));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1)) !=
                qint64(size - 1)) {
            finding("cannot write the input file", path);
        }
    }
    try {
        importFile(*target.cn, path);
    } catch (const DbError& e) {
        finding("database error", e.message());
    } catch (const AppError&) {
        // refused with a message for the clerk
    }
    target.cn->exec(QStringLiteral("delete from main"));
    QFile::remove(path);
    return 0;
}
