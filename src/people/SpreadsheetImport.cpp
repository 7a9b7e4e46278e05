/*
 * Takes a table file from the file dialog to rows in the database in a fixed order: the field
 * description is checked, file and sheet are picked, the first rows are searched for a header, the
 * clerk confirms the mapping, and then ImportJob writes. runImport holds these steps; it returns
 * quietly when the clerk backs out of a dialog and throws when something fails, and
 * inport_from_xls turns the exceptions into messages. One reader serves both the preview and the
 * job, so it has to live until the job is done.
 */
#include "people/SpreadsheetImport.h"

#include "core/AppSettings.h"
#include "core/AppState.h"
#include "core/ConfigIni.h"
#include "core/Errors.h"
#include "data/Connection.h"
#include "io/HeaderMatcher.h"
#include "io/ImportJob.h"
#include "io/SpreadsheetReader.h"
#include "people/ImportPreviewDialog.h"
#include "people/ImportReportDialog.h"
#include "people/SheetPickDialog.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <new>
#include <optional>

namespace tessaly {

namespace {

// Captions and patterns alternate between bars. This is not Qt's own ";;" filter form, so the
// string suits Dialogs::openFileName and not QFileDialog.
const QString kFilter = QStringLiteral(
    "电子表格和文本文件|*.xls *.xlsx *.csv *.txt *.htm *.html|Excel 97-2003 工作簿|*.xls|"
    "Excel 工作簿|*.xlsx|CSV 文件|*.csv|文本文件|*.txt|网页文件|*.htm *.html");
const QString kFolderKey = QStringLiteral("folder");

// Empty parts are kept so that fields and captions stay aligned by position: "a, b,,c" gives four
// items, the third empty. An empty text gives one empty item, not an empty list.
QStringList splitList(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(',')) {
        out << part.trimmed();
    }
    return out;
}

// Checks the description handed in against the table the statement reads.
void checkFields(Connection& cn, const QString& statement, const QStringList& fields,
                 const QStringList& captions) {
    // QString() compares equal to any empty string, so a stray comma in the field list stops the
    // import here. An empty caption passes.
    if (fields.isEmpty() || fields.contains(QString()) || fields.size() != captions.size()) {
        throw AppError(QStringLiteral("导入说明有误：栏目和标题的个数不一致。"));
    }
    const ResultSet table = cn.query(statement);
    for (const QString& f : fields) {
        if (table.columnIndex(f) < 0) {
            throw AppError(QStringLiteral("人口库中没有“%1”这一栏，无法导入。").arg(f));
        }
    }
    ImportJob::insertStatement(fields);  // refuses names that are not columns of main
}

// Opening a large .xls parses it whole before any row can be shown.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. A copy would
    // restore twice, hence the deleted copy operations.
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The section of tessaly.ini that remembers the folder of the last import with this tag.
QString settingsSection(const QString& tag) {
    // Brackets and line breaks would break the section's header line in the ini file. "[people]"
    // becomes "people"; a tag made up of such characters alone becomes "import".
    QString section = tag;
    section.remove(QChar('[')).remove(QChar(']')).remove(QChar('\r')).remove(QChar('\n'));
    return section.isEmpty() ? QStringLiteral("import") : section;
}

// Written only when it changed, so an import from the same folder leaves tessaly.ini alone. A
// failed write (a full disk) keeps the file as it was; the clerk is told and the import goes on.
void rememberFolder(const ConfigIni& settings, const QString& section, const QString& folder) {
    if (settings.hasKey(section, kFolderKey) &&
        settings.readString(section, kFolderKey) == folder) {
        return;
    }
    try {
        settings.writeString(section, kFolderKey, folder);
    } catch (const AppError& e) {
        Dialogs::error(e.message() + QStringLiteral("\n下次导入时不会记住这次的文件夹。"));
    }
}

void runImport(Connection& cn, const QString& statement, const QString& fieldText,
               const QString& captionText, const QString& tag) {
    const QStringList fields = splitList(fieldText);
    const QStringList captions = splitList(captionText);
    checkFields(cn, statement, fields, captions);
    // Positions within fields, not sheet columns, of the two fields that the entry window also
    // demands on saving. For fields "xm1,xb1,dwhzlh1" the list is 2, 0; a name absent from the
    // description is left out without an error.
    QList<int> required;
    for (const char* f : {"dwhzlh1", "xm1"}) {
        const qsizetype i = fields.indexOf(QString::fromLatin1(f), 0);
        if (i >= 0) {
            required << int(i);
        }
    }

    const ConfigIni settings(AppSettings::settingsFile());
    const QString section = settingsSection(tag);
    QString folder = settings.readString(section, kFolderKey);
    // The remembered folder may have been deleted or sit on a drive no longer attached.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = AppPath;
    }
    // Taken before the first dialog opens, so that the later ones share this parent. It is null
    // when no window of the application is active.
    QWidget* parent = QApplication::activeWindow();
    const QString path = Dialogs::openFileName(parent, folder, kFilter);
    if (path.isEmpty()) {
        return;
    }
    // Done before the file is opened, so the folder is remembered even if the import then fails or
    // is cancelled.
    rememberFolder(settings, section, QFileInfo(path).absolutePath());

