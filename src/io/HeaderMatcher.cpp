/*
 * Locates the header row of an imported sheet and maps the wanted captions to its columns. find
 * runs matchRow on each of the first rows and keeps the one that places the most captions.
 * matchRow compares text exactly, then by known variants, then by both with blanks removed, so a
 * closer match takes its column before a looser one can.
 */
#include "io/HeaderMatcher.h"

#include "core/Errors.h"

#include <QHash>

namespace tessaly {

// Removes blanks inside the text as well as around it, so "姓 名" becomes "姓名".
QString HeaderMatcher::withoutBlanks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // isSpace covers U+3000 (full-width) and U+00A0; the zero-width ones are added.
        if (!c.isSpace() && c != QChar(0x200B) && c != QChar(0xFEFF)) {
            out.append(c);
        }
    }
    return out;
}

namespace {

// Per caption (without blanks) the other captions seen in the sheets offices exchange.
const QHash<QString, QStringList>& variantTable() {
    static const QHash<QString, QStringList> table{
        {QStringLiteral("单位或组楼号"),
         {QStringLiteral("楼号"), QStringLiteral("楼栋"), QStringLiteral("所在楼栋")}},
        {QStringLiteral("房号"), {QStringLiteral("门牌号"), QStringLiteral("室号")}},
        {QStringLiteral("房主"), {QStringLiteral("户主"), QStringLiteral("户主姓名")}},
        {QStringLiteral("姓名"), {QStringLiteral("名字")}},
        {QStringLiteral("与户主关系"), {QStringLiteral("关系")}},
        {QStringLiteral("身份证号"),
         {QStringLiteral("身份证号码"), QStringLiteral("公民身份号码"),
          QStringLiteral("证件号码")}},
        {QStringLiteral("户口所在地"), {QStringLiteral("户籍地"), QStringLiteral("户籍地址")}},
        {QStringLiteral("文化程度"), {QStringLiteral("学历")}},
        {QStringLiteral("婚姻状况"), {QStringLiteral("婚姻")}},
        {QStringLiteral("服务处所"), {QStringLiteral("工作单位")}},
        {QStringLiteral("联系电话"),
         {QStringLiteral("电话"), QStringLiteral("手机"), QStringLiteral("手机号码"),
          QStringLiteral("联系方式")}},
        {QStringLiteral("流入时间"), {QStringLiteral("迁入时间")}},
    };
    return table;
}

}  // namespace

QStringList HeaderMatcher::variantsOf(const QString& caption) {
    return variantTable().value(withoutBlanks(caption));
}

bool HeaderMatcher::isIgnored(const QString& cell) {
    return withoutBlanks(cell) == QStringLiteral("序号");
}

// The result has one entry per caption, in the order of captions: the 0-based column, or -1 when
// none fits. A column serves at most one caption; if two captions accept it in the same pass, the
// earlier caption gets it.
QList<int> HeaderMatcher::matchRow(const QStringList& cells, const QStringList& captions) {
    QList<int> columns(captions.size(), -1);
    QList<bool> used(cells.size(), false);
    QStringList bare;
    bare.reserve(cells.size());
    for (const QString& cell : cells) {
        bare << withoutBlanks(cell);
    }
    QStringList bareCaptions;
    QList<QStringList> variants;
    for (const QString& caption : captions) {
        bareCaptions << withoutBlanks(caption);
        variants << variantsOf(caption);
    }
    // Each pass gives the captions still open the first unused column it accepts.
    auto pass = [&](auto&& accepts) {
        for (qsizetype k = 0; k < captions.size(); ++k) {
            // The test of columns[k] both skips captions placed by an earlier pass and stops at
            // the first column accepted.
            for (qsizetype c = 0; c < cells.size() && columns[k] < 0; ++c) {
                if (!used[c] && accepts(k, c)) {
                    columns[k] = int(c);
                    used[c] = true;
                }
            }
        }
    };
    // With the cells "名字" and "姓名", the caption "姓名" takes the second one here, although its
    // variant stands further left. An empty caption is left out, as it would equal any empty cell.
    pass([&](qsizetype k, qsizetype c) {
        return !captions[k].isEmpty() && cells[c] == captions[k];
    });
    pass([&](qsizetype k, qsizetype c) { return variants[k].contains(cells[c]); });
    pass([&](qsizetype k, qsizetype c) {
        // Without the check on bare[c], a caption made only of blanks would match an empty cell.
        return !bare[c].isEmpty() && (bare[c] == bareCaptions[k] || variants[k].contains(bare[c]));
    });
    return columns;
}

HeaderMatcher::Result HeaderMatcher::find(const QList<SheetRow>& rows, const QStringList& captions,
                                          const QList<int>& required, const QString& sheetName) {
    if (rows.isEmpty()) {
        throw AppError(QStringLiteral("工作表“%1”是空的，没有可导入的数据。").arg(sheetName));
    }
    Result best;
    int bestCount = 0;
    for (qsizetype i = 0; i < rows.size() && i < kScanRows; ++i) {
        const QList<int> columns = matchRow(rows[i].cells, captions);
        // required holds indexes into captions, and one of them being found is enough. An empty
        // list sets no condition.
        bool hasRequired = required.isEmpty();
        int count = 0;
        for (qsizetype k = 0; k < columns.size(); ++k) {
            if (columns[k] >= 0) {
                ++count;
                hasRequired = hasRequired || required.contains(int(k));
            }
        }
        // The strict comparison lets the earlier row win a tie and keeps out a row that matches
        // nothing.
        if (hasRequired && count > bestCount) {
            bestCount = count;
            // The number the reader gave the row, which can differ from i + 1 because a reader
            // such as CsvReader leaves out empty records.
            best.headerRow = rows[i].number;
            best.headers = rows[i].cells;
            best.columns = columns;
            // An earlier, weaker candidate may have left its columns here.
            best.ignored.clear();
            for (qsizetype c = 0; c < rows[i].cells.size(); ++c) {
                // A column already assigned to a caption is not listed as ignored, even if its
                // title is the serial number.
                if (!columns.contains(int(c)) && isIgnored(rows[i].cells[c])) {
                    best.ignored << int(c);
                }
            }
        }
    }
    if (bestCount == 0) {
        QStringList names;
        for (int k : required) {
            // Indexes outside captions are left out of the message; if no name remains, the
            // general wording is used.
            if (k >= 0 && k < captions.size()) {
                names << QStringLiteral("“%1”").arg(captions[k]);
            }
        }
        QString message = QStringLiteral("在工作表“%1”的前%2行中没有找到表头。")
                              .arg(sheetName)
                              .arg(qMin<qsizetype>(rows.size(), kScanRows));
        message += names.isEmpty()
                       ? QStringLiteral("表头的列标题应与人口库的栏目名称相同。")
                       : QStringLiteral("表头至少要有%1一列，列标题应与人口库的栏目名称相同。")
                             .arg(names.join(QStringLiteral("或")));
        throw AppError(message);
    }
    return best;
}

}  // namespace tessaly
