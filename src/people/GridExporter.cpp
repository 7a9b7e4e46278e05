#include "people/GridExporter.h"

#include "core/AppSettings.h"
#include "core/AppState.h"
#include "core/Errors.h"
#include "core/PrivateFiles.h"
#include "io/CsvWriter.h"
#include "io/HtmlWriter.h"
#include "io/RtfWriter.h"
#include "io/TabTextWriter.h"
#include "io/XlsWriter.h"
#include "io/XlsxWriter.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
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

void GridExporter::exportGrid(QWidget* parent, const ExportTable& table,
                              const QString& proposedName) {
    const QString folder = AppPath + QStringLiteral("导出");
    privatefiles::makeFolder(folder);  // if it cannot be made, the dialog opens where it likes
    int filterIndex = 1;
    QString fileName =
        Dialogs::saveFileName(parent, folder, proposedName, filterText(), &filterIndex);
    if (fileName.isEmpty()) {
        return;
    }
    fileName = fixExtension(fileName, extensionFor(filterIndex));
    const std::unique_ptr<ExportWriter> writer = writerFor(filterIndex);
    const bool masked = AppSettings::maskOutput();
    const ExportTable written = masked ? table.masked() : table;

    std::unique_ptr<QProgressDialog> dialog;
    if (table.rowCount > kProgressDialogRows) {
        dialog = std::make_unique<QProgressDialog>(
            QStringLiteral("正在导出数据……"), QStringLiteral("取消"), 0, table.rowCount, parent);
        dialog->setObjectName(QStringLiteral("dlgExportProgress"));
        dialog->setWindowTitle(QStringLiteral("导出数据"));
        // The grid's data must not change under the export.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setValue(0);
    }
    const ExportProgress progress = [&dialog, &table](int rowsDone) {
        if (!dialog) {
            return true;
        }
        if (rowsDone == table.rowCount) {
            // The spreadsheet formats assemble the file after the last row.
            dialog->setLabelText(QStringLiteral("正在保存文件……"));
        }
        dialog->setValue(rowsDone);
        QCoreApplication::processEvents();
        return !dialog->wasCanceled();
    };

    bool complete = false;
    try {
        complete = writer->write(written, fileName, progress);
    } catch (const AppError& e) {
        dialog.reset();
        Dialogs::error(e.message());
        return;
    } catch (const std::bad_alloc&) {
        dialog.reset();
        Dialogs::error(QStringLiteral("内存不足，导出数据失败。"));
        return;
    } catch (const std::exception& e) {
        dialog.reset();
        Dialogs::error(QStringLiteral("导出数据失败：") + QString::fromLocal8Bit(e.what()));
        return;
    }
    dialog.reset();
    if (complete) {
        Dialogs::info(successMessage(filterIndex, masked));
    }
}

void ExportGrid(QWidget* parent, const ExportTable& table, const QString& proposedName) {
    GridExporter::exportGrid(parent, table, proposedName);
}

}  // namespace tessaly
