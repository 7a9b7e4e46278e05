#include "people/GridExporter.h"

#include "core/AppSettings.h"
#include "core/AppState.h"
#include "core/Errors.h"
#include "core/PrivateFiles.h"
#include "data/Dataset.h"
#include "io/CsvWriter.h"
#include "io/HtmlWriter.h"
#include "io/RtfWriter.h"
#include "io/TabTextWriter.h"
#include "io/XlsWriter.h"
#include "io/XlsxWriter.h"
#include "people/DataGrid.h"
#include "ui/Dialogs.h"
#include "ui/StepProgress.h"

#include <array>
#include <new>

namespace tessaly {

namespace {

struct Entry {
    const char* caption;
    const char* extension;
    std::unique_ptr<ExportWriter> (*make)();
};

template <typename W>
std::unique_ptr<ExportWriter> make() {
    return std::make_unique<W>();
}

// In the order of the save dialog's filters; xlsx comes last.
const std::array<Entry, 6> kEntries{{
    {"电子表格", "xls", &make<XlsWriter>},
    {"文本文件", "txt", &make<TabTextWriter>},
    {"富 文 本", "csv", &make<CsvWriter>},
    {"网页文件", "htm", &make<HtmlWriter>},
    {"Word文件", "doc", &make<RtfWriter>},
    {"Excel工作簿", "xlsx", &make<XlsxWriter>},
}};

const Entry& entry(int filterIndex) {
    if (filterIndex < 1 || filterIndex > int(kEntries.size())) {
        filterIndex = 1;
    }
    return kEntries[filterIndex - 1];
}

}  // namespace

QString GridExporter::filterText() {
    QStringList parts;
    for (const Entry& e : kEntries) {
        const QString pattern = QStringLiteral("*.") + QLatin1String(e.extension);
        parts << QString::fromUtf8(e.caption) + pattern << pattern;
    }
    return parts.join(u'|');
}

QString GridExporter::extensionFor(int filterIndex) {
    return QLatin1String(entry(filterIndex).extension);
}

std::unique_ptr<ExportWriter> GridExporter::writerFor(int filterIndex) {
    return entry(filterIndex).make();
}

QString GridExporter::successMessage(int filterIndex, bool masked) {
    const QString done = masked ? QStringLiteral("导出数据成功（身份证号和电话已隐藏中间位）")
                                : QStringLiteral("导出数据成功");
    const QString extension = extensionFor(filterIndex);
    if (extension != QLatin1String("txt") && extension != QLatin1String("csv")) {
        return done;
    }
    // Spreadsheet programs read long digit strings in text files as numbers; the file itself
    // holds every digit.
    return done + QStringLiteral(
                      "\n\n注意：用电子表格程序打开文本文件时，18位身份证号会变成“3.7E+17”这样的"
                      "数字，开头的0也会丢失。要保留全部数字，请导出为电子表格（xls或xlsx），"
                      "或在电子表格程序中导入时把该列设为“文本”。");
}

QString GridExporter::fixExtension(const QString& fileName, const QString& extension) {
    if (fileName.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0) {
        return fileName;
    }
    return fileName + u'.' + extension;
}

namespace {

// The save dialog; an empty name when the clerk cancelled it.
QString askFileName(QWidget* parent, const QString& proposedName, int* filterIndex) {
    const QString folder = AppPath + QStringLiteral("导出");
    privatefiles::makeFolder(folder);  // if it cannot be made, the dialog opens where it likes
    const QString fileName = Dialogs::saveFileName(parent, folder, proposedName,
                                                   GridExporter::filterText(), filterIndex);
    return fileName.isEmpty()
               ? fileName
               : GridExporter::fixExtension(fileName, GridExporter::extensionFor(*filterIndex));
}

// Runs one part of the export; a failure is shown in the standard error box. Whether it ran to
// its end.
bool runShowingErrors(StepProgress& progress, const std::function<void()>& part) {
    try {
        part();
        return true;
    } catch (const AppError& e) {
        progress.close();
        Dialogs::error(e.message());
    } catch (const std::bad_alloc&) {
        progress.close();
        Dialogs::error(QStringLiteral("内存不足，导出数据失败。"));
    } catch (const std::exception& e) {
        progress.close();
        Dialogs::error(QStringLiteral("导出数据失败：") + QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// While it lives, a widget keeps the picture it shows and is drawn again at the end. The grid
// behind the modal progress window grows only below its view while the rest is read; drawing
// it after each step would take as long as the reading.
class KeptPicture {
public:
    explicit KeptPicture(QWidget& widget) : m_widget(widget), m_was(widget.updatesEnabled()) {
        widget.setUpdatesEnabled(false);
    }
    ~KeptPicture() { m_widget.setUpdatesEnabled(m_was); }
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

private:
    QWidget& m_widget;
    bool m_was;
};

StepProgress exportProgress(QWidget* parent) {
    return StepProgress(parent, QStringLiteral("dlgExportProgress"), QStringLiteral("导出数据"));
}

// Writes table under the progress window, which shows for large tables or stays from the
// reading; tells the clerk how it went.
void writeTable(StepProgress& progress, const ExportTable& table, const QString& fileName,
                int filterIndex) {
    const std::unique_ptr<ExportWriter> writer = GridExporter::writerFor(filterIndex);
    const bool masked = AppSettings::maskOutput();
    const ExportTable written = masked ? table.masked() : table;
    if (progress.isShown() || table.rowCount > GridExporter::kProgressDialogRows) {
        progress.show(QStringLiteral("正在导出数据……"), table.rowCount);
    }
    // The spreadsheet formats assemble the whole file after the last row.
    const auto saveAside = [&progress](const ExportProgress::Stage& stage) {
        progress.waitFor(QStringLiteral("正在保存文件……"), stage);
    };
    const ExportProgress step{[&progress](int rowsDone) { return progress.step(rowsDone); },
                              saveAside};
    bool complete = false;
    if (!runShowingErrors(progress, [&] { complete = writer->write(written, fileName, step); })) {
        return;
    }
    progress.close();
    if (complete) {
        Dialogs::info(GridExporter::successMessage(filterIndex, masked));
    }
}

}  // namespace

void GridExporter::exportGrid(QWidget* parent, const ExportTable& table,
                              const QString& proposedName) {
    int filterIndex = 1;
    const QString fileName = askFileName(parent, proposedName, &filterIndex);
    if (fileName.isEmpty()) {
        return;
    }
    StepProgress progress = exportProgress(parent);
    writeTable(progress, table, fileName, filterIndex);
}

void GridExporter::exportGrid(QWidget* parent, DataGrid& grid, const QString& proposedName) {
    int filterIndex = 1;
    const QString fileName = askFileName(parent, proposedName, &filterIndex);
    if (fileName.isEmpty()) {
        return;
    }
    StepProgress progress = exportProgress(parent);
    Dataset* ds = grid.dataset();
    if (ds && ds->isActive() && ds->canFetchMore()) {
        // The rows the grid has not read yet, a step at a time.
        const KeptPicture kept(grid);
        bool read = false;
        const auto step = [&progress](int permille) {
            return progress.stepPermille(QStringLiteral("正在读取数据……"), permille);
        };
        if (!runShowingErrors(progress, [&] { read = ds->fetchAllInSteps(step); }) || !read) {
            return;
        }
    }
    writeTable(progress, grid.exportTable(), fileName, filterIndex);
}

void ExportGrid(QWidget* parent, const ExportTable& table, const QString& proposedName) {
    GridExporter::exportGrid(parent, table, proposedName);
}

void ExportGrid(QWidget* parent, DataGrid& grid, const QString& proposedName) {
    GridExporter::exportGrid(parent, grid, proposedName);
}

}  // namespace tessaly
