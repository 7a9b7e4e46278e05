#include "io/XlsReader.h"

#include "core/Errors.h"
#include "io/SpreadsheetNumber.h"

#include <freexl.h>
#include <QFile>
#include <QFileInfo>

namespace tessaly {

namespace {

QString openError(int rc) {
    switch (rc) {
        case FREEXL_FILE_NOT_FOUND:
            return QStringLiteral("无法打开文件，文件不存在或没有读取权限。");
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("内存不足，无法读取该工作簿。");
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_CFBF_INVALID_SIGNATURE:
            return QStringLiteral("文件不是有效的Excel 97-2003工作簿（.xls）。");
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return QStringLiteral(
                "文件中没有Excel 97-2003工作簿的数据，可能已损坏或不是.xls文件。");
        case FREEXL_UNSUPPORTED_CHARSET:
        case FREEXL_INVALID_CHARACTER:
            return QStringLiteral("工作簿使用了无法识别的字符编码。");
        default:
            return QStringLiteral("工作簿已损坏或不完整，无法读取（错误码 %1）。").arg(rc);
    }
}

}  // namespace

XlsReader::XlsReader(const QString& path) : m_info(path) {
    if (QFileInfo(path).size() == 0) {
        throw AppError(QStringLiteral("文件是空的，没有可导入的数据。"));
    }
    switch (m_info.problem()) {
        case XlsWorkbookInfo::Problem::None:
            break;
        case XlsWorkbookInfo::Problem::Encrypted:
            throw AppError(QStringLiteral("工作簿设有打开密码，请先在Excel中取消密码再导入。"));
        case XlsWorkbookInfo::Problem::OldVersion:
            throw AppError(
                QStringLiteral("这是Excel 95或更早版本的工作簿，不能直接导入。请在Excel或WPS中"
                               "另存为“Excel 97-2003工作簿（.xls）”或“.xlsx”后再导入。"));
        case XlsWorkbookInfo::Problem::LongString: {
            const QString where = m_info.longStringCell().isEmpty()
                                      ? QStringLiteral("工作簿中")
                                      : QStringLiteral("工作表“%1”的单元格%2中")
                                            .arg(m_info.longStringSheet(), m_info.longStringCell());
            throw AppError(
                where + QStringLiteral("有很长的文字（一个单元格超过约4000个汉字），整个工作簿都"
                                       "无法读取，没有导入任何数据。请在Excel或WPS中缩短该单元格，"
                                       "或另存为“.xlsx”后再导入。"));
        }
        case XlsWorkbookInfo::Problem::TooLarge:
            throw AppError(QStringLiteral("工作簿过大，无法导入，请分成几个文件。"));
        case XlsWorkbookInfo::Problem::Damaged:
            throw AppError(QStringLiteral("工作簿已损坏或不完整，无法读取。"));
    }
    const QByteArray native = QFile::encodeName(path);
    const int rc = freexl_open(native.constData(), &m_handle);
    if (rc != FREEXL_OK) {
        freexl_close(m_handle);
        m_handle = nullptr;
        throw AppError(openError(rc));
    }
    unsigned int info = 0;
    // FreeXL reports some workbooks it cannot read (encrypted ones among them) as opened,
    // but without a handle.
    if (!m_handle || (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
                      info == FREEXL_BIFF_OBFUSCATED)) {
        freexl_close(m_handle);
        m_handle = nullptr;
        if (info == FREEXL_BIFF_OBFUSCATED) {
            throw AppError(QStringLiteral("工作簿设有打开密码，请先在Excel中取消密码再导入。"));
        }
        throw AppError(QStringLiteral("工作簿已损坏或不完整，无法读取。"));
    }
    unsigned int count = 0;
    freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) !=
                FREEXL_OK ||
            !name) {
            m_sheets << QStringLiteral("Sheet%1").arg(i + 1);
        } else {
            m_sheets << QString::fromUtf8(name);
        }
    }
}

XlsReader::~XlsReader() {
    if (m_handle) {
        freexl_close(m_handle);
    }
}

bool XlsReader::readRows(int sheet, const RowSink& sink) {
    if (sheet < 0 || sheet >= m_sheets.size()) {
        throw AppError(QStringLiteral("工作簿中没有这个工作表。"));
    }
    if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(sheet)) != FREEXL_OK) {
        throw AppError(
            QStringLiteral("无法读取工作表“%1”，工作簿可能已损坏。").arg(m_sheets[sheet]));
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) {
        throw AppError(
            QStringLiteral("无法读取工作表“%1”，工作簿可能已损坏。").arg(m_sheets[sheet]));
    }
    MergeFill merges(m_info.merges(m_sheets[sheet]));
    SheetRow row;
    for (unsigned int r = 0; r < rows; ++r) {
        row.cells.clear();
        row.lostPrecision.clear();
        int lastFilled = -1;
        qint64 rowChars = 0;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            QString text;
            if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK) {
                throw AppError(QStringLiteral("工作表“%1”第%2行的数据已损坏。")
                                   .arg(m_sheets[sheet])
                                   .arg(r + 1));
            }
            switch (value.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE: {
                    bool lost = false;
                    text = SpreadsheetNumber::text(value.value.double_value, &lost);
                    if (lost) {
                        row.lostPrecision.append(c);
                    }
                    break;
                }
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(value.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    text =
                        SpreadsheetNumber::dropMidnight(QString::fromUtf8(value.value.text_value));
                    break;
                default:
                    break;
            }
            rowChars += text.size();
            if (rowChars > kMaxRowChars) {
                throw rowTooLong(qint64(r) + 1);
            }
            row.cells.append(text);
            if (!text.isEmpty()) {
                lastFilled = c;
            }
        }
        if (lastFilled < 0) {
            continue;
        }
        row.cells.resize(lastFilled + 1);
        row.number = qint64(r) + 1;
        row.permille = rows ? int(qint64(r + 1) * 1000 / rows) : 1000;
        merges.apply(row);
        if (!sink(row)) {
            return false;
        }
    }
    return true;
}

}  // namespace tessaly