    // Held in an optional so that the wait cursor can be dropped while a dialog waits for the
    // clerk and set again afterwards; an early return or an exception restores it too.
    std::optional<WaitCursor> wait(std::in_place);
    std::unique_ptr<SpreadsheetReader> reader = SpreadsheetReader::open(path);
    const QStringList sheets = reader->sheetNames();
    if (sheets.isEmpty()) {
        throw AppError(QStringLiteral("工作簿中没有工作表，没有可导入的数据。"));
    }
    int sheet = 0;
    if (sheets.size() > 1) {
        wait.reset();
        SheetPickDialog pick(sheets, parent);
        if (Dialogs::exec(&pick) != QDialog::Accepted || pick.selectedSheet() < 0) {
            return;
        }
        sheet = pick.selectedSheet();
        wait.emplace();
    }

    // The callback asks for more rows until the sum of both limits is reached. Even a header on
    // the last of kScanRows rows then has kPreviewRows rows below it to show.
    QList<SheetRow> first;
    reader->readRows(sheet, [&first](const SheetRow& row) {
        first << row;
        return first.size() < HeaderMatcher::kScanRows + ImportPreviewDialog::kPreviewRows;
    });
    const HeaderMatcher::Result match =
        HeaderMatcher::find(first, captions, required, sheets[sheet]);
    QList<SheetRow> preview;
    for (const SheetRow& row : std::as_const(first)) {
        // Compared by the row's own number, as headerRow is, and not by its position in first.
        if (row.number > match.headerRow && preview.size() < ImportPreviewDialog::kPreviewRows) {
            preview << row;
        }
    }
    first.clear();  // rows may be large: only the preview's stay for the import

    wait.reset();
    ImportPreviewDialog dialog(
        QStringLiteral("文件：%1\n工作表：%2").arg(QDir::toNativeSeparators(path), sheets[sheet]),
        fields, captions, match, preview, required, parent);
    if (Dialogs::exec(&dialog) != QDialog::Accepted) {
        return;
    }
    ImportDescription description;
    description.sheet = sheet;
    description.headerRow = match.headerRow;
    description.headers = match.headers;
    description.fields = fields;
    description.sourceColumns = dialog.sourceColumns();
    description.today = Dialogs::now().date();

    // The range 0 to 1000 matches the permille figure that the job reports.
    QProgressDialog progress(QStringLiteral("正在导入“%1”……").arg(QFileInfo(path).fileName()),
                             QStringLiteral("取消"), 0, 1000, parent);
    progress.setObjectName(QStringLiteral("dlgImportProgress"));
    progress.setWindowTitle(QStringLiteral("数据导入"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(300);
    // By default the dialog resets and hides itself on reaching its maximum, even if the job still
    // had work to finish after reporting 1000. It is closed explicitly after run instead.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    ImportJob job(cn, *reader, description);
    ImportReport report = job.run([&](int permille, qint64) {
        // On a modal progress dialog setValue processes events itself, which is slow, and in a
        // long file many calls carry the same permille.
        if (permille != progress.value()) {
            progress.setValue(permille);
        }
        // Keeps the window painting and the cancel button working between progress steps.
        if (sinceEvents.elapsed() > 50) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        // Returning false asks the job to stop; the outcome comes back as report.cancelled.
        return !progress.wasCanceled();
    });
    // Closing a QProgressDialog also marks it as cancelled, so this must not come before run has
    // returned.
    progress.close();
    report.fileName = QDir::toNativeSeparators(path);
    if (report.cancelled) {
        Dialogs::info(QStringLiteral("导入已取消，人口库没有改动。"));
        return;
    }
    ImportReportDialog reportDialog(report, parent);
    Dialogs::exec(&reportDialog);
}

}  // namespace

void inport_from_xls(Connection& connection, const QString& statement, const QString& fields,
                     const QString& captions, const QString& tag) {
    // The table is written only inside the job's transaction: whatever fails, it stays as it was.
    try {
        // The handlers below go from the particular to the general: std::bad_alloc derives from
        // std::exception, so after the last handler its note about memory would not be reached.
        runImport(connection, statement, fields, captions, tag);
    } catch (const AppError& e) {
        Dialogs::error(QStringLiteral("导入失败，人口库没有改动。\n") + e.message());
    } catch (const std::bad_alloc&) {
        Dialogs::error(QStringLiteral("导入失败，人口库没有改动。\n内存不足，文件过大。"));
    } catch (const std::exception& e) {
        Dialogs::error(QStringLiteral("导入失败，人口库没有改动。\n") +
                       QString::fromUtf8(e.what()));
    }
}

}  // namespace tessaly
