#include "io/ImportReport.h"

#include "core/CheckedSaveFile.h"

namespace tessaly {

QString ImportReport::trimmingNote() {
    return QStringLiteral("各单元格首尾的半角空格已去掉，空单元格存为空值");
}

QString ImportReport::text() const {
    QString out;
    out += QStringLiteral("导入文件：%1\n").arg(fileName);
    out += QStringLiteral("工作表：%1\n").arg(sheetName);
    if (cancelled) {
        out += QStringLiteral("导入已取消，人口库没有改动。\n");
        return out;
    }
    out += QStringLiteral("成功导入：%1行（%2）\n").arg(imported).arg(trimmingNote());
    out += QStringLiteral("跳过：%1行\n").arg(skippedCount());
    for (const Skipped& s : skipped) {
        out += QStringLiteral("第%1行：%2\n").arg(s.row).arg(s.reason);
    }
    if (skippedUnlisted > 0) {
        out += QStringLiteral("另有%1行被跳过，未逐行列出。\n").arg(skippedUnlisted);
    }
    if (flaggedCount() > 0) {
        out += QStringLiteral("身份证号未通过校验：%1行（已导入，请核对）\n").arg(flaggedCount());
        for (const Flagged& f : flagged) {
            out += QStringLiteral("第%1行：身份证号“%2”%3\n").arg(f.row).arg(f.number, f.problem);
        }
        if (flaggedUnlisted > 0) {
            out += QStringLiteral("另有%1行未逐行列出。\n").arg(flaggedUnlisted);
        }
    }
    return out;
}

void ImportReport::skip(qint64 row, const QString& reason) {
    if (skipped.size() < kMaxListed) {
        skipped.append({row, reason});
    } else {
        ++skippedUnlisted;
    }
}

void ImportReport::flag(qint64 row, const QString& number, const QString& problem) {
    if (flagged.size() < kMaxListed) {
        flagged.append({row, number, problem});
    } else {
        ++flaggedUnlisted;
    }
}

void ImportReport::save(const QString& path) const {
    QString content = text();
    content.replace('\n', QLatin1String("\r\n"));
    CheckedSaveFile::replace(path, QStringLiteral("报告"), "\xEF\xBB\xBF" + content.toUtf8(),
                             CheckedSaveFile::Access::OwnerOnly);
}

}  // namespace tessaly
